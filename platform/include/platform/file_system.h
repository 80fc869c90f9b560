// The few file-system operations the window and the packing need, on POSIX
// calls: the user's home directory, a directory test, a pattern listing and
// deletion of one file.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The HOME environment variable; when it is unset or empty, the home
// directory of the current account from the user database. Empty when
// neither gives one.
std::string HomeDirectory();

// True when `path` names a directory (symbolic links followed).
bool DirectoryExists(const std::string& path);

// Names (without folder) of the entries of `dir` that match the shell
// pattern `pattern` case-sensitively; entries of every kind, in the order the
// directory listing returns them, "." and ".." never. Empty when the
// directory cannot be read; a read error ends the listing early.
std::vector<std::string> ListDirectory(const std::string& dir, const std::string& pattern);

// Deletes one directory entry that is not a directory (a link itself, never
// its target). Returns false when it could not be deleted.
bool RemoveFile(const std::string& path);

}  // namespace platform
