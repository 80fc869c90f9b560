// A libzip data source for one file's entry whose Deflate stream is made
// elsewhere (on the worker pool): libzip is told the method, sizes and CRC
// and copies the stream as it is, while the archive is being closed.
#pragma once

#include <zip.h>

#include <cstddef>

#include "entry_compression.h"

namespace app {

// Where the archive writer picks up the compressed entries, in archive order.
class CompressedEntryFeed {
 public:
  virtual ~CompressedEntryFeed() = default;
  // Blocks until entry `index` is compressed. Null when packing was given up
  // (a file failed, here or elsewhere): the writer then fails too.
  virtual CompressedEntry* WaitCompressed(std::size_t index) = 0;
  // The writer has copied entry `index`; its memory may go.
  virtual void Copied(std::size_t index) = 0;
};

// Creates the source of entry `index`; `feed` must outlive it. Returns null
// if libzip cannot create the source.
zip_source_t* CreateCompressedEntrySource(zip_t* archive, CompressedEntryFeed& feed,
                                          std::size_t index);

}  // namespace app
