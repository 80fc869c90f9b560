// A zip archive written into memory with libzip.
#pragma once

#include <zip.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace app {

class InMemoryZip {
 public:
  // Deflate level of every entry; the level of `zip -6` and of zlib's default.
  static constexpr uint32_t kDeflateLevel = 6;

  InMemoryZip();  // throws PackingError
  ~InMemoryZip();
  InMemoryZip(const InMemoryZip&) = delete;
  InMemoryZip& operator=(const InMemoryZip&) = delete;

  // Adds the file at `path` under `entry_name`, compressed with Deflate.
  // libzip reads and compresses the files while the archive is closed, one
  // after the other in the order they were added; `before_read` runs right
  // before this file is opened. Throws PackingError.
  void AddFile(const std::string& path, const std::string& entry_name,
               std::function<void()> before_read);

  // Writes the entries and the central directory and returns the archive's
  // bytes (none when no file was added). Throws the first failure of a file
  // or of a `before_read`, else PackingError. Call once.
  std::vector<uint8_t> Close();

 private:
  std::vector<uint8_t> TakeWrittenBytes();

  zip_source_t* buffer_ = nullptr;  // our reference to the bytes the archive writes
  zip_t* archive_ = nullptr;
  std::exception_ptr file_failure_;
};

}  // namespace app
