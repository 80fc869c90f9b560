// Memory that is written once, page by page, faults in every page it
// touches; in huge pages that is a few hundred faults for an archive instead
// of tens of thousands.
#pragma once

#include <cstddef>

namespace app {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + size)
// with huge pages. Only a hint: without it the memory holds the same.
void AskForHugePages(void* data, std::size_t size);

}  // namespace app
