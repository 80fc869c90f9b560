// --trace: the session with the unit recorded to a file (docs/session-trace.md).
#pragma once

#include <memory>
#include <string>

#include "device/link/session_trace_file.h"
#include "device/pathvane_sivrek.h"

namespace cli {

struct GlobalOptions;

// The --trace file with its header, handed to the serial port; nothing without --trace.
// Throws CommandFailure when the file cannot be written.
std::unique_ptr<SessionTraceFile> StartSessionTrace(const GlobalOptions& options);
// What the trace's "unit" line says about an identified unit.
std::string TraceUnitDescription(const TPathvaneSivrek& device);

}  // namespace cli
