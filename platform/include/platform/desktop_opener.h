// Opens a folder in the desktop's file manager with the system's opener
// command (`open` on macOS, `xdg-open` elsewhere).
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Starts the opener with `path` as its single argument, from an argument
// vector without a shell, so no character of the path is interpreted. Does
// not wait: a detached thread reaps the child when it ends. Returns the
// child's process id, or -1 when it could not be started.
pid_t OpenInFileManager(const std::string& path);

}  // namespace platform
