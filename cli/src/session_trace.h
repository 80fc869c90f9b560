// --trace: the session with the unit recorded to a file (docs/session-trace.md).
#pragma once

#include <memory>

#include "host/session_trace.h"

namespace cli {

struct GlobalOptions;

// The --trace file with its header, handed to the serial port; nothing without --trace.
// Throws CommandFailure when the file cannot be written.
std::unique_ptr<SessionTraceFile> StartSessionTrace(const GlobalOptions& options);
// Takes the trace off the port and closes it; throws CommandFailure when it is not whole.
void EndSessionTrace(std::unique_ptr<SessionTraceFile> trace, const GlobalOptions& options);

}  // namespace cli
