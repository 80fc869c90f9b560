// Whether this user may open a serial device, and what to do when not. The device library only
// reports that opening the port failed; the host looks at the device node to say why.
#pragma once

#include <optional>
#include <string>

#include "host/port_holder.h"

namespace host {

enum class PortAccess {
  kMayOpen,   // read and write allowed (and, when probed, the open succeeded)
  kNoRights,  // the node's owner, group or mode keep this user out
  kBusy,      // another program holds the port (TIOCEXCL, or its claim with flock)
  kMissing,   // no such node
  kOther,     // an open that failed for another reason
};

struct PortAccessCheck {
  PortAccess access = PortAccess::kOther;
  std::string owner;                 // user owning the node (a number when it has no name)
  std::string group;                 // group owning the node
  unsigned mode = 0;                 // permission bits
  int error = 0;                     // errno of the failed check
  std::optional<PortHolder> holder;  // kBusy: who holds it, where /proc tells
};

// Checks `path` with stat and access(2). With `try_open` it
// also opens the node briefly (non-blocking, not as controlling terminal) and tries the claim
// the serial port takes, which alone tells a port held by another program; listings leave that
// out so as not to touch a unit.
PortAccessCheck CheckPortAccess(const std::string& path, bool try_open);

// After the serial port failed to open `path` with `open_error` (TNorcom::AttachErrno): busy at
// once when the error says another program holds it (EBUSY, EWOULDBLOCK), else CheckPortAccess
// with the brief open.
PortAccessCheck CheckRefusedPort(const std::string& path, int open_error);

// The udev rule of the package that gives the units' ports to the logged-in user.
inline constexpr const char* kUdevRule = "60-tripbook-unit.rules";

// Why a port could not be opened and which remedies apply, for each host to word in its own
// language.
struct PortProblem {
  PortAccess access = PortAccess::kNoRights;  // kNoRights or kBusy
  std::string path;
  std::string owner;  // the node's owner, group and octal mode ("0660"); empty when unknown
  std::string group;
  std::string mode;
  // Joining the node's group would help: the group may read and write, and it is not root.
  bool join_group_helps = false;
  std::optional<PortHolder> holder;  // kBusy: the program holding the port, when known
};

// The problem the check found; nothing when it finds neither missing rights nor a busy port.
std::optional<PortProblem> FindPortProblem(const std::string& path, const PortAccessCheck& check);

// tripbook-unit's one line naming the device and the remedy.
std::string PortProblemLine(const PortProblem& problem);
// The same for a check; empty when FindPortProblem finds nothing.
std::string AccessProblemLine(const std::string& path, const PortAccessCheck& check);

// A few words for the `ports` listing: "may open", "no access (group dialout)", ...
std::string AccessSummary(const PortAccessCheck& check);
// The same as a JSON value: "ok", "denied", "busy", "missing" or "error".
std::string AccessCode(const PortAccessCheck& check);

}  // namespace host
