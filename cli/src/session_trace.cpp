#include "session_trace.h"

#include "device/link/norcom.h"
#include "errors.h"
#include "session.h"

namespace cli {

std::unique_ptr<SessionTraceFile> StartSessionTrace(const GlobalOptions& options) {
  if (options.trace_file.empty()) return nullptr;
  std::string error;
  std::unique_ptr<SessionTraceFile> trace = SessionTraceFile::Create(
      options.trace_file, "tripbook-unit " TBF_VERSION, TraceCommandLine(options.arguments), error);
  if (!trace) throw CommandFailure("--trace: " + error);
  Norcom()->SetTrace(trace.get());
  return trace;
}

std::string TraceUnitDescription(const TPathvaneSivrek& d) {
  std::string text = FamilyName(d).empty() ? "unknown" : FamilyName(d);
  text += " model " + std::to_string(d.IsModel);
  if (!d.UnitNameString.empty()) text += ", " + d.UnitNameString;
  if (!d.UnitVersionString.empty()) text += ", version " + d.UnitVersionString;
  text += ", flash " + std::to_string(d.flashsize) + " bytes, EEPROM " +
          std::to_string(d.eepromsize) + " bytes";
  if (Norcom()->ftdi) text += ", FTDI bridge";
  return text;
}

}  // namespace cli
