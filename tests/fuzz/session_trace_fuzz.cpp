// A session trace as the unit emulator's replay reads it: any text gives either the events or
// one error line that names a line of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "unit_emulator/session_trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace ue = tools::unit_emulator;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<ue::SessionTrace> trace = ue::ParseSessionTrace(text, error);
  if (!trace) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  size_t last_line = 0;
  int64_t last_time = 0;
  for (size_t i = 0; i < trace->events.size(); ++i) {
    const ue::TraceEvent& e = trace->events[i];
    // Numbered from 1 in file order, on lines that exist, in time order.
    if (e.number != i + 1 || e.line <= last_line || e.time_us < last_time) std::abort();
    const bool carries_bytes =
        e.kind == ue::TraceEventKind::kWrite || e.kind == ue::TraceEventKind::kRead;
    if (carries_bytes == e.bytes.empty()) std::abort();
    last_line = e.line;
    last_time = e.time_us;
  }
  return 0;
}
