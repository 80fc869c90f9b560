#include "session_trace.h"

#include <utility>

#include "errors.h"
#include "session.h"

namespace cli {

std::unique_ptr<SessionTraceFile> StartSessionTrace(const GlobalOptions& options) {
  if (options.trace_file.empty()) return nullptr;
  try {
    return host::StartSessionTrace(options.trace_file, "tripbook-unit " TBF_VERSION,
                                   options.arguments);
  } catch (const CommandFailure& e) {
    throw CommandFailure(std::string("--trace: ") + e.what());
  }
}

void EndSessionTrace(std::unique_ptr<SessionTraceFile> trace, const GlobalOptions& options) {
  try {
    host::EndSessionTrace(std::move(trace), options.trace_file);
  } catch (const CommandFailure& e) {
    throw CommandFailure(std::string("--trace: ") + e.what());
  }
}

}  // namespace cli
