// The two ways a command ends early: the user asked for something the program cannot take
// (exit status 2), or the operation failed (exit status 1). Each carries one line of text.
#pragma once

#include "host/errors.h"

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// updates: something newer than the unit holds is offered.
inline constexpr int kExitNewer = 10;

using UsageError = host::UsageError;
using CommandFailure = host::Failure;

}  // namespace cli
