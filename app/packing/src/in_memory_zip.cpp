#include "in_memory_zip.h"

#include "file_entry_source.h"
#include "packing_error.h"

namespace app {
namespace {

std::string ErrorText(zip_error_t* error) {
  return zip_error_strerror(error);
}

}  // namespace

InMemoryZip::InMemoryZip() {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer != nullptr) {
    archive_ = zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive_ == nullptr) zip_source_free(buffer);
  }
  if (archive_ == nullptr) {
    const std::string message = ErrorText(&error);
    zip_error_fini(&error);
    throw PackingError(message);
  }
  zip_error_fini(&error);
  // The archive releases its reference when it is closed; ours keeps the
  // written bytes until they are taken.
  zip_source_keep(buffer);
  buffer_ = buffer;
}

InMemoryZip::~InMemoryZip() {
  if (archive_ != nullptr) zip_discard(archive_);
  if (buffer_ != nullptr) zip_source_free(buffer_);
}

void InMemoryZip::AddFile(const std::string& path, const std::string& entry_name,
                          std::function<void()> before_read) {
  zip_source_t* source =
      CreateFileEntrySource(archive_, path, entry_name, std::move(before_read), &file_failure_);
  if (source == nullptr) throw PackingError(ErrorText(zip_get_error(archive_)));
  const zip_int64_t index = zip_file_add(archive_, entry_name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    throw PackingError(ErrorText(zip_get_error(archive_)));
  }
  if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                               kDeflateLevel) != 0)
    throw PackingError(ErrorText(zip_get_error(archive_)));
}

std::vector<uint8_t> InMemoryZip::Close() {
  if (zip_close(archive_) != 0) {
    const std::string message = ErrorText(zip_get_error(archive_));
    zip_discard(archive_);
    archive_ = nullptr;
    if (file_failure_) std::rethrow_exception(file_failure_);
    throw PackingError(message);
  }
  archive_ = nullptr;
  return TakeWrittenBytes();
}

std::vector<uint8_t> InMemoryZip::TakeWrittenBytes() {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(buffer_, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
    throw PackingError(ErrorText(zip_source_error(buffer_)));
  std::vector<uint8_t> bytes(stat.size);
  if (bytes.empty()) return bytes;
  if (zip_source_open(buffer_) != 0) throw PackingError(ErrorText(zip_source_error(buffer_)));
  uint64_t filled = 0;
  while (filled < bytes.size()) {
    const zip_int64_t got = zip_source_read(buffer_, bytes.data() + filled, bytes.size() - filled);
    if (got <= 0) break;
    filled += static_cast<uint64_t>(got);
  }
  zip_source_close(buffer_);
  if (filled != bytes.size()) throw PackingError(ErrorText(zip_source_error(buffer_)));
  return bytes;
}

}  // namespace app
