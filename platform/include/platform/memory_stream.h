// Bytes with a position: the one stream type of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class MemoryStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // Copies up to `count` bytes from the position on; returns how many.
  std::size_t Read(void* buffer, std::size_t count);
  // Writes at the position, growing the stream as needed.
  void Write(const void* buffer, std::size_t count);
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
  // Writes `bytes` at the position and leaves `bytes` empty, its memory
  // given back. An empty stream at position 0 takes the bytes over without
  // copying them, so they are never held twice.
  void Write(std::vector<uint8_t>&& bytes);

  std::size_t Position() const { return position_; }
  // Positions past the end are allowed; a later write fills the gap with zeros.
  void Seek(std::size_t position) { position_ = position; }
  std::size_t Size() const { return bytes_.size(); }
  // Truncates or zero-extends; the position is clipped to the new size.
  void SetSize(std::size_t size);
  void Clear() {
    bytes_.clear();
    position_ = 0;
  }

  const uint8_t* Data() const { return bytes_.data(); }
  uint8_t* Data() { return bytes_.data(); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> TakeBytes() {
    position_ = 0;
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace platform
