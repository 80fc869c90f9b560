// A libzip data source for one file's entry, made of the file's pieces as
// the worker pool finishes them: libzip is told the method and writes the
// headers, while the source puts the entry's bytes at the archive's end
// itself, a compressed piece copied once from its buffer and a stored piece
// read from the file straight into its place.
#pragma once

#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <exception>
#include <memory>
#include <string>

#include "entry_compression.h"

namespace app {

// The end of the archive being written. Bytes an entry's source puts there
// are ahead of libzip, which writes them through the source's reads; those
// writes are then only counted.
class ArchiveTail : public BlockSink {
 public:
  virtual void Append(const uint8_t* bytes, std::size_t count) = 0;
  // Bytes put in place that libzip has not written yet.
  virtual std::size_t Ahead() const = 0;
};

struct OpenedFile {
  int fd = -1;
  uint64_t size = 0;  // when it was opened
  time_t mtime = 0;
};

// One piece of a file, once a worker is done with it.
struct FilePiece {
  bool ready = false;
  // Incompressible: the writer reads it into stored blocks itself.
  bool stored = false;
  CompressedPiece compressed;
  MappedBytes deflated;  // the compressed stream, unless stored
};

// Where the archive writer finds the files and their pieces, in order.
class PieceFeed {
 public:
  virtual ~PieceFeed() = default;
  // Blocks until file `index` is open. Null when packing was given up (a
  // file failed, here or elsewhere): the writer then fails too.
  virtual const OpenedFile* WaitOpened(std::size_t index) = 0;
  // Blocks until piece `piece` of file `index` is ready; null when given up.
  virtual const FilePiece* WaitPiece(std::size_t index, std::size_t piece) = 0;
  // The piece is in the archive, or not needed after a file that shrank;
  // its memory may go.
  virtual void Written(std::size_t index, std::size_t piece) = 0;
  // The writer's own reading of a stored piece failed.
  virtual void Fail(std::exception_ptr failure) = 0;
};

// Creates the source of file `index`, stored as `entry_name`; `feed` and
// `tail` must outlive it. Returns null if libzip cannot create the source.
zip_source_t* CreateFileEntrySource(zip_t* archive, PieceFeed& feed, ArchiveTail& tail,
                                    std::size_t index, const std::string& entry_name);

}  // namespace app
