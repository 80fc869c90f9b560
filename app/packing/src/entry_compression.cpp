#include "entry_compression.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "huge_pages.h"
#include "packing_error.h"

namespace app {
namespace {

std::size_t PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Reads up to `count` bytes at `offset`; fewer only at the end of the file.
std::size_t ReadAt(int fd, uint8_t* buffer, std::size_t count, uint64_t offset,
                   const std::string& entry_name) {
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got =
        pread(fd, buffer + filled, count - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SystemPackingError("Cannot read file", entry_name, errno);
    if (got == 0) break;  // the file shrank meanwhile
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

// Random-looking content (already compressed data) gains nothing from the
// Deflate search and costs it the most: when samples spread over a file do
// not shrink, the file goes into stored Deflate blocks, which are still a
// Deflate stream, of the same size the search would have found.
constexpr uint64_t kSampledFrom = 256 << 10;  // smaller files are compressed as they are
constexpr std::size_t kSampleBytes = 16 << 10;
constexpr uint64_t kSamples = 8;

// Offset of sample `k` of a file of `size` bytes.
uint64_t SampleOffset(uint64_t size, uint64_t k) {
  return (size - kSampleBytes) * k / (kSamples - 1);
}

// `read_sample(k, buffer)` puts sample k into `buffer` and returns its length.
template <typename ReadSample>
bool LooksIncompressible(uint64_t size, ReadSample read_sample) {
  if (size < kSampledFrom) return false;
  const std::unique_ptr<libdeflate_compressor, CompressorFree> fast(libdeflate_alloc_compressor(1));
  if (!fast) throw std::bad_alloc();
  std::vector<uint8_t> sample(kSampleBytes);
  std::vector<uint8_t> out(libdeflate_deflate_compress_bound(fast.get(), kSampleBytes));
  uint64_t sampled = 0;
  uint64_t compressed = 0;
  for (uint64_t k = 0; k < kSamples; ++k) {
    const std::size_t length = read_sample(k, sample.data());
    sampled += length;
    const std::size_t got =
        libdeflate_deflate_compress(fast.get(), sample.data(), length, out.data(), out.size());
    compressed += got == 0 ? length : got;
  }
  return compressed * 100 >= sampled * 99;
}

}  // namespace

// Stored blocks are read from the file straight into their place in the
// output, the CRC taken over each block while it is still in the cache: a
// file that does not shrink costs one read, one CRC and, later, the copy
// into the archive.
CompressedEntry StoreFile(int fd, uint64_t size, const std::string& entry_name) {
  CompressedEntry entry;
  // Filled whole, so huge pages cost no memory here.
  entry.deflated =
      PageBuffer(static_cast<std::size_t>(StoredBound(size)), PageBuffer::Pages::kHuge);
  uint8_t* out = entry.deflated.Data();
  uint64_t offset = 0;
  std::size_t written = 0;
  uint32_t crc = 0;
  for (;;) {
    const auto wanted =
        static_cast<std::size_t>(std::min<uint64_t>(kStoredBlockBytes, size - offset));
    uint8_t* header = out + written;
    uint8_t* block = header + kStoredHeaderBytes;
    const std::size_t got = ReadAt(fd, block, wanted, offset, entry_name);
    offset += got;
    const bool last = got < wanted || offset == size;
    header[0] = last ? 1 : 0;  // BFINAL, BTYPE 00
    header[1] = static_cast<uint8_t>(got);
    header[2] = static_cast<uint8_t>(got >> 8);
    header[3] = static_cast<uint8_t>(~got);
    header[4] = static_cast<uint8_t>(~got >> 8);
    crc = libdeflate_crc32(crc, block, got);
    written += kStoredHeaderBytes + got;
    if (last) break;
  }
  entry.compressed_size = written;
  entry.size = offset;
  entry.crc = crc;
  return entry;
}

namespace {

CompressedEntry CompressWhole(int fd, uint64_t size, const std::string& entry_name) {
  PageBuffer input(static_cast<std::size_t>(size));
  const std::size_t length = ReadAt(fd, input.Data(), size, 0, entry_name);
  // libdeflate is given a real address even for an empty file.
  static const uint8_t kNothing = 0;
  const uint8_t* content = length > 0 ? input.Data() : &kNothing;

  const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
      libdeflate_alloc_compressor(kDeflateLevel));
  if (!compressor) throw std::bad_alloc();
  CompressedEntry entry;
  entry.deflated = PageBuffer(libdeflate_deflate_compress_bound(compressor.get(), length));
  entry.compressed_size = libdeflate_deflate_compress(
      compressor.get(), content, length, entry.deflated.Data(), entry.deflated.Capacity());
  if (entry.compressed_size == 0) throw PackingError("Cannot compress file \"" + entry_name + "\"");
  entry.size = length;
  entry.crc = libdeflate_crc32(0, content, length);
  return entry;
}

CompressedEntry CompressInPieces(int fd, uint64_t size, const std::string& entry_name) {
  z_stream stream{};
  if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
  const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(&stream, deflateEnd);

  CompressedEntry entry;
  entry.deflated = PageBuffer(std::max<uint64_t>(deflateBound(&stream, size), DeflatedBound(size)));
  PageBuffer piece(kStreamPiece);
  stream.next_out = entry.deflated.Data();
  uint64_t offset = 0;
  uint32_t crc = 0;
  for (;;) {
    const auto wanted = static_cast<std::size_t>(std::min<uint64_t>(kStreamPiece, size - offset));
    const std::size_t got = ReadAt(fd, piece.Data(), wanted, offset, entry_name);
    offset += got;
    const bool last = got < wanted || offset == size;
    crc = libdeflate_crc32(crc, piece.Data(), got);
    stream.next_in = piece.Data();
    stream.avail_in = static_cast<uInt>(got);
    // The output holds the bound of the whole file, so zlib never runs out of room.
    stream.avail_out = static_cast<uInt>(
        std::min<uint64_t>(entry.deflated.Capacity() - stream.total_out, 0xFFFFFFFFu));
    const int status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
    if (last ? status != Z_STREAM_END : status != Z_OK || stream.avail_in != 0)
      throw PackingError("Cannot compress file \"" + entry_name + "\"");
    if (last) break;
  }
  entry.compressed_size = stream.total_out;
  entry.size = offset;
  entry.crc = crc;
  return entry;
}

}  // namespace

PageBuffer::PageBuffer(std::size_t capacity, Pages pages) : capacity_(capacity) {
  if (capacity == 0) return;
  void* data = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(data);
  if (pages == Pages::kHuge) AskForHugePages(data_, capacity);
}

PageBuffer::~PageBuffer() {
  if (data_ != nullptr) munmap(data_, capacity_);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      released_(std::exchange(other.released_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) munmap(data_, capacity_);
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    released_ = std::exchange(other.released_, 0);
  }
  return *this;
}

void PageBuffer::ReleaseBelow(std::size_t offset) {
  const std::size_t end = std::min(offset, capacity_) / PageSize() * PageSize();
  if (end <= released_) return;
  madvise(data_ + released_, end - released_, MADV_DONTNEED);
  released_ = end;
}

uint64_t InputBytesFor(uint64_t size) {
  return size <= kWholeFileLimit ? size : kStreamPiece;
}

uint64_t StoredBound(uint64_t size) {
  return size + kStoredHeaderBytes * (size / kStoredBlockBytes + 1);
}

uint64_t DeflatedBound(uint64_t size) {
  // Stored blocks of at least 5000 bytes cost 5 bytes each; zlib's own bound
  // for its default settings is below this too.
  return size + 5 * (size / 5000 + 1) + 1024;
}

CompressedEntry CompressFile(int fd, uint64_t size, time_t mtime, const std::string& entry_name) {
  const bool incompressible = LooksIncompressible(size, [&](uint64_t k, uint8_t* sample) {
    return ReadAt(fd, sample, kSampleBytes, SampleOffset(size, k), entry_name);
  });
  CompressedEntry entry = incompressible            ? StoreFile(fd, size, entry_name)
                          : size <= kWholeFileLimit ? CompressWhole(fd, size, entry_name)
                                                    : CompressInPieces(fd, size, entry_name);
  entry.mtime = mtime;
  return entry;
}

}  // namespace app
