/*
 * Builds a zip archive in memory by giving libzip a writable source backed by vectors. Adding
 * entries only registers their sources; closing the archive pulls their data, which they append to
 * the vector directly, and libzip's own writes of the same bytes merely advance the write
 * position. Headers and the directory are written by ordinary copies. A commit moves the finished
 * vector to where the caller can take it, so a failed write leaves nothing to take.
 */
#include "in_memory_zip.h"

#include <cstring>

#include "packing_error.h"

namespace app {

// The writable libzip source the archive is written into.
class InMemoryZip::Target : public ArchiveTail {
 public:
  explicit Target(uint64_t expected_size) : expected_size_(expected_size) {
    zip_error_init(&error_);
  }
  ~Target() override { zip_error_fini(&error_); }
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  std::vector<uint8_t> TakeBytes() { return std::move(committed_); }

  static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    auto* target = static_cast<Target*>(userdata);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE,
            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
            ZIP_SOURCE_REMOVE, -1);
      case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &target->error_);
        if (stat == nullptr) return -1;
        zip_stat_init(stat);
        stat->size = target->committed_.size();
        stat->valid |= ZIP_STAT_SIZE;
        return 0;
      }
      case ZIP_SOURCE_OPEN:
        target->read_offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        const std::vector<uint8_t>& bytes = target->committed_;
        // The min keeps the unsigned subtraction from wrapping when the offset lies past the end;
        // such a read returns 0.
        const std::size_t left = bytes.size() - std::min(bytes.size(), target->read_offset_);
        const auto n = static_cast<std::size_t>(std::min<zip_uint64_t>(length, left));
        if (n > 0) std::memcpy(data, bytes.data() + target->read_offset_, n);
        target->read_offset_ += n;
        return static_cast<zip_int64_t>(n);
      }
      case ZIP_SOURCE_SEEK: {
        const zip_int64_t offset = zip_source_seek_compute_offset(
            target->read_offset_, target->committed_.size(), data, length, &target->error_);
        if (offset < 0) return -1;
        target->read_offset_ = static_cast<std::size_t>(offset);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(target->read_offset_);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_BEGIN_WRITE:
        target->writing_.clear();
        target->ahead_ = 0;
        // Appending stays free of reallocation, and of copying the archive so far, as long as the
        // result fits in this size.
        target->writing_.reserve(static_cast<std::size_t>(target->expected_size_));
        target->write_offset_ = 0;
        return 0;
      case ZIP_SOURCE_WRITE:
        return target->WriteAt(data, length);
      case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t offset = zip_source_seek_compute_offset(
            target->write_offset_, target->writing_.size(), data, length, &target->error_);
        if (offset < 0) return -1;
        target->write_offset_ = static_cast<std::size_t>(offset);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(target->write_offset_);
      case ZIP_SOURCE_COMMIT_WRITE:
        // Moves the buffer without copying it. Until this command committed_ stays empty, which is
        // how TakeBytes gives nothing after a failure.
        target->committed_ = std::move(target->writing_);
        target->writing_ = {};
        return 0;
      case ZIP_SOURCE_ROLLBACK_WRITE:
        target->writing_ = {};
        target->ahead_ = 0;
        return 0;
      case ZIP_SOURCE_REMOVE:
        target->committed_ = {};
        return 0;
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&target->error_, data, length);
      case ZIP_SOURCE_FREE:
        // Deleting it here would leave InMemoryZip with a dangling pointer, and its destructor
        // would delete it a second time.
        return 0;  // the Target belongs to its InMemoryZip
      default:
        zip_error_set(&target->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  zip_error_t* Error() { return &error_; }

  // The sources add at the end, while libzip is writing an entry's data.
  void Append(const uint8_t* bytes, std::size_t count) override {
    writing_.insert(writing_.end(), bytes, bytes + count);
    ahead_ += count;
  }
  uint8_t* Grow(std::size_t count) override {
    const std::size_t end = writing_.size();
    writing_.resize(end + count);
    ahead_ += count;
    // The address is taken after the resize, which may have moved the vector.
    return writing_.data() + end;
  }
  void Shrink(std::size_t count) override {
    // The unused room is counted out of ahead_ too; otherwise libzip would never write enough
    // bytes to bring it back to zero.
    writing_.resize(writing_.size() - count);
    ahead_ -= count;
  }
  std::size_t Ahead() const override { return ahead_; }

 private:
  zip_int64_t WriteAt(const void* data, zip_uint64_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    const auto count = static_cast<std::size_t>(length);
    // With 1000 bytes written and 5000 appended by a source, the vector holds 6000 and ahead_ is
    // 5000. A write of 4096 moves the offset to 5096 and leaves 904 ahead, still adding up to
    // 6000. A larger write than ahead_, or one at another position, means that libzip and the
    // source disagree about the layout, so it fails rather than corrupt the archive.
    if (ahead_ > 0) {
      // libzip's copy of what a source has put in place already.
      if (count > ahead_ || write_offset_ + ahead_ != writing_.size()) {
        zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
        return -1;
      }
      write_offset_ += count;
      ahead_ -= count;
      return static_cast<zip_int64_t>(count);
    }
    if (write_offset_ > writing_.size()) writing_.resize(write_offset_);
    // libzip goes back to fill in an entry's header after its data, so a write can fall on
    // existing bytes. At offset 30 of 100 bytes, a write of 90 overwrites 70 and appends 20.
    const std::size_t overwrite = std::min(count, writing_.size() - write_offset_);
    if (overwrite > 0) std::memcpy(writing_.data() + write_offset_, bytes, overwrite);
    writing_.insert(writing_.end(), bytes + overwrite, bytes + count);
    write_offset_ += count;
    return static_cast<zip_int64_t>(count);
  }

  uint64_t expected_size_;
  zip_error_t error_;
  std::vector<uint8_t> writing_;
  std::vector<uint8_t> committed_;
  std::size_t write_offset_ = 0;
  std::size_t read_offset_ = 0;
  // Bytes at the end of writing_ that libzip has yet to write; while it is above zero,
  // write_offset_ plus ahead_ must equal the vector's size.
  std::size_t ahead_ = 0;
};

