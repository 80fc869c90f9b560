// The zip archive of one packing of the data folder, with its file counter
// and the caption and pending-event handling before each file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "in_memory_zip.h"
#include "packing/data_folder_packing.h"

namespace app {

class DataFolderArchive {
 public:
  explicit DataFolderArchive(CaptionHook set_caption);

  // Adds every "*.bin" entry of `dir` (a folder path ending in "/") under
  // `prefix` + its name, in listing order. A missing folder adds nothing.
  void AddBinFiles(const std::string& dir, const std::string& prefix);
  // Adds the file `dir` + `name` under the entry name `prefix` + `name`.
  void AddFile(const std::string& dir, const std::string& name, const std::string& prefix);

  int32_t FileCount() const { return file_count_; }
  // Writes the archive; see InMemoryZip::Close.
  std::vector<uint8_t> Close() { return zip_.Close(); }

 private:
  CaptionHook set_caption_;
  InMemoryZip zip_;
  int32_t file_count_ = 0;
};

}  // namespace app
