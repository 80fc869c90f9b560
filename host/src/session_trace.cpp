/*
 * Attaches a trace file to the port for one session, detaches it again and describes the unit in
 * one line of text. The port gets a bare pointer while the caller owns the trace, so the caller
 * must keep it alive until EndSessionTrace has detached it. Failures to create or close the file
 * are thrown with its path.
 */
#include "host/session_trace.h"

#include "device/link/norcom.h"
#include "host/errors.h"

namespace host {

std::unique_ptr<SessionTraceFile> StartSessionTrace(const std::string& path,
                                                    const std::string& program,
                                                    const std::vector<std::string>& arguments) {
  int error = 0;
  std::unique_ptr<SessionTraceFile> trace =
      SessionTraceFile::Create(path, program, TraceCommandLine(arguments), error);
  if (!trace) throw Failure(WriteProblem(path, error));
  Norcom()->SetTrace(trace.get());
  return trace;
}

void EndSessionTrace(std::unique_ptr<SessionTraceFile> trace, const std::string& path) {
  // No trace was started, so there is nothing to detach or close.
  if (!trace) return;
  // The port goes with the device object; once it is gone, nothing reports to the trace.
  if (TNorcom* port = Norcom(); port != nullptr) port->SetTrace(nullptr);
  // The trace is closed after the port has let go of it, and is destroyed on return even when this
  // throws.
  if (const int error = trace->Close(); error != 0) throw Failure(WriteProblem(path, error));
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
