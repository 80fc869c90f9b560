/*
 * Finds out why a serial port can or cannot be opened and words the answer for people and
 * programs. CheckPortAccess goes through the file's existence, the rights and, if asked, a trial
 * open, and stops at the first obstacle; CheckRefusedPort starts from an open that has already
 * failed. Both fill a PortAccessCheck, from which FindPortProblem makes a PortProblem when the
 * port is busy or the rights are lacking. The remaining functions turn these two structures into
 * text and do not touch the port.
 */
#include "host/port_access.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace host {

namespace {

// Falls back to the number if the id has no entry, or if the entry does not fit the buffer.
std::string UserName(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    // pw_name points into `buffer`; the returned string copies it before the buffer is gone.
    return found->pw_name;
  }
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(4096);
  group entry{};
  group* found = nullptr;
  if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

// Writes four octal digits from the right, as ls and chmod users know them: a mode of 0660 gives
// "0660". The 07777 mask used on st_mode fits these four digits.
std::string OctalMode(unsigned mode) {
  std::string text = "0000";
  for (int i = 3; i >= 0; --i) {
    text[static_cast<size_t>(i)] = static_cast<char>('0' + (mode & 7U));
    mode >>= 3;
  }
  return text;
}

bool IsRightsError(int error) {
  return error == EACCES || error == EPERM;
}

// "tripbook-unit (process 4242)", or the number alone.
std::string HolderText(const PortHolder& holder) {
  const std::string process = "process " + std::to_string(holder.pid);
  return holder.program.empty() ? process : holder.program + " (" + process + ")";
}

// TIOCEXCL refuses the open with EBUSY; a flock another descriptor holds, with EWOULDBLOCK.
bool IsHeldError(int error) {
  return error == EBUSY || error == EWOULDBLOCK;
}

}  // namespace

PortAccessCheck CheckPortAccess(const std::string& path, bool try_open) {
  PortAccessCheck check;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    check.error = errno;
    // Missing rights on a folder along the path make stat itself fail. Owner, group and mode then
    // stay unset, which the later functions recognize by the empty names.
    check.access = IsRightsError(check.error) ? PortAccess::kNoRights : PortAccess::kMissing;
    return check;
  }
  check.owner = UserName(info.st_uid);
  check.group = GroupName(info.st_gid);
  check.mode = static_cast<unsigned>(info.st_mode) & 07777U;
  // The real ids are this program's ids: it is never installed set-id.
  if (access(path.c_str(), R_OK | W_OK) != 0) {
    check.error = errno;
    check.access = IsRightsError(check.error) ? PortAccess::kNoRights : PortAccess::kOther;
    return check;
  }
  // Without the trial open, "may open" rests on the file's rights alone and says nothing about
  // another program holding the port.
  if (try_open) {
    // O_NONBLOCK keeps the open from waiting for a modem's carrier signal, and O_NOCTTY keeps the
    // port from becoming the controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      check.error = errno;
      if (IsHeldError(check.error)) {
        check.access = PortAccess::kBusy;
        check.holder = FindPortHolder(path);
      } else if (IsRightsError(check.error)) {
        check.access = PortAccess::kNoRights;
      } else {
        check.access = PortAccess::kOther;
      }
      return check;
    }
    // The serial port's own claim; root gets past TIOCEXCL, so an exclusive line is taken too.
    int exclusive = 0;
    // The flock is tried only if the line is not marked exclusive. A lock obtained here ends with
    // the close below, so the check leaves no claim behind.
    const bool held = (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) ||
                      flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    if (held) {
      // Set by hand, because an exclusive mark is found by a successful ioctl that leaves no error
      // in errno.
      check.error = EBUSY;
      check.access = PortAccess::kBusy;
      check.holder = FindPortHolder(path);
      return check;
    }
  }
  check.access = PortAccess::kMayOpen;
  return check;
}

