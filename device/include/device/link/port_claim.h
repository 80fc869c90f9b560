// A unit's claim that outlives the port's descriptor. Restarting a unit (a firmware installation)
// closes the port while the unit leaves the bus and comes back as a new tty; the flock on the
// descriptor goes with the close, so another program could take the unit in between. The claim
// is an flock on a file in /run/lock named after what stays the same across the unit's return:
// the USB device's place on the bus, or, for a port with no USB parent (a pseudo-terminal), the
// path it was opened by. The kernel lets go of it with the program, however the program ends.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// Where the claim files are: sticky and writable by every user.
inline constexpr const char* kPortClaimFolder = "/run/lock";

// The USB device's place on the bus ("1-2.3": bus 1, port 2, then port 3 of its hub) above the
// tty with device number `tty`; nothing for a tty without a USB parent.
std::optional<std::string> UsbPlaceOfTty(dev_t tty);
// What names the unit at `path` across a restart: "usb-1-2.3", else "path-" and the absolute
// path; empty when there is no node at `path` or it is a pseudo-terminal's own node (no claim).
std::string PortClaimKey(const std::string& path);
// The claim file for `key` in kPortClaimFolder: the key with everything but letters, digits,
// '.', '_' and '-' written as %XX ('/' too, so it never leaves the folder), or for a long key a
// digest of it.
std::string PortClaimFile(const std::string& key);

class PortClaim {
 public:
  enum class Outcome {
    kTaken,        // this object holds the claim
    kHeld,         // another program (or another claim of this one) holds it
    kUnavailable,  // the folder or file cannot be used; the port's own claim still holds
  };

  PortClaim() = default;
  // Lets go of a claim still held.
  ~PortClaim();
  PortClaim(const PortClaim&) = delete;
  PortClaim& operator=(const PortClaim&) = delete;

  // Lets go of a claim held, then takes the one for `key` without waiting.
  Outcome Take(const std::string& key);
  // Removes the file and lets go; nothing when no claim is held.
  void Release();
  bool Held() const { return fd_ >= 0; }
  // The key of the claim held; empty when none.
  const std::string& Key() const { return key_; }

 private:
  int fd_ = -1;
  std::string key_;
  std::string file_;
};
