// This process's resident memory and its peak, from /proc, for benchmarks that report what an
// operation adds to the idle program.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench_support {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in bytes.
inline int64_t StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + std::strlen(field)) * 1024;
  }
  return 0;
}

// Forgets the peak so far, so that the next peak is the measured operation's.
inline void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

}  // namespace bench_support
