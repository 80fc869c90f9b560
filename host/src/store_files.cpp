/*
 * Carries out the store's file work with POSIX calls and turns a failed one into a StoreFailure
 * with the path and the errno value. Writing goes through WriteFileAtomically, which ends in
 * SyncFolder, as RenameFolder does. ReadFile differs: it reports a file it cannot open by an empty
 * result, and the caller decides what that means.
 */
#include "store_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "host/store_problem.h"

namespace host::store_files {
namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw StoreFailure(FileOperationProblem(path, error));
}

// A file size limit (RLIMIT_FSIZE) would end the process with SIGXFSZ in the middle of a
// backup; ignored, the write fails with EFBIG and is reported as a full disk.
void IgnoreFileSizeSignal() {
  // The signal's disposition belongs to the whole process, so setting it once is enough.
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

// Owns one file descriptor and closes it when the scope ends, also when Fail throws. Copying is
// barred because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now; the result of close counts (a delayed write error shows there).
  int Close() {
    const int result = ::close(fd_);
    // Cleared even when close failed, so that the destructor does not close a number that may by
    // then belong to another file.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

void MakeFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) Fail(path, error.value());
}

void SyncFolder(const std::string& path) {
  Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) Fail(path, errno);
  if (::fsync(folder.Get()) != 0) Fail(path, errno);
}

void WriteFileAtomically(const std::string& path, const uint8_t* bytes, std::size_t size) {
  IgnoreFileSizeSignal();
  const std::filesystem::path target(path);
  const std::string folder = target.parent_path().string();
  // The temporary file lies beside its target because rename cannot cross file systems:
  // "a/unit.json" is first written as "a/.unit.json." and six random characters.
  std::string temporary = folder + "/." + target.filename().string() + ".XXXXXX";
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.Get() < 0) Fail(path, errno);
  // The error is passed by value, so errno is read before unlink can change it.
  auto fail_removing = [&temporary](const std::string& name, int error) {
    ::unlink(temporary.c_str());
    Fail(name, error);
  };
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(file.Get(), bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as a full disk; otherwise the loop would
    // never end.
    if (n <= 0) fail_removing(path, n < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(n);
  }
  // mkostemp creates the file readable by its owner alone; this opens it to other readers.
  if (::fchmod(file.Get(), 0644) != 0) fail_removing(path, errno);
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (::fsync(file.Get()) != 0) fail_removing(path, errno);
  if (file.Close() != 0) fail_removing(path, errno);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) fail_removing(path, errno);
  SyncFolder(folder.empty() ? "." : folder);
}

void WriteFileAtomically(const std::string& path, const std::string& text) {
  WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void RenameFolder(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) Fail(to, errno);
  SyncFolder(std::filesystem::path(to).parent_path().string());
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string Sha256Hex(const uint8_t* bytes, std::size_t size) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes, size, digest, &length, EVP_sha256(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: 0xA5 gives "a5".
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

}  // namespace host::store_files
