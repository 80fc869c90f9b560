/*
 * A byte buffer with one position that reads and writes share and advance; writes past the end
 * grow it, reads stop there.
 */
#include "platform/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
  if (position_ >= bytes_.size() || count == 0) return 0;
  const std::size_t n = std::min(count, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

void MemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
  std::memcpy(bytes_.data() + position_, buffer, count);
  position_ += count;
}

void MemoryStream::Write(std::vector<uint8_t>&& bytes) {
  // An empty stream at its start can take over the vector without copying it.
  if (bytes_.empty() && position_ == 0) {
    bytes_ = std::move(bytes);
    position_ = bytes_.size();
  } else {
    Write(bytes.data(), bytes.size());
  }
  // Leaves the caller's vector empty and without its storage on both paths.
  std::vector<uint8_t>().swap(bytes);
}

void MemoryStream::SetSize(std::size_t size) {
  bytes_.resize(size);
  position_ = std::min(position_, size);
}

}  // namespace platform
