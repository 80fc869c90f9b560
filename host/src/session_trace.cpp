#include "host/session_trace.h"

#include "device/link/norcom.h"

namespace host {

std::unique_ptr<SessionTraceFile> StartSessionTrace(const std::string& path,
                                                    const std::string& program,
                                                    const std::vector<std::string>& arguments,
                                                    std::string& error) {
  std::unique_ptr<SessionTraceFile> trace =
      SessionTraceFile::Create(path, program, TraceCommandLine(arguments), error);
  if (trace) Norcom()->SetTrace(trace.get());
  return trace;
}

std::string TraceUnitDescription(const TPathvaneSivrek& d) {
  std::string text = d.IsSivrek ? "Sivrek" : d.IsPathvane ? "Pathvane" : "unknown";
  text += " model " + std::to_string(d.IsModel);
  if (!d.UnitNameString.empty()) text += ", " + d.UnitNameString;
  if (!d.UnitVersionString.empty()) text += ", version " + d.UnitVersionString;
  text += ", flash " + std::to_string(d.flashsize) + " bytes, EEPROM " +
          std::to_string(d.eepromsize) + " bytes";
  if (Norcom()->ftdi) text += ", FTDI bridge";
  return text;
}

}  // namespace host
