/*
 * Answers libzip's callback commands for one entry by waiting for the file's pieces in order and
 * putting their bytes at the end of the archive. A read moves a whole piece into the tail when
 * nothing is outstanding, then reports its length to libzip in portions, never touching libzip's
 * buffer. The CRC and size grow piece by piece and reach libzip through the stat after the last
 * piece. Failures end as a read error here, while the feed keeps the real exception.
 */
#include "file_entry_source.h"

#include <zlib.h>

#include <algorithm>

namespace app {
namespace {

class FileEntrySource {
 public:
  FileEntrySource(PieceFeed& feed, ArchiveTail& tail, std::size_t index, std::string entry_name)
      : feed_(feed), tail_(tail), index_(index), entry_name_(std::move(entry_name)) {
    zip_error_init(&error_);
  }
  ~FileEntrySource() { zip_error_fini(&error_); }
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
        // May block until a worker has opened the file; a null result means packing was given up,
        // which ends libzip's write.
        if (!source->Opened()) return -1;
        source->next_piece_ = 0;
        source->crc_ = 0;
        source->size_ = 0;
        source->done_ = false;
        source->unread_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return source->Read(length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error_, data, length);
      case ZIP_SOURCE_FREE:
        // libzip owns the source once it is created, so this is where its life normally ends.
        delete source;
        return 0;
      default:
        zip_error_set(&source->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

 private:
  bool Opened() {
    if (file_ == nullptr) file_ = feed_.WaitOpened(index_);
    if (file_ == nullptr) zip_error_set(&error_, ZIP_ER_READ, 0);
    return file_ != nullptr;
  }

  // Asked before the data, with the size the file had when it was opened,
  // and again after it, with the CRC and the size read.
  zip_int64_t Stat(void* data, zip_uint64_t length) {
    auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
    if (stat == nullptr || !Opened()) return -1;
    zip_stat_init(stat);
    stat->size = done_ ? size_ : file_->size;
    stat->mtime = file_->mtime;
    // Naming the data as deflated already makes libzip pass it through instead of compressing it
    // again.
    stat->comp_method = ZIP_CM_DEFLATE;
    stat->encryption_method = ZIP_EM_NONE;
    stat->valid |=
        ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if (done_) {
      stat->crc = crc_;
      stat->valid |= ZIP_STAT_CRC;
    }
    return 0;
  }

  // libzip reads a few kilobytes, in one or more reads, then writes them;
  // the bytes are in place already.
  zip_int64_t Read(zip_uint64_t length) {
    // The piece's size in the archive is measured as the growth of Ahead(), which covers stored
    // and compressed pieces alike. If a piece adds 10000 bytes and libzip asks for 8192 at a time,
    // the reads return 8192 and then 1808, and the next one fetches another piece. Zero is
    // returned only after the last piece, since libzip takes it as the end of the data.
    if (unread_ == 0) {
      if (done_) return 0;
      const std::size_t before = tail_.Ahead();
      if (!PutNextPiece()) return -1;
      unread_ = tail_.Ahead() - before;
    }
    const auto count = static_cast<std::size_t>(std::min<uint64_t>(length, unread_));
    unread_ -= count;
    return static_cast<zip_int64_t>(count);
  }

  bool PutNextPiece() {
    try {
      const FilePiece* piece = feed_.WaitPiece(index_, next_piece_);
      if (piece == nullptr) return Failed();
      bool last;
      if (piece->stored) {
        // For a file of 300000 bytes, piece 2 starts at 2 * 131070 = 262140 and has the remaining
        // 37860 bytes.
        const uint64_t offset = next_piece_ * uint64_t{kPieceBytes};
        const auto length =
            static_cast<std::size_t>(std::min<uint64_t>(kPieceBytes, file_->size - offset));
        const StoredPiece stored =
            StorePiece(file_->fd, offset, length, file_->size, crc_, tail_, entry_name_);
        crc_ = stored.crc;
        size_ += stored.size;
        last = stored.last;
      } else {
        const CompressedPiece& compressed = piece->compressed;
        tail_.Append(piece->deflated.get(), compressed.deflated_size);
        // The worker took this CRC over the piece alone, so it is joined to the running one using
        // the piece's input length, not its deflated length. A stored piece continues crc_
        // directly instead.
        crc_ = static_cast<uint32_t>(
            crc32_combine(crc_, compressed.crc, static_cast<z_off_t>(compressed.size)));
        size_ += compressed.size;
        last = compressed.last;
      }
      // Must follow the last use of `piece`, whose memory may go with this call; `last` was copied
      // out for that reason.
      feed_.Written(index_, next_piece_++);
      if (last) {
        // After a file that shrank, the pieces beyond its end are dropped.
        for (const uint64_t count = PieceCount(file_->size); next_piece_ < count; ++next_piece_) {
          // Waiting first makes sure that a worker is done with the piece before it is released.
          if (feed_.WaitPiece(index_, next_piece_) == nullptr) return Failed();
          feed_.Written(index_, next_piece_);
        }
        done_ = true;
      }
      return true;
    } catch (...) {
      // Exceptions must not pass through libzip's C code, so the cause is left with the feed and
      // libzip gets an error code. A null piece needs no such report, because the feed has given
      // up already.
      feed_.Fail(std::current_exception());
      return Failed();
    }
  }

  bool Failed() {
    zip_error_set(&error_, ZIP_ER_READ, 0);
    return false;
  }

  PieceFeed& feed_;
  ArchiveTail& tail_;
  std::size_t index_;
  std::string entry_name_;
  zip_error_t error_;
  const OpenedFile* file_ = nullptr;
  uint64_t next_piece_ = 0;
  uint32_t crc_ = 0;
  uint64_t size_ = 0;
  std::size_t unread_ = 0;  // put in place, not yet handed to libzip
  bool done_ = false;
};

}  // namespace

zip_source_t* CreateFileEntrySource(zip_t* archive, PieceFeed& feed, ArchiveTail& tail,
                                    std::size_t index, const std::string& entry_name) {
  auto* source = new FileEntrySource(feed, tail, index, entry_name);
  zip_source_t* zip_source = zip_source_function(archive, &FileEntrySource::Callback, source);
  // Without a libzip source no ZIP_SOURCE_FREE will come, so the object is deleted here.
  if (zip_source == nullptr) delete source;
  return zip_source;
}

}  // namespace app
