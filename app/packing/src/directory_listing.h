// Names in one folder that match a file-name pattern.
#pragma once

#include <string>
#include <vector>

namespace app {

// Names of the entries of every kind in `folder` that match `pattern`
// case-sensitively (fnmatch rules), in the order the listing returns them.
// A folder that does not exist, or is not a folder, has no entries; any other
// failure to list it throws PackingError.
std::vector<std::string> ListMatchingEntries(const std::string& folder, const std::string& pattern);

}  // namespace app
