#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tools::unit_emulator {

namespace {

std::string KindProblem(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return "";
}

std::string SizeProblem(std::size_t size, std::size_t largest) {
  return std::to_string(size) + " bytes, more than " + std::to_string(largest);
}

}  // namespace

bool ReadInputFile(const std::string& path, std::size_t largest, std::vector<uint8_t>& bytes,
                   std::string& problem) {
  bytes.clear();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    problem = std::strerror(errno);
    return false;
  }
  problem = KindProblem(info);
  if (problem.empty() && static_cast<std::size_t>(info.st_size) > largest) {
    problem = SizeProblem(static_cast<std::size_t>(info.st_size), largest);
  }
  if (!problem.empty()) return false;
  // Not blocking: a node swapped for a FIFO after the look must not hang the open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  if (fstat(fd, &info) != 0 || !(problem = KindProblem(info)).empty()) {
    if (problem.empty()) problem = std::strerror(errno);
    close(fd);
    return false;
  }
  // Room for what the look saw and one byte more, which tells a file that has grown since; a
  // grown file gets more room up to one byte beyond the bound.
  bytes.resize(std::min(static_cast<std::size_t>(info.st_size), largest) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > largest) break;
      bytes.resize(std::min(largest + 1, 2 * bytes.size()));
    }
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      problem = std::strerror(errno);
      close(fd);
      bytes.clear();
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got > largest) {
    problem = SizeProblem(got, largest);
    bytes.clear();
    return false;
  }
  bytes.resize(got);
  return true;
}

}  // namespace tools::unit_emulator
