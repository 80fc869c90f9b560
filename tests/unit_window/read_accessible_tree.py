#!/usr/bin/python3
"""Prints what assistive technology reads of one program over the accessibility bus (AT-SPI).

Usage: read_accessible_tree.py PID [SECONDS]

Waits (up to SECONDS, default 60) for the program with process id PID to appear on the bus, then
prints one line per object of its tree: the role and the name, separated by a tab (a tab or a new
line inside a name is written as a blank). Exit status 1 when the program never appeared.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def walk(node, out, depth=0):
    if depth > 64:
        return
    try:
        out.append(clean(node.get_role_name()) + "\t" + clean(node.get_name()))
        count = node.get_child_count()
    except GLib.Error:
        return  # the object went away while it was read
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            walk(child, out, depth + 1)


def find_program(pid, seconds):
    deadline = time.monotonic() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.Error:
                pass
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.1)


def main():
    pid = int(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    # A busy machine answers slowly: wait long for each call rather than give up.
    Atspi.set_timeout(int(seconds * 1000), int(seconds * 2000))
    app = find_program(pid, seconds)
    if app is None:
        print(f"no program with process id {pid} on the accessibility bus", file=sys.stderr)
        return 1
    lines = []
    walk(app, lines)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
