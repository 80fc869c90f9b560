#include "session_trace.h"

#include "errors.h"
#include "session.h"

namespace cli {

std::unique_ptr<SessionTraceFile> StartSessionTrace(const GlobalOptions& options) {
  if (options.trace_file.empty()) return nullptr;
  std::string error;
  std::unique_ptr<SessionTraceFile> trace = host::StartSessionTrace(
      options.trace_file, "tripbook-unit " TBF_VERSION, options.arguments, error);
  if (!trace) throw CommandFailure("--trace: " + error);
  return trace;
}

}  // namespace cli