// `open_error` is the errno of the failed open. Other errors get the full check, trial open
// included.
PortAccessCheck CheckRefusedPort(const std::string& path, int open_error) {
  if (!IsHeldError(open_error)) return CheckPortAccess(path, true);
  // The port is known to be held, so no second open is tried; this call just collects owner, group
  // and mode.
  PortAccessCheck check = CheckPortAccess(path, false);
  if (check.access == PortAccess::kMissing) return check;
  // Overrides what the rights check found, since the open itself reported a holder. Only a port
  // that has vanished meanwhile keeps its own answer.
  check.access = PortAccess::kBusy;
  check.error = open_error;
  check.holder = FindPortHolder(path);
  return check;
}

// Returns nothing for a port that may be opened, is missing or failed in another way. The group
// bits 060 mean read and write: mode 0660 has both, so joining the group helps, while 0640 leaves
// just 040 and does not. The root group is not suggested.
std::optional<PortProblem> FindPortProblem(const std::string& path, const PortAccessCheck& check) {
  if (check.access != PortAccess::kBusy && check.access != PortAccess::kNoRights) return {};
  PortProblem problem;
  problem.access = check.access;
  problem.path = path;
  problem.owner = check.owner;
  problem.group = check.group;
  problem.holder = check.holder;
  // An empty owner means that stat failed, so there is no mode to show.
  if (!check.owner.empty()) problem.mode = OctalMode(check.mode);
  // Joining the group helps only where the group may read and write.
  problem.join_group_helps =
      !check.group.empty() && check.group != "root" && (check.mode & 060U) == 060U;
  return problem;
}

std::string PortProblemLine(const PortProblem& problem) {
  if (problem.access == PortAccess::kBusy) {
    // The holder is optional, as the search may find none; the general wording then takes over.
    if (problem.holder) {
      return problem.path + " is busy: " + HolderText(*problem.holder) +
             " holds it; close that program and try again";
    }
    return problem.path +
           " is busy: another program holds it exclusively; close that program (a terminal "
           "program, another tripbook-unit) and try again";
  }
  std::string line = "no access to " + problem.path;
  // Owner, group and mode are known together or not at all, so the owner stands for the three.
  if (!problem.owner.empty()) {
    line +=
        " (owner " + problem.owner + ", group " + problem.group + ", mode " + problem.mode + ")";
  }
  line += ": install the udev rule " + std::string(kUdevRule) +
          " (in the tripbookfolder package) that gives the device to the logged-in user";
  if (problem.join_group_helps) {
    line += ", or join group " + problem.group + " (sudo usermod -aG " + problem.group +
            " $USER) and log in again";
  }
  return line;
}

// An empty string means there is no busy or rights problem to explain, not that the port can be
// opened.
std::string AccessProblemLine(const std::string& path, const PortAccessCheck& check) {
  const std::optional<PortProblem> problem = FindPortProblem(path, check);
  return problem ? PortProblemLine(*problem) : std::string();
}

// A short phrase for people. The remaining kind is explained by the stored errno, which
// CheckPortAccess sets whenever it answers kOther.
std::string AccessSummary(const PortAccessCheck& check) {
  switch (check.access) {
    case PortAccess::kMayOpen:
      return "may open";
    case PortAccess::kNoRights:
      return check.group.empty() ? "no access" : "no access (group " + check.group + ")";
    case PortAccess::kBusy:
      return "busy";
    case PortAccess::kMissing:
      return "missing";
    case PortAccess::kOther:
      break;
  }
  return std::string("cannot open: ") + std::strerror(check.error);
}

// One fixed word for each state, without names or system texts, so a program can compare it.
std::string AccessCode(const PortAccessCheck& check) {
  switch (check.access) {
    case PortAccess::kMayOpen:
      return "ok";
    case PortAccess::kNoRights:
      return "denied";
    case PortAccess::kBusy:
      return "busy";
    case PortAccess::kMissing:
      return "missing";
    case PortAccess::kOther:
      break;
  }
  return "error";
}

}  // namespace host
