#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace platform {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now: 0 or the errno (a delayed write error shows here).
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int WriteAll(int fd, const uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The file a write replaces: `path`, or the file a symbolic link at `path` names, so that the
// link stays a link.
std::filesystem::path Target(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? std::filesystem::path(path) : resolved;
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N lead to a file another holds open (a shell's
// "> out" or ">> log"): a rename would take the file from under it, so it is written straight.
bool UnderSystemFolders(const std::string& path) {
  const std::string normal = std::filesystem::path(path).lexically_normal().string();
  return normal.starts_with("/dev/") || normal.starts_with("/proc/");
}

// A device or pipe cannot be replaced by a rename; it takes the bytes as they come.
int WriteStraight(const std::string& path, const uint8_t* bytes, std::size_t size) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
  if (file.Get() < 0) return errno;
  if (const int error = WriteAll(file.Get(), bytes, size); error != 0) return error;
  return file.Close();
}

// A new file beside `target`, named after it and hidden, made with 0666 less the umask.
int OpenTemporary(const std::filesystem::path& target, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path folder = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) +
                             "-" + std::to_string(counter++) + ".part";
    temporary = (folder / name).string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void ReportFileSizeLimitAsError() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

int SyncFolder(const std::string& path) {
  Descriptor folder(::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return errno;
  return ::fsync(folder.Get()) == 0 ? 0 : errno;
}

int WriteWholeFile(const std::string& path, const uint8_t* bytes, std::size_t size) {
  ReportFileSizeLimitAsError();
  const std::filesystem::path target =
      UnderSystemFolders(path) ? std::filesystem::path(path) : Target(path);
  struct stat earlier {};
  const bool exists = ::stat(target.c_str(), &earlier) == 0;
  if (exists && S_ISDIR(earlier.st_mode)) return EISDIR;
  if (UnderSystemFolders(path) || (exists && !S_ISREG(earlier.st_mode))) {
    return WriteStraight(target.string(), bytes, size);
  }
  // A file its owner made read-only is refused as an open for writing would refuse it.
  if (exists && ::access(target.c_str(), W_OK) != 0) return errno;

  std::string temporary;
  Descriptor file(OpenTemporary(target, temporary));
  if (file.Get() < 0) return errno;
  auto removing = [&temporary](int error) {
    ::unlink(temporary.c_str());
    return error;
  };
  if (const int error = WriteAll(file.Get(), bytes, size); error != 0) return removing(error);
  if (exists && ::fchmod(file.Get(), earlier.st_mode & 07777) != 0) return removing(errno);
  if (::fsync(file.Get()) != 0) return removing(errno);
  if (const int error = file.Close(); error != 0) return removing(error);
  if (std::rename(temporary.c_str(), target.c_str()) != 0) return removing(errno);
  return SyncFolder(target.parent_path().string());
}

int WriteWholeFile(const std::string& path, std::string_view text) {
  return WriteWholeFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace platform
