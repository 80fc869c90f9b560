// The bytes of a packed unit record, for copying it to and from buffers.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

// The span aliases the record without copying, so writes through it change the record, which must
// outlive the span.
template <typename Record>
std::span<uint8_t, sizeof(Record)> RecordBytes(Record& record) {
  // Trivial copyability lets raw bytes replace the value; alignment 1 leaves no padding between
  // fields.
  static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1,
                "only packed unit records");
  return std::span<uint8_t, sizeof(Record)>(reinterpret_cast<uint8_t*>(&record), sizeof(Record));
}

// Also binds to temporaries, whose span dangles once the full expression ends.
template <typename Record>
std::span<const uint8_t, sizeof(Record)> RecordBytes(const Record& record) {
  static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1,
                "only packed unit records");
  return std::span<const uint8_t, sizeof(Record)>(reinterpret_cast<const uint8_t*>(&record),
                                                  sizeof(Record));
}
