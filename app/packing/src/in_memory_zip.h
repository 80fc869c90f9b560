// A zip archive that libzip writes straight into one vector, which the
// caller then takes over without a copy. The entries' sources put their
// bytes into it themselves (see ArchiveTail).
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file_entry_source.h"

namespace app {

class InMemoryZip {
 public:
  // `expected_size`: room reserved up front for the archive, so that it does
  // not move while it grows (reserved room the archive leaves unused is
  // never touched). Not in huge pages: taking them from the kernel made a
  // stored file's read several times slower. Throws PackingError.
  explicit InMemoryZip(uint64_t expected_size);
  ~InMemoryZip();
  InMemoryZip(const InMemoryZip&) = delete;
  InMemoryZip& operator=(const InMemoryZip&) = delete;

  // Adds file `index` of `feed` under `entry_name`. Throws PackingError.
  void AddEntry(const std::string& entry_name, PieceFeed& feed, std::size_t index);

  // Writes the entries, in the order they were added, and the central
  // directory. Throws PackingError. Call once; may run on another thread
  // than the rest.
  void Write();

  // The written archive; empty unless Write succeeded.
  std::vector<uint8_t> TakeBytes();

  class Target;

 private:
  Target* target_ = nullptr;  // owned here; libzip's source over it owns nothing
  zip_t* archive_ = nullptr;
};

}  // namespace app
