// A full disk for a test: a small tmpfs mounted in a scratch folder of the test's own, filled up
// by a filler file, so that a write into it fails as on a real full disk (ENOSPC) while the
// files already there stay readable. Mounting needs root (CAP_SYS_ADMIN); elsewhere Problem()
// says why and the test skips. The file system is unmounted with the fixture.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace test_support {

class FullDisk {
 public:
  static constexpr const char* kFiller = "filler";
  static constexpr std::size_t kPage = 4096;

  FullDisk() : mount_point_(scratch_.Path() / "disk") {
    std::error_code error;
    std::filesystem::create_directory(mount_point_, error);
    if (error) {
      problem_ = "cannot make " + mount_point_.string() + ": " + error.message();
    } else if (::mount("tbf-full-disk", mount_point_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=256k,mode=0777") != 0) {
      problem_ = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~FullDisk() {
    // Detached, so that a descriptor a failed test left open cannot keep it mounted.
    if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Empty when the disk is there.
  const std::string& Problem() const { return problem_; }
  std::string File(const std::string& name) const { return (mount_point_ / name).string(); }
  const std::filesystem::path& Path() const { return mount_point_; }

  // A file on the disk, before it is filled (an earlier export the write must leave alone).
  void Write(const std::string& name, const std::string& text) const {
    const int fd = ::open(File(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
  }
  std::string Read(const std::string& name) const {
    const std::vector<uint8_t> bytes = scratch_.Read((mount_point_.filename() / name).string());
    return {bytes.begin(), bytes.end()};
  }

  // Fills the disk, then gives back `free_pages` pages of 4096 bytes: a write of more fails.
  // True when the disk was full before the pages were given back.
  bool Fill(std::size_t free_pages = 0) const {
    const int fd = ::open(File(kFiller).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::vector<char> block(kPage, 'f');
    off_t size = 0;
    int error = 0;
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), block.size());
      if (n <= 0) {
        error = errno;
        break;
      }
      size += n;
    }
    const off_t kept = size - static_cast<off_t>(free_pages * kPage);
    const bool truncated = ::ftruncate(fd, kept < 0 ? 0 : kept) == 0;
    ::close(fd);
    return error == ENOSPC && truncated;
  }

  // The names on the disk but the filler's: a temporary file a failed write left shows here.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(mount_point_, error)) {
      if (entry.path().filename() != kFiller) names.insert(entry.path().filename().string());
    }
    return names;
  }

 private:
  ScratchFolder scratch_;
  std::filesystem::path mount_point_;
  bool mounted_ = false;
  std::string problem_;
};

}  // namespace test_support
