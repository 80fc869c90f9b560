// Compression of one data file into a raw Deflate stream, run on a worker of
// the pool while other files compress on the others.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace app {

// Anonymous memory whose pages can be given back while it is read out, so an
// entry being copied into the archive does not stay in memory twice.
class PageBuffer {
 public:
  // kHuge: in huge pages where the kernel can, for memory that is filled
  // whole (partly filled, it would hold up to a huge page more).
  enum class Pages { kNormal, kHuge };
  PageBuffer() = default;
  explicit PageBuffer(std::size_t capacity, Pages pages = Pages::kNormal);  // throws std::bad_alloc
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  std::size_t Capacity() const { return capacity_; }
  // Gives back the whole pages below `offset`; what they held is gone.
  void ReleaseBelow(std::size_t offset);

 private:
  uint8_t* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t released_ = 0;
};

// One file's entry as the archive stores it.
struct CompressedEntry {
  PageBuffer deflated;  // the raw Deflate stream in its first `compressed_size` bytes
  uint64_t compressed_size = 0;
  uint64_t size = 0;  // of the file's content
  uint32_t crc = 0;
  time_t mtime = 0;
};

// Deflate level of every entry; the level of `zip -6`.
inline constexpr int kDeflateLevel = 6;
// Files up to this size are read whole and compressed with libdeflate, the
// fast way; larger ones go through zlib piece by piece, so that the memory a
// file takes while it compresses stays bounded whatever its size.
inline constexpr uint64_t kWholeFileLimit = uint64_t{12} << 20;
inline constexpr std::size_t kStreamPiece = std::size_t{1} << 20;

// Memory the compression of a file of `size` bytes holds besides its output.
uint64_t InputBytesFor(uint64_t size);

// The most a compressed entry of `size` bytes can take.
uint64_t DeflatedBound(uint64_t size);

// A stored Deflate block: a 5-byte header (final flag and type 00, the
// length and its complement) and at most 65535 bytes as they are.
inline constexpr std::size_t kStoredHeaderBytes = 5;
inline constexpr std::size_t kStoredBlockBytes = 65535;
// What a file of `size` bytes takes in stored blocks.
uint64_t StoredBound(uint64_t size);

// Puts at most `size` bytes from the start of the open file `fd` (fewer if
// it shrank meanwhile) into stored Deflate blocks, as CompressFile does for
// a file whose samples do not shrink. Throws PackingError naming
// `entry_name` when the file cannot be read.
CompressedEntry StoreFile(int fd, uint64_t size, const std::string& entry_name);

// Reads at most `size` bytes from the start of the open file `fd` (fewer if
// it shrank meanwhile) and compresses them. Throws PackingError naming
// `entry_name` when the file cannot be read.
CompressedEntry CompressFile(int fd, uint64_t size, time_t mtime, const std::string& entry_name);

}  // namespace app
