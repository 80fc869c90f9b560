/*
 * Finds the home directory, tests for directories, lists names and removes files through POSIX
 * calls. Failures come back as an empty result or false, not as exceptions.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

std::string AccountHomeDirectory() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024, '\0');
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // The account entry's strings are written into `buffer`, so ERANGE means it is too small. It
    // doubles until it reaches 1 MiB; after that the error ends in an empty result.
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return {};
    return found->pw_dir;
  }
}

}  // namespace

std::string HomeDirectory() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset and falls back to the account database.
  if (home != nullptr && home[0] != '\0') return home;
  return AccountHomeDirectory();
}

bool DirectoryExists(const std::string& path) {
  // stat follows symbolic links, so a link to a directory counts as one.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> ListDirectory(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (const dirent* entry = readdir(stream)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // With no flags set, "*" also matches names that start with a dot. Names come back without
    // `dir`, in the order readdir gives them.
    if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) names.push_back(name);
  }
  closedir(stream);
  return names;
}

bool RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0;
}

}  // namespace platform
