// Files the tests hand to tripbook-unit, in a folder of their own that goes with the test.
#pragma once

#include "hex_digits.h"
#include "scratch_folder.h"

namespace cli_test {

using TestFolder = test_support::ScratchFolder;
using test_support::HexDigits;

}  // namespace cli_test
