// A data folder that looks like the journal program's: "*.bin" files of
// position records in the folder and in "backup", and a small
// "category.dat". The records compress partly, as real journals do; the
// incompressible shape fills the same files with random bytes instead.
#pragma once

#include <cstdint>
#include <filesystem>

namespace bench {

struct DataFolderShape {
  enum class Content {
    kJournalLike,     // position records that compress partly
    kIncompressible,  // random bytes, as already compressed files would be
  };
  Content content = Content::kJournalLike;
  uint64_t total_bytes = 256ull << 20;
  int top_files = 24;
  int backup_files = 24;
  uint64_t seed = 20261214;
};

// The shape's name in reports: "journal-like" or "incompressible".
const char* ContentName(DataFolderShape::Content content);

// Writes the files into `folder` (created if missing); returns the bytes written.
uint64_t WriteJournalLikeFolder(const std::filesystem::path& folder, const DataFolderShape& shape);

}  // namespace bench
