// A host's session trace (docs/session-trace.md): the file with its header, handed to the
// device library's serial port, its end, and the line that describes the identified unit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/link/session_trace_file.h"
#include "device/pathvane_sivrek.h"

namespace host {

// Creates `path` with the header (`program`, the date, `arguments` as one command line) and
// makes it the serial port's trace sink. Throws a Failure with a FileProblem (kCannotWrite) when
// it cannot be written. The caller keeps it until the device object is released, or ends it
// first with EndSessionTrace.
std::unique_ptr<SessionTraceFile> StartSessionTrace(const std::string& path,
                                                    const std::string& program,
                                                    const std::vector<std::string>& arguments);
// Takes the trace at `path` off the serial port (when there still is one) and closes it; throws a
// Failure with a FileProblem (kCannotWrite) when a line, the flush or the close failed: the trace
// then ends with the last line that could be written. Nothing without a trace.
void EndSessionTrace(std::unique_ptr<SessionTraceFile> trace, const std::string& path);
// What the trace's "unit" note says about a connected unit: family, model, name, version,
// memory sizes and the bridge.
std::string TraceUnitDescription(const TPathvaneSivrek& device);

}  // namespace host
