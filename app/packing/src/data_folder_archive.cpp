#include "data_folder_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "directory_listing.h"
#include "in_memory_zip.h"
#include "packing_error.h"
#include "platform/timing.h"
#include "platform/ui_services.h"

namespace app {

DataFolderArchive::DataFolderArchive(CaptionHook set_caption)
    : set_caption_(std::move(set_caption)) {}

DataFolderArchive::~DataFolderArchive() {
  for (File& file : files_) {
    if (file.open.fd >= 0) close(file.open.fd);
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
  const auto size = static_cast<uint64_t>(info.st_size);
  std::vector<FilePiece> pieces(static_cast<std::size_t>(PieceCount(size)));
  PieceClaims claims;
  {
    std::lock_guard lock(mutex_);
    file.open = {fd, size, info.st_mtime};
    file.pieces = std::move(pieces);
    file.opened = true;
    changed_.notify_all();
    claims = ClaimPieces();
  }
  StartPieces(claims, true);
}

void DataFolderArchive::HandleEvents() {
  platform::Ui().ProcessPendingEvents();
  last_events_us_ = platform::MonotonicUs();
}

int64_t DataFolderArchive::EventsDueInUs() const {
  return last_events_us_ + kEventIntervalMs * 1000 - platform::MonotonicUs();
}

template <typename Done>
void DataFolderArchive::WaitHandlingEvents(Done done) {
  // The turn is taken when it is due even if `done` already holds, so that
  // a run of small files whose pieces go at once still leaves room for one.
  std::unique_lock lock(mutex_);
  for (;;) {
    const int64_t due_in_us = EventsDueInUs();
    if (due_in_us <= 0) {
      lock.unlock();
      HandleEvents();
      lock.lock();
      continue;
    }
    if (done()) break;
    calling_thread_wake_.wait_for(lock, std::chrono::microseconds(due_in_us));
  }
}

DataFolderArchive::PieceClaims DataFolderArchive::ClaimPieces() {
  PieceClaims claims;
  while (!given_up_ && pieces_in_flight_ < kPiecesInFlight && next_file_ < files_.size() &&
         files_[next_file_].opened) {
    claims.pieces[claims.count++] = {next_file_, next_piece_};
    ++pieces_in_flight_;
    ++jobs_in_flight_;
    if (++next_piece_ == files_[next_file_].pieces.size()) {
      ++next_file_;
      next_piece_ = 0;
      calling_thread_wake_.notify_all();  // the next file is to be opened
    }
  }
  return claims;
}

void DataFolderArchive::StartPieces(const PieceClaims& claims, bool calling_thread) {
  for (std::size_t k = 0; k < claims.count; ++k) {
    // A handing-out that blocks (the pool's own lock) must not hold back
    // the window for all the pieces.
    if (calling_thread && k > 0 && EventsDueInUs() <= 0) HandleEvents();
    const PieceRef claimed = claims.pieces[k];
    try {
      platform::Ui().RunOnPool([this, claimed] { CompressPiece(claimed.file, claimed.piece); });
    } catch (...) {
      std::lock_guard lock(mutex_);
      pieces_in_flight_ -= claims.count - k;
      jobs_in_flight_ -= claims.count - k;
      if (!failure_) failure_ = std::current_exception();
      given_up_ = true;
      changed_.notify_all();
      calling_thread_wake_.notify_all();
      return;
    }
  }
}

void DataFolderArchive::CompressPiece(std::size_t index, std::size_t piece) {
  const File& file = files_[index];
  std::unique_ptr<PieceCompressor> compressor;
  MappedBytes buffer;
  {
    std::lock_guard lock(mutex_);
    if (given_up_) {
      if (--jobs_in_flight_ == 0) calling_thread_wake_.notify_all();
      changed_.notify_all();
      return;
    }
    if (!idle_compressors_.empty()) {
      compressor = std::move(idle_compressors_.back());
      idle_compressors_.pop_back();
    }
    if (!idle_buffers_.empty()) {
      buffer = std::move(idle_buffers_.back());
      idle_buffers_.pop_back();
    }
  }
  FilePiece done;
  std::exception_ptr failure;
  try {
    const uint64_t offset = piece * uint64_t{kPieceBytes};
    const auto length =
        static_cast<std::size_t>(std::min<uint64_t>(kPieceBytes, file.open.size - offset));
    done.stored = LooksIncompressible(file.open.fd, offset, length, file.entry_name);
    if (!done.stored) {
      if (!compressor) compressor = std::make_unique<PieceCompressor>();
      if (!buffer) buffer = MapBytes(PieceCompressor::OutputCapacity());
      done.compressed = compressor->Compress(file.open.fd, offset, length, file.open.size,
                                             buffer.get(), file.entry_name);
      done.deflated = std::move(buffer);
    }
  } catch (...) {
    failure = std::current_exception();
  }

  std::lock_guard lock(mutex_);
  if (compressor) idle_compressors_.push_back(std::move(compressor));
  if (buffer) idle_buffers_.push_back(std::move(buffer));
  if (--jobs_in_flight_ == 0) calling_thread_wake_.notify_all();
  if (failure) {
    if (!failure_) failure_ = failure;
    given_up_ = true;
    calling_thread_wake_.notify_all();
  } else {
    done.ready = true;
    files_[index].pieces[piece] = std::move(done);
  }
  // Under the lock: once it is released, Close may return and this object go.
  changed_.notify_all();
}

const OpenedFile* DataFolderArchive::WaitOpened(std::size_t index) {
  std::unique_lock lock(mutex_);
  const File& file = files_[index];
  changed_.wait(lock, [&] { return given_up_ || file.opened; });
  return given_up_ ? nullptr : &file.open;
}

const FilePiece* DataFolderArchive::WaitPiece(std::size_t index, std::size_t piece) {
  std::unique_lock lock(mutex_);
  const FilePiece& wanted = files_[index].pieces[piece];
  changed_.wait(lock, [&] { return given_up_ || wanted.ready; });
  return given_up_ ? nullptr : &wanted;
}

void DataFolderArchive::Written(std::size_t index, std::size_t piece) {
  PieceClaims claims;
  {
    std::lock_guard lock(mutex_);
    File& file = files_[index];
    FilePiece& written = file.pieces[piece];
    if (written.deflated) idle_buffers_.push_back(std::move(written.deflated));
    --pieces_in_flight_;
    if (++file.pieces_written == file.pieces.size()) {
      close(file.open.fd);
      file.open.fd = -1;
    }
    claims = ClaimPieces();
  }
  StartPieces(claims, false);
}

void DataFolderArchive::Fail(std::exception_ptr failure) {
  GiveUp(std::move(failure));
}

void DataFolderArchive::GiveUp(std::exception_ptr failure) {
  std::lock_guard lock(mutex_);
  if (!failure_) failure_ = std::move(failure);
  given_up_ = true;
  changed_.notify_all();
  calling_thread_wake_.notify_all();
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
    std::lock_guard lock(mutex_);
    writer_done_ = true;
    calling_thread_wake_.notify_all();
  });

  last_events_us_ = platform::MonotonicUs();
  try {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      // Until every piece of the files before it is handed out.
      WaitHandlingEvents([&] { return given_up_ || next_file_ >= i; });
      {
        std::lock_guard lock(mutex_);
        if (given_up_) break;
      }
      set_caption_(kCompressingFileCaption + files_[i].caption_name);
      HandleEvents();
      Open(files_[i]);
    }
  } catch (...) {
    GiveUp(std::current_exception());
  }

  // Even after a failure, nothing may still run when this returns.
  WaitHandlingEvents([&] { return writer_done_ && jobs_in_flight_ == 0; });
  writer.join();
  if (failure_) std::rethrow_exception(failure_);
  return zip.TakeBytes();
}

}  // namespace app
