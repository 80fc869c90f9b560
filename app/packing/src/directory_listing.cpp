/*
 * Collects the bare names in one folder that fit a pattern, unsorted.
 */
#include "directory_listing.h"

#include <dirent.h>
#include <fnmatch.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "packing_error.h"

namespace app {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::vector<std::string> ListMatchingEntries(const std::string& folder,
                                             const std::string& pattern) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) {
    // An absent folder is a normal case, such as a data folder without "backup", and must not fail
    // the packing.
    if (errno == ENOENT || errno == ENOTDIR) return names;
    throw SystemPackingError("Cannot list folder", folder, errno);
  }
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw SystemPackingError("Cannot list folder", folder, errno);
      return names;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // Without flags a leading dot is nothing special, so ".bin" matches "*.bin".
    if (fnmatch(pattern.c_str(), entry->d_name, 0) == 0) names.emplace_back(entry->d_name);
  }
}

}  // namespace app
