// Packing of the journal program's data files into one zip archive held in
// memory, as the send button does before an upload. Called on the main
// thread: before each file it shows the file's name through the caption hook
// and lets the main thread handle its pending window events
// (platform::Ui()). The files are compressed on the worker pool, several at
// a time, and written into the archive on a thread of its own; meanwhile the
// main thread keeps handling window events, so the window keeps answering.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/memory_stream.h"

namespace app {

inline constexpr char kCompressingFileCaption[] = "Komprimerar fil: ";
inline constexpr char kNoDataFilesCaption[] = "Inga datafiler hittades i datamappen";
inline constexpr char kPackingFailedCaptionStart[] = "FEL: Kunde inte packa datamappen (";
inline constexpr char kPackingFailedCaptionEnd[] = ")";

// Sets the send button's caption.
using CaptionHook = std::function<void(const std::string& caption)>;

enum class PackingOutcome {
  kPacked,       // at least one file is in the archive
  kNoDataFiles,  // nothing to send
  kFailed,       // a file or folder could not be read, or the archive could not be written
};

struct PackingResult {
  PackingOutcome outcome = PackingOutcome::kNoDataFiles;
  // The finished archive, positioned at its first byte; set only when packed.
  std::unique_ptr<platform::MemoryStream> archive;
  // Files in the archive; 0 unless packed.
  int32_t file_count = 0;
  // The error's message when packing failed.
  std::string error_message;
};

// Packs, in this entry order, every "*.bin" entry directly in `home_path`,
// its "category.dat" if present, and every "*.bin" entry of its "backup"
// subfolder (as "backup/<name>"), each compressed with Deflate. Names match
// case-sensitively and are taken in directory-listing order.
//
// Captions shown through `set_caption`: "Komprimerar fil: <name>" before each
// file; when nothing was found, "Inga datafiler hittades i datamappen"; on
// failure, "FEL: Kunde inte packa datamappen (<message>)". Nothing is kept of
// a failed packing. The button's enabled state and the uploading flag are
// the caller's.
PackingResult PackDataFolder(const std::string& home_path, const CaptionHook& set_caption);

}  // namespace app
