// Real folders and files for packing tests, and an archive reader built
// directly on libzip.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace app::testing {

// A fresh folder of one test's own under the system's temporary folder.
using TempFolder = test_support::ScratchFolder;

// Writes `content` to `path`, creating missing parent folders.
void WriteFile(const std::filesystem::path& path, const std::string& content);
std::string ReadFile(const std::filesystem::path& path);

// `size` bytes that do not compress, the same for the same seed.
std::string RandomBytes(std::size_t size, uint32_t seed);

// Names of the entries of `folder` in the order its listing returns them.
std::vector<std::string> ListingOrder(const std::filesystem::path& folder);

struct ArchiveEntry {
  std::string name;
  uint16_t method = 0;  // ZIP_CM_*
  std::string content;
  uint64_t compressed_size = 0;
};

// Every entry of a zip archive held in memory, in central-directory order,
// with its data inflated and its CRC checked. Fails the current test (and
// returns what it got so far) when the archive cannot be read.
std::vector<ArchiveEntry> ReadArchive(const std::vector<uint8_t>& bytes);

}  // namespace app::testing
