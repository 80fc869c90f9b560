#include "file_entry_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "packing_error.h"

namespace app {
namespace {

class FileEntrySource {
 public:
  FileEntrySource(std::string path, std::string entry_name, std::function<void()> before_read,
                  std::exception_ptr* failure)
      : path_(std::move(path)),
        entry_name_(std::move(entry_name)),
        before_read_(std::move(before_read)),
        failure_(failure) {
    zip_error_init(&error_);
  }
  ~FileEntrySource() {
    CloseFile();
    zip_error_fini(&error_);
  }
  FileEntrySource(const FileEntrySource&) = delete;
  FileEntrySource& operator=(const FileEntrySource&) = delete;

  static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    auto* source = static_cast<FileEntrySource*>(userdata);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
      case ZIP_SOURCE_STAT:
        return source->Stat(data, length);
      case ZIP_SOURCE_OPEN:
        return source->Open();
      case ZIP_SOURCE_READ:
        return source->Read(data, length);
      case ZIP_SOURCE_CLOSE:
        source->CloseFile();
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error_, data, length);
      case ZIP_SOURCE_FREE:
        delete source;
        return 0;
      default:
        zip_error_set(&source->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

 private:
  // libzip asks for the size before the data, so the file is opened at the
  // first question and its size and time are taken from the open file.
  bool Start() {
    if (started_) return usable_;
    started_ = true;
    try {
      before_read_();
      fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) throw SystemPackingError("Cannot open file", entry_name_, errno);
      struct stat info {};
      if (fstat(fd_, &info) != 0) throw SystemPackingError("Cannot open file", entry_name_, errno);
      // Only regular files: a folder cannot be read, and a pipe or device
      // could block the main thread or never end.
      if (S_ISDIR(info.st_mode)) throw SystemPackingError("Cannot read file", entry_name_, EISDIR);
      if (!S_ISREG(info.st_mode))
        throw PackingError("Cannot read file \"" + entry_name_ + "\": not a regular file");
      size_ = static_cast<uint64_t>(info.st_size);
      mtime_ = info.st_mtime;
      posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
      usable_ = true;
      return true;
    } catch (...) {
      Fail(std::current_exception(), ZIP_ER_READ);
      CloseFile();
      return false;
    }
  }

  zip_int64_t Stat(void* data, zip_uint64_t length) {
    auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
    if (stat == nullptr || !Start()) return -1;
    zip_stat_init(stat);
    stat->size = size_;
    stat->mtime = mtime_;
    stat->comp_method = ZIP_CM_STORE;
    stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
    return 0;
  }

  zip_int64_t Open() {
    if (!Start() || fd_ < 0) {
      if (zip_error_code_zip(&error_) == ZIP_ER_OK) zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
      return -1;
    }
    remaining_ = size_;
    return 0;
  }

  // Reads at most the size the file had when it was opened, so the entry
  // matches the size libzip was told.
  zip_int64_t Read(void* data, zip_uint64_t length) {
    const auto wanted = static_cast<size_t>(std::min<uint64_t>(length, remaining_));
    if (wanted == 0) return 0;
    ssize_t got;
    do {
      got = read(fd_, data, wanted);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      Fail(std::make_exception_ptr(SystemPackingError("Cannot read file", entry_name_, errno)),
           ZIP_ER_READ);
      return -1;
    }
    if (got == 0) remaining_ = 0;  // the file shrank meanwhile
    remaining_ -= static_cast<uint64_t>(got);
    return got;
  }

  void Fail(std::exception_ptr failure, int zip_error_code) {
    if (!*failure_) *failure_ = std::move(failure);
    zip_error_set(&error_, zip_error_code, 0);
  }

  void CloseFile() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::string path_;
  std::string entry_name_;
  std::function<void()> before_read_;
  std::exception_ptr* failure_;
  zip_error_t error_;
  bool started_ = false;
  bool usable_ = false;  // opened and found to be a regular file
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t remaining_ = 0;
  time_t mtime_ = 0;
};

}  // namespace

zip_source_t* CreateFileEntrySource(zip_t* archive, std::string path, std::string entry_name,
                                    std::function<void()> before_read,
                                    std::exception_ptr* failure) {
  auto* source =
      new FileEntrySource(std::move(path), std::move(entry_name), std::move(before_read), failure);
  zip_source_t* zip_source = zip_source_function(archive, &FileEntrySource::Callback, source);
  if (zip_source == nullptr) delete source;
  return zip_source;
}

}  // namespace app
