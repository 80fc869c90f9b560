// Reading the user's values: the host library's parsers, under the names the commands use.
#pragma once

#include "host/parsing.h"

namespace cli {

using host::Hex;
using host::ParseDecimal;
using host::ParseHexBytes;
using host::ParseUnsigned;
using host::ReadFileBytes;
using host::WriteFileBytes;

}  // namespace cli
