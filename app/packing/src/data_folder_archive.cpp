#include "data_folder_archive.h"

#include "directory_listing.h"
#include "platform/ui_services.h"

namespace app {

DataFolderArchive::DataFolderArchive(CaptionHook set_caption)
    : set_caption_(std::move(set_caption)) {}

void DataFolderArchive::AddBinFiles(const std::string& dir, const std::string& prefix) {
  for (const std::string& name : ListMatchingEntries(dir, "*.bin")) AddFile(dir, name, prefix);
}

void DataFolderArchive::AddFile(const std::string& dir, const std::string& name,
                                const std::string& prefix) {
  // The file is compressed while the archive is closed, so that is when its
  // name is shown and the window gets to handle what happened meanwhile.
  zip_.AddFile(dir + name, prefix + name, [this, name] {
    set_caption_(kCompressingFileCaption + name);
    platform::Ui().ProcessPendingEvents();
  });
  ++file_count_;
}

}  // namespace app
