// The project installed with `cmake --install` from this build tree into a temporary prefix,
// once per test program, and the programs of that tree run as a user would run them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace install_test {

// The prefix; every user may read it and run its programs. Removed when the program ends.
const std::filesystem::path& InstalledPrefix();

}  // namespace install_test
