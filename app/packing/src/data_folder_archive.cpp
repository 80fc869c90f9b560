/*
 * Packs a list of files into one zip in memory, with the work split over three kinds of thread.
 * The calling thread opens the files in order and queues a compression job for each; pool jobs
 * fill in the entries; a writer thread takes them in the same order through WaitCompressed and
 * Copied. Counters, flags and finished entries are shared under mutex_. The first failure on any
 * thread is kept, stops the others and is rethrown by Close after all have ended. Files must be
 * added before Close, because jobs and writer refer into files_.
 */
#include "data_folder_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "directory_listing.h"
#include "in_memory_zip.h"
#include "packing_error.h"
#include "platform/ui_services.h"

namespace app {

DataFolderArchive::DataFolderArchive(CaptionHook set_caption)
    : set_caption_(std::move(set_caption)) {}

// Closes a file whose job could not be queued. Compress sets fd to -1 after closing, so no
// descriptor is closed twice.
DataFolderArchive::~DataFolderArchive() {
  for (File& file : files_) {
    if (file.fd >= 0) close(file.fd);
  }
}

void DataFolderArchive::AddBinFiles(const std::string& dir, const std::string& prefix) {
  for (const std::string& name : ListMatchingEntries(dir, "*.bin")) AddFile(dir, name, prefix);
}

void DataFolderArchive::AddFile(const std::string& dir, const std::string& name,
                                const std::string& prefix) {
  File& file = files_.emplace_back();
  file.path = dir + name;
  file.caption_name = name;
  file.entry_name = prefix + name;
  struct stat info {};
  // A failure here only leaves the size estimate at 0; Open reports the error when the file's turn
  // comes.
  if (stat(file.path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    file.listed_size = static_cast<uint64_t>(info.st_size);
}

// One file "a.bin" of 10000 bytes gives 11039 for the data, 86 for its two headers and 22 for the
// end record, plus 1 MiB: 1059723.
uint64_t DataFolderArchive::ExpectedArchiveSize() const {
  uint64_t size = 22;  // end of central directory
  for (const File& file : files_) {
    // Local header and central-directory record, each with the name.
    size += DeflatedBound(file.listed_size) + 30 + 46 + 2 * file.entry_name.size();
  }
  return size + (uint64_t{1} << 20);  // for files that grew since they were listed
}

void DataFolderArchive::Open(File& file) {
  // Only regular files: a folder cannot be read, and a pipe or device could
  // block or never end.
  const int fd = open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw SystemPackingError("Cannot open file", file.entry_name, errno);
  // Checked on the descriptor, not the path, so type and size belong to the very file that was
  // opened. close may change errno, hence the copy below.
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    throw SystemPackingError("Cannot open file", file.entry_name, error);
  }
  if (S_ISDIR(info.st_mode)) {
    close(fd);
    throw SystemPackingError("Cannot read file", file.entry_name, EISDIR);
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    throw PackingError("Cannot read file \"" + file.entry_name + "\": not a regular file");
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  file.fd = fd;
  file.size = static_cast<uint64_t>(info.st_size);
  file.mtime = info.st_mtime;
}

// The mutex is released while events run, since jobs and the writer need it to make progress. The
// timeout keeps events flowing even when nothing signals changed_.
template <typename Done>
void DataFolderArchive::WaitHandlingEvents(Done done) {
  std::unique_lock lock(mutex_);
  while (!done()) {
    changed_.wait_for(lock, std::chrono::milliseconds(kEventIntervalMs));
    if (done()) break;
    lock.unlock();
    platform::Ui().ProcessPendingEvents();
    lock.lock();
  }
}

void DataFolderArchive::StartCompressing(std::size_t index) {
  const uint64_t input_bytes = InputBytesFor(files_[index].size);
  {
    // Counted before queueing, because the job may finish before RunOnPool returns and subtracts
    // the same amount. If queueing throws, no job will subtract it, so the handler does.
    std::lock_guard lock(mutex_);
    input_bytes_in_flight_ += input_bytes;
    ++jobs_in_flight_;
  }
  try {
    platform::Ui().RunOnPool([this, index, input_bytes] { Compress(index, input_bytes); });
  } catch (...) {
    std::lock_guard lock(mutex_);
    input_bytes_in_flight_ -= input_bytes;
    --jobs_in_flight_;
    throw;
  }
}

// Even a skipped job closes its file and lowers the counters, because Close waits for them to
// reach zero. Exceptions are carried over to the calling thread through failure_.
void DataFolderArchive::Compress(std::size_t index, uint64_t input_bytes) {
  File& file = files_[index];
  bool skip;
  {
    std::lock_guard lock(mutex_);
    skip = given_up_;
  }
  CompressedEntry entry;
  std::exception_ptr failure;
  if (!skip) {
    try {
      entry = CompressFile(file.fd, file.size, file.mtime, file.entry_name);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  close(file.fd);
  file.fd = -1;

  std::lock_guard lock(mutex_);
  input_bytes_in_flight_ -= input_bytes;
  --jobs_in_flight_;
  if (failure) {
    if (!failure_) failure_ = failure;
    given_up_ = true;
  } else if (!skip) {
    file.entry = std::move(entry);
    file.compressed = true;
  }
  // Under the lock: once it is released, Close may return and this object go.
  changed_.notify_all();
}

// Null tells the writer to stop. The pointer stays good outside the lock: files_ no longer grows,
// and the job leaves the entry alone once compressed is set.
CompressedEntry* DataFolderArchive::WaitCompressed(std::size_t index) {
  std::unique_lock lock(mutex_);
  File& file = files_[index];
  changed_.wait(lock, [&] { return given_up_ || file.compressed; });
  return given_up_ ? nullptr : &file.entry;
}

void DataFolderArchive::Copied(std::size_t index) {
  CompressedEntry copied;
  {
    std::lock_guard lock(mutex_);
    copied = std::move(files_[index].entry);
  }
  // Unmapped here, not under the lock the main thread waits on.
}

void DataFolderArchive::GiveUp(std::exception_ptr failure) {
  std::lock_guard lock(mutex_);
  if (!failure_) failure_ = std::move(failure);
  given_up_ = true;
  changed_.notify_all();
}

std::vector<uint8_t> DataFolderArchive::Close() {
  if (files_.empty()) return {};
  InMemoryZip zip(ExpectedArchiveSize());
  for (std::size_t i = 0; i < files_.size(); ++i) zip.AddEntry(files_[i].entry_name, *this, i);

  std::thread writer([this, &zip] {
    try {
      zip.Write();
    } catch (...) {
      GiveUp(std::current_exception());
    }
    // Set after a failure too, since the last wait in Close depends on it.
    std::lock_guard lock(mutex_);
    writer_done_ = true;
    changed_.notify_all();
  });

  try {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const uint64_t input_bytes = InputBytesFor(files_[i].listed_size);
      // With 8 MiB in flight, a 5 MiB file waits, as 13 exceeds the window of 12; a 20 MiB file
      // counts only as its 1 MiB piece and may start.
      WaitHandlingEvents([&] {
        return given_up_ || jobs_in_flight_ == 0 ||
               (jobs_in_flight_ < kMostFilesInFlight &&
                input_bytes_in_flight_ + input_bytes <= kCompressionWindowBytes);
      });
      {
        std::lock_guard lock(mutex_);
        if (given_up_) break;
      }
      set_caption_(kCompressingFileCaption + files_[i].caption_name);
      platform::Ui().ProcessPendingEvents();
      Open(files_[i]);
      StartCompressing(i);
    }
  } catch (...) {
    // Without this the writer would wait forever for entries that no job will deliver.
    GiveUp(std::current_exception());
  }

  // Even after a failure, nothing may still run when this returns.
  WaitHandlingEvents([&] { return writer_done_ && jobs_in_flight_ == 0; });
  writer.join();
  if (failure_) std::rethrow_exception(failure_);
  return zip.TakeBytes();
}

}  // namespace app
