// The claim file: created with care in a folder every user may write, held with flock, removed by
// its holder as it lets go.
#include "device/link/port_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A file removed by its holder between our open and our lock is tried again, a few times.
constexpr int kAttempts = 8;
constexpr mode_t kClaimMode = 0644;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

PortClaim::~PortClaim() {
  Release();
}

PortClaim::Outcome PortClaim::Take(const std::string& key) {
  Release();
  const std::string file = PortClaimFile(key);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Never through a link; a file another user left is opened as it is (and read only: flock
    // needs no more), never created over.
    int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
      // A claim file this user may not open is taken to be held: better busy than two programs.
      return Outcome::kHeld;
    }
    if (fd < 0 && errno == ENOENT) {
      fd = open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kClaimMode);
      if (fd < 0 && errno == EEXIST) continue;
      // Every other user must be able to open it to find it taken, whatever our umask.
      if (fd >= 0) fchmod(fd, kClaimMode);
    }
    if (fd < 0) return Outcome::kUnavailable;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      close(fd);
      return Outcome::kUnavailable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(fd);
      return error == EWOULDBLOCK ? Outcome::kHeld : Outcome::kUnavailable;
    }
    // Locked, but the holder may have removed it just before letting go: only the file still
    // under the name counts.
    struct stat named {};
    if (lstat(file.c_str(), &named) == 0 && SameFile(named, opened)) {
      fd_ = fd;
      key_ = key;
      file_ = file;
      return Outcome::kTaken;
    }
    close(fd);
  }
  return Outcome::kUnavailable;
}

void PortClaim::Release() {
  if (fd_ < 0) return;
  // Removed while still locked, so nobody takes a file that is about to go. In the sticky folder
  // only its maker may remove it; another user's file stays for the next claim.
  unlink(file_.c_str());
  close(fd_);
  fd_ = -1;
  key_.clear();
  file_.clear();
}