namespace {

std::string ErrorText(zip_error_t* error) {
  return zip_error_strerror(error);
}

}  // namespace

InMemoryZip::InMemoryZip(uint64_t expected_size) : target_(new Target(expected_size)) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&Target::Callback, target_, &error);
  if (source != nullptr) {
    archive_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A successful open takes over the source; after a failed one it is still ours to free.
    if (archive_ == nullptr) zip_source_free(source);
  }
  if (archive_ == nullptr) {
    // The text belongs to the zip_error_t, so it is copied before zip_error_fini releases it. The
    // destructor does not run when a constructor throws, hence the explicit delete of target_.
    const std::string message = ErrorText(&error);
    zip_error_fini(&error);
    delete target_;
    throw PackingError(message);
  }
  zip_error_fini(&error);
}

InMemoryZip::~InMemoryZip() {
  // Discarding comes first because libzip still calls into the Target while it releases its
  // sources.
  if (archive_ != nullptr) zip_discard(archive_);
  delete target_;
}

void InMemoryZip::AddEntry(const std::string& entry_name, PieceFeed& feed, std::size_t index) {
  zip_source_t* source = CreateFileEntrySource(archive_, feed, *target_, index, entry_name);
  if (source == nullptr) throw PackingError(ErrorText(zip_get_error(archive_)));
  if (zip_file_add(archive_, entry_name.c_str(), source, ZIP_FL_ENC_GUESS) < 0) {
    // Until zip_file_add succeeds the source is not the archive's; freeing it also deletes the
    // entry source behind it, through ZIP_SOURCE_FREE.
    zip_source_free(source);
    throw PackingError(ErrorText(zip_get_error(archive_)));
  }
}

void InMemoryZip::Write() {
  // The entry sources run inside this call, so it blocks whenever the feed has no piece ready. On
  // failure zip_close leaves the archive open, so it is discarded, after its error text is copied.
  // On success the handle is gone, and clearing archive_ keeps the destructor from discarding it
  // again.
  if (zip_close(archive_) != 0) {
    const std::string message = ErrorText(zip_get_error(archive_));
    zip_discard(archive_);
    archive_ = nullptr;
    throw PackingError(message);
  }
  archive_ = nullptr;
}

std::vector<uint8_t> InMemoryZip::TakeBytes() {
  return target_->TakeBytes();
}

}  // namespace app
