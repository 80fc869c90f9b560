// Compression of a data file in independent pieces, so that every worker of
// the pool can work on any file and the memory in use is set by the pieces
// in flight, not by the sizes of the files. Each piece is a Deflate stream of
// its own (libdeflate: the fastest of the candidates at zip's size); every
// piece but a file's last has its final-block flag cleared and ends on a
// byte boundary with an empty stored block, so the pieces put one after the
// other are one Deflate stream of the whole file.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct libdeflate_compressor;

namespace app {

// Memory mapped for one buffer and unmapped when it is freed: from the heap
// of a worker thread it would stay with that thread after packing, beside
// the archive during the upload. libdeflate's compressors are mapped so too.
struct UnmapBytes {
  void operator()(uint8_t* bytes) const;
};
using MappedBytes = std::unique_ptr<uint8_t[], UnmapBytes>;
MappedBytes MapBytes(std::size_t size);  // throws std::bad_alloc

// Deflate level of every piece; the level of `zip -6`.
inline constexpr int kDeflateLevel = 6;

// A stored Deflate block: a 5-byte header (final flag and type 00, the
// length and its complement) and at most 65535 bytes as they are.
inline constexpr std::size_t kStoredHeaderBytes = 5;
inline constexpr std::size_t kStoredBlockBytes = 65535;

// Input bytes of one piece (pigz's block size, about 128 KiB). Whole stored
// blocks, so that a file stored piece after piece has the blocks it would
// have stored in one go.
inline constexpr std::size_t kPieceBytes = 2 * kStoredBlockBytes;

// The pieces of a file of `size` bytes; an empty file has one.
uint64_t PieceCount(uint64_t size);

// What a file of `size` bytes takes in stored blocks.
uint64_t StoredBound(uint64_t size);

// The most a file of `size` bytes can take in the archive, in pieces.
uint64_t DeflatedBound(uint64_t size);

// Whether the piece [offset, offset + length) of the open file `fd` looks
// like random bytes (already compressed data): the Deflate search gains
// nothing on it and costs the most, so such a piece goes into stored blocks.
// Decided on a few samples. Throws PackingError naming `entry_name`.
bool LooksIncompressible(int fd, uint64_t offset, std::size_t length,
                         const std::string& entry_name);

// A compressed piece, ready to be put after the file's earlier pieces.
struct CompressedPiece {
  std::size_t size = 0;           // input bytes read
  uint32_t crc = 0;               // of those bytes
  std::size_t deflated_size = 0;  // bytes of the stream in the piece's buffer
  bool last = false;              // ends the file's stream
};

// The state one worker needs to compress pieces: the compressor, the input
// buffer, and the inflater that finds where a piece's final block begins.
// Used by one thread at a time.
class PieceCompressor {
 public:
  PieceCompressor();  // throws std::bad_alloc
  ~PieceCompressor();
  PieceCompressor(const PieceCompressor&) = delete;
  PieceCompressor& operator=(const PieceCompressor&) = delete;

  // Room a piece's stream may take.
  static std::size_t OutputCapacity();

  // Reads at most `length` (at most kPieceBytes) bytes at `offset` of the open file `fd` (fewer
  // if it shrank meanwhile) and compresses them into `out` (of
  // OutputCapacity() bytes). The piece ends the file's stream when it is
  // short or reaches `file_size`. Throws PackingError naming `entry_name`.
  CompressedPiece Compress(int fd, uint64_t offset, std::size_t length, uint64_t file_size,
                           uint8_t* out, const std::string& entry_name);

 private:
  // Clears the final-block flag of the stream of `size` bytes in `out` and
  // appends an empty stored block; returns the new size.
  std::size_t Join(uint8_t* out, std::size_t size, const std::string& entry_name);

  MappedBytes input_;  // first: once the compressor exists, nothing else can throw
  libdeflate_compressor* compressor_;
  z_stream inflater_{};
};

// Where stored blocks are written: room for `count` more bytes at the end.
class BlockSink {
 public:
  virtual ~BlockSink() = default;
  // Room for `count` bytes, appended; valid until the next call.
  virtual uint8_t* Grow(std::size_t count) = 0;
  // Gives back the last `count` bytes of the room grown.
  virtual void Shrink(std::size_t count) = 0;
};

struct StoredPiece {
  std::size_t size = 0;  // input bytes read
  uint32_t crc = 0;      // `crc` given, continued over those bytes
  bool last = false;     // the final block was written
};

// Reads at most `length` bytes at `offset` of the open file `fd` (fewer if
// it shrank meanwhile) straight into stored blocks in `sink`, the CRC taken
// over each block while it is still in the cache. The last block is final
// when the file ends here: short, or at `file_size`. Throws PackingError
// naming `entry_name`.
StoredPiece StorePiece(int fd, uint64_t offset, std::size_t length, uint64_t file_size,
                       uint32_t crc, BlockSink& sink, const std::string& entry_name);

}  // namespace app
