// Reproducible filler for the benchmarks' images: the same bytes for the same seed on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench_support {

inline std::vector<uint8_t> RandomBytes(std::size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

}  // namespace bench_support
