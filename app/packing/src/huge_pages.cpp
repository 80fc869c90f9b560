/*
 * Narrows a buffer to the 2 MiB-aligned part inside it and advises the kernel on that alone.
 */
#include "huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace app {

void AskForHugePages(void* data, std::size_t size) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Start rounds up, end down: 0x300000 to 0x900000 gives 0x400000 to 0x800000. A range without a
  // whole page is skipped.
  const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace app
