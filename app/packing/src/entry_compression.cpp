#include "entry_compression.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <new>

#include "packing_error.h"

namespace app {
namespace {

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

PackingError CompressionError(const std::string& entry_name) {
  return PackingError("Cannot compress file \"" + entry_name + "\"");
}

// Samples of a piece, and the byte entropy above which it counts as random:
// 7.92 bits per byte leave at most 1% for any coding of single bytes to
// gain, and random samples of this size measure about 7.99.
constexpr std::size_t kSampledFrom = 32 << 10;  // smaller pieces are compressed as they are
constexpr std::size_t kSampleBytes = 4 << 10;
constexpr std::size_t kSamples = 4;
constexpr double kIncompressibleBits = 7.92;

// The empty stored block that ends every piece but a file's last one: its
// 3 header bits (not final, type 00) in the bits left of the last byte or in
// a byte of their own, then the length 0 and its complement.
constexpr std::array<uint8_t, 4> kEmptyStoredLengths = {0x00, 0x00, 0xFF, 0xFF};

// A mapping of its own for each buffer, its length kept just before the
// bytes handed out.
constexpr std::size_t kMappedHeader = 64;  // the mapping's length, and alignment

void* Map(std::size_t size) {
  const std::size_t length = size + kMappedHeader;
  void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  *static_cast<std::size_t*>(mapped) = length;
  return static_cast<uint8_t*>(mapped) + kMappedHeader;
}

void Unmap(void* data) {
  if (data == nullptr) return;
  void* mapped = static_cast<uint8_t*>(data) - kMappedHeader;
  munmap(mapped, *static_cast<std::size_t*>(mapped));
}

}  // namespace

void UnmapBytes::operator()(uint8_t* bytes) const {
  Unmap(bytes);
}

MappedBytes MapBytes(std::size_t size) {
  auto* bytes = static_cast<uint8_t*>(Map(size));
  if (bytes == nullptr) throw std::bad_alloc();
  return MappedBytes(bytes);
}

uint64_t PieceCount(uint64_t size) {
  return std::max<uint64_t>(1, (size + kPieceBytes - 1) / kPieceBytes);
}

uint64_t StoredBound(uint64_t size) {
  return size + kStoredHeaderBytes * (size / kStoredBlockBytes + 1);
}

std::size_t PieceCompressor::OutputCapacity() {
  return kPieceBytes + kPieceBytes / 64 + 1024;
}

uint64_t DeflatedBound(uint64_t size) {
  return PieceCount(size) * PieceCompressor::OutputCapacity();
}

bool LooksIncompressible(int fd, uint64_t offset, std::size_t length,
                         const std::string& entry_name) {
  if (length < kSampledFrom) return false;
  std::array<uint8_t, kSampleBytes> sample;
  std::array<uint32_t, 256> counts{};
  std::size_t total = 0;
  for (std::size_t k = 0; k < kSamples; ++k) {
    const uint64_t at = offset + (length - kSampleBytes) * k / (kSamples - 1);
    const std::size_t got = ReadAt(fd, sample.data(), kSampleBytes, at, entry_name);
    for (std::size_t i = 0; i < got; ++i) ++counts[sample[i]];
    total += got;
  }
  if (total < kSamples * kSampleBytes) return false;  // it shrank: compressing copes with that
  double weighted = 0;
  for (const uint32_t count : counts) {
    if (count > 0) weighted += count * std::log2(static_cast<double>(count));
  }
  const double bits = std::log2(static_cast<double>(total)) - weighted / static_cast<double>(total);
  return bits >= kIncompressibleBits;
}

namespace {

libdeflate_compressor* AllocateCompressor() {
  static std::once_flag allocator_set;
  std::call_once(allocator_set, [] { libdeflate_set_memory_allocator(Map, Unmap); });
  return libdeflate_alloc_compressor(kDeflateLevel);
}

}  // namespace

PieceCompressor::PieceCompressor()
    : input_(MapBytes(kPieceBytes)), compressor_(AllocateCompressor()) {
  if (compressor_ == nullptr) throw std::bad_alloc();
  if (libdeflate_deflate_compress_bound(compressor_, kPieceBytes) + kStoredHeaderBytes + 1 >
          OutputCapacity() ||
      inflateInit2(&inflater_, -MAX_WBITS) != Z_OK) {
    libdeflate_free_compressor(compressor_);
    throw std::bad_alloc();
  }
}

PieceCompressor::~PieceCompressor() {
  inflateEnd(&inflater_);
  libdeflate_free_compressor(compressor_);
}

CompressedPiece PieceCompressor::Compress(int fd, uint64_t offset, std::size_t length,
                                          uint64_t file_size, uint8_t* out,
                                          const std::string& entry_name) {
  CompressedPiece piece;
  piece.size = ReadAt(fd, input_.get(), length, offset, entry_name);
  piece.last = piece.size < length || offset + piece.size >= file_size;
  // libdeflate is given a real address even for an empty piece.
  static const uint8_t kNothing = 0;
  const uint8_t* content = piece.size > 0 ? input_.get() : &kNothing;
  piece.crc = libdeflate_crc32(0, content, piece.size);
  const std::size_t deflated =
      libdeflate_deflate_compress(compressor_, content, piece.size, out, OutputCapacity());
  if (deflated == 0) throw CompressionError(entry_name);
  piece.deflated_size = piece.last ? deflated : Join(out, deflated, entry_name);
  return piece;
}

// libdeflate does not say where its final block begins, so the stream is
// inflated block by block (into the input buffer, whose bytes are no longer
// needed) to find that block's header; zlib stops at each block boundary and
// tells how many bits of the last byte it read are still unused.
std::size_t PieceCompressor::Join(uint8_t* out, std::size_t size, const std::string& entry_name) {
  if (inflateReset(&inflater_) != Z_OK) throw CompressionError(entry_name);
  inflater_.next_in = out;
  inflater_.avail_in = static_cast<uInt>(size);
  std::size_t header_byte = 0;  // where the next block's final-block flag is
  uint8_t header_bit = 1;
  for (;;) {
    inflater_.next_out = input_.get();
    inflater_.avail_out = static_cast<uInt>(kPieceBytes);
    const int status = inflate(&inflater_, Z_BLOCK);
    if (status != Z_OK) throw CompressionError(entry_name);
    const bool at_boundary = (inflater_.data_type & 128) != 0;
    if (!at_boundary) {
      if (inflater_.avail_in == 0) throw CompressionError(entry_name);
      continue;
    }
    const int unused_bits = inflater_.data_type & 7;
    const auto used = static_cast<std::size_t>(inflater_.next_in - out);
    if ((inflater_.data_type & 64) != 0) {
      // The final block has just ended: it becomes an ordinary one, and an
      // empty stored block brings the stream to a byte boundary.
      out[header_byte] &= static_cast<uint8_t>(~header_bit);
      std::size_t end = used;
      if (unused_bits > 0) out[end - 1] &= static_cast<uint8_t>((0x100 >> unused_bits) - 1);
      if (unused_bits < 3) out[end++] = 0;
      for (const uint8_t byte : kEmptyStoredLengths) out[end++] = byte;
      return end;
    }
    if (unused_bits > 0) {
      header_byte = used - 1;
      header_bit = static_cast<uint8_t>(0x100 >> unused_bits);
    } else {
      header_byte = used;
      header_bit = 1;
    }
    if (header_byte >= size) throw CompressionError(entry_name);
  }
}

StoredPiece StorePiece(int fd, uint64_t offset, std::size_t length, uint64_t file_size,
                       uint32_t crc, BlockSink& sink, const std::string& entry_name) {
  StoredPiece piece;
  piece.crc = crc;
  for (;;) {
    const std::size_t wanted = std::min(kStoredBlockBytes, length - piece.size);
    uint8_t* header = sink.Grow(kStoredHeaderBytes + wanted);
    uint8_t* block = header + kStoredHeaderBytes;
    std::size_t got;
    try {
      got = ReadAt(fd, block, wanted, offset + piece.size, entry_name);
    } catch (...) {
      sink.Shrink(kStoredHeaderBytes + wanted);
      throw;
    }
    piece.size += got;
    piece.last = got < wanted || offset + piece.size >= file_size;
    header[0] = piece.last ? 1 : 0;  // BFINAL, BTYPE 00
    header[1] = static_cast<uint8_t>(got);
    header[2] = static_cast<uint8_t>(got >> 8);
    header[3] = static_cast<uint8_t>(~got);
    header[4] = static_cast<uint8_t>(~got >> 8);
    piece.crc = libdeflate_crc32(piece.crc, block, got);
    sink.Shrink(wanted - got);
    if (piece.last || piece.size == length) return piece;
  }
}

}  // namespace app
