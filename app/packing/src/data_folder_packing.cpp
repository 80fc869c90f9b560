/*
 * Chooses which files of the data folder are packed and turns the result into an outcome and a
 * caption. Files are first registered in entry order and only read by Close; an exception from
 * either stage ends as kFailed with its message.
 */
#include "packing/data_folder_packing.h"

#include <sys/stat.h>

#include <exception>

#include "data_folder_archive.h"

namespace app {
namespace {

constexpr char kCategoryFile[] = "category.dat";
constexpr char kBackupFolder[] = "backup/";

// Later paths are built by plain concatenation, so "/a" must become "/a/"; an empty path becomes
// "/".
std::string WithTrailingDelimiter(const std::string& path) {
  return !path.empty() && path.back() == '/' ? path : path + '/';
}

// Anything but a folder, symbolic links followed.
bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

PackingResult PackDataFolder(const std::string& home_path, const CaptionHook& set_caption) {
  const std::string folder = WithTrailingDelimiter(home_path);
  PackingResult result;
  try {
    DataFolderArchive archive(set_caption);
    archive.AddBinFiles(folder, "");
    if (FileExists(folder + kCategoryFile)) archive.AddFile(folder, kCategoryFile, "");
    archive.AddBinFiles(folder + kBackupFolder, kBackupFolder);
    std::vector<uint8_t> bytes = archive.Close();
    // Close returns no bytes when nothing was added, so the file count decides between a packed
    // archive and the caption for an empty folder.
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

}  // namespace app
