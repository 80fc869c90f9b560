#include "file_entry_source.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace app {
namespace {

constexpr uint64_t kReleaseStep = uint64_t{256} << 10;

class CompressedEntrySource {
 public:
  CompressedEntrySource(CompressedEntryFeed& feed, std::size_t index) : feed_(feed), index_(index) {
    zip_error_init(&error_);
  }
  ~CompressedEntrySource() { zip_error_fini(&error_); }
  CompressedEntrySource(const CompressedEntrySource&) = delete;
  CompressedEntrySource& operator=(const CompressedEntrySource&) = delete;

  static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    auto* source = static_cast<CompressedEntrySource*>(userdata);
    switch (command) {
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
      case ZIP_SOURCE_STAT:
        return source->Stat(data, length);
      case ZIP_SOURCE_OPEN:
        if (!source->Ready()) return -1;
        source->offset_ = 0;
        source->released_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return source->Read(data, length);
      case ZIP_SOURCE_CLOSE:
        source->Release();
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
  // libzip asks for the sizes and CRC before the data, so the first question
  // waits for the entry; what the stat tells is kept for later questions.
  bool Ready() {
    if (!waited_) {
      waited_ = true;
      entry_ = feed_.WaitCompressed(index_);
      if (entry_ != nullptr) {
        size_ = entry_->size;
        compressed_size_ = entry_->compressed_size;
        crc_ = entry_->crc;
        mtime_ = entry_->mtime;
      }
    }
    if (entry_ == nullptr && !copied_) {
      zip_error_set(&error_, ZIP_ER_READ, 0);
      return false;
    }
    return true;
  }

  zip_int64_t Stat(void* data, zip_uint64_t length) {
    auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
    if (stat == nullptr || !Ready()) return -1;
    zip_stat_init(stat);
    stat->size = size_;
    stat->comp_size = compressed_size_;
    stat->crc = crc_;
    stat->mtime = mtime_;
    stat->comp_method = ZIP_CM_DEFLATE;
    stat->encryption_method = ZIP_EM_NONE;
    stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                   ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    return 0;
  }

  zip_int64_t Read(void* data, zip_uint64_t length) {
    if (entry_ == nullptr) {
      zip_error_set(&error_, ZIP_ER_READ, 0);
      return -1;
    }
    const auto n = static_cast<std::size_t>(std::min<uint64_t>(length, compressed_size_ - offset_));
    std::memcpy(data, entry_->deflated.Data() + offset_, n);
    offset_ += n;
    // What libzip has copied is in the archive now. It asks for a few
    // kilobytes at a time; giving pages back costs every processor running
    // this process a TLB flush, so it is done in larger steps.
    if (offset_ - released_ >= kReleaseStep) {
      entry_->deflated.ReleaseBelow(static_cast<std::size_t>(offset_));
      released_ = offset_;
    }
    return static_cast<zip_int64_t>(n);
  }

  void Release() {
    if (entry_ == nullptr) return;
    entry_ = nullptr;
    copied_ = true;
    feed_.Copied(index_);
  }

  CompressedEntryFeed& feed_;
  std::size_t index_;
  zip_error_t error_;
  bool waited_ = false;
  bool copied_ = false;
  CompressedEntry* entry_ = nullptr;
  uint64_t offset_ = 0;
  uint64_t released_ = 0;
  uint64_t size_ = 0;
  uint64_t compressed_size_ = 0;
  uint32_t crc_ = 0;
  time_t mtime_ = 0;
};

}  // namespace

zip_source_t* CreateCompressedEntrySource(zip_t* archive, CompressedEntryFeed& feed,
                                          std::size_t index) {
  auto* source = new CompressedEntrySource(feed, index);
  zip_source_t* zip_source = zip_source_function(archive, &CompressedEntrySource::Callback, source);
  if (zip_source == nullptr) delete source;
  return zip_source;
}

}  // namespace app
