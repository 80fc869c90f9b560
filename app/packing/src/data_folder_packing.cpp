#include "packing/data_folder_packing.h"

#include <malloc.h>
#include <sys/stat.h>

#include <exception>

#include "data_folder_archive.h"

namespace app {
namespace {

constexpr char kCategoryFile[] = "category.dat";
constexpr char kBackupFolder[] = "backup/";

std::string WithTrailingDelimiter(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + '/';
}

// Anything but a folder, symbolic links followed.
bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

PackingResult Pack(const std::string& home_path, const CaptionHook& set_caption) {
  const std::string folder = WithTrailingDelimiter(home_path);
  PackingResult result;
  try {
    DataFolderArchive archive(set_caption);
    archive.AddBinFiles(folder, "");
    if (FileExists(folder + kCategoryFile)) archive.AddFile(folder, kCategoryFile, "");
    archive.AddBinFiles(folder + kBackupFolder, kBackupFolder);
    std::vector<uint8_t> bytes = archive.Close();
    if (archive.FileCount() > 0) {
      result.outcome = PackingOutcome::kPacked;
      result.file_count = archive.FileCount();
      result.archive = std::make_unique<platform::MemoryStream>(std::move(bytes));
      return result;
    }
  } catch (const std::exception& error) {
    result.outcome = PackingOutcome::kFailed;
    result.error_message = error.what();
    set_caption(kPackingFailedCaptionStart + result.error_message + kPackingFailedCaptionEnd);
    return result;
  }
  result.outcome = PackingOutcome::kNoDataFiles;
  set_caption(kNoDataFilesCaption);
  return result;
}

}  // namespace

PackingResult PackDataFolder(const std::string& home_path, const CaptionHook& set_caption) {
  PackingResult result = Pack(home_path, set_caption);
  // The workers freed their compressors (653 KiB each) and pieces into their
  // threads' heaps, where the upload that follows cannot use them: they go
  // back to the system, so that the whole send holds little beyond the
  // archive.
  malloc_trim(0);
  return result;
}

}  // namespace app
