// Ending the connection to a unit: each family leaves command mode in its own way before the
// port closes.
#include <string>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"

namespace {

// Values of Pathvane command C: the older models' speed after power-on.
constexpr uint8_t k9600Value = 51;
constexpr uint8_t k4800Value = 103;
constexpr int32_t kIdentificationBytes = 18;

// Puts an older Pathvane unit back to the speed it listened at when it was found and checks
// that it still answers as the same unit.
bool RestoreOlderModelSpeed(TPathvaneSivrek& d, TNorcom& port) {
  d.AddPathvaneCommand('C');
  if (d.init_bps == 9600) d.AddPathvaneByte(k9600Value);
  if (d.init_bps == 4800) d.AddPathvaneByte(k4800Value);
  d.SendPathvaneCommand();
  d.WaitMs(200);
  port.Baudrate(d.init_bps);
  d.WaitMs(200);
  port.ClearBuffers();
  d.AddPathvaneCommand('B');
  if (!d.SendPathvaneCommand() || d.GetPathvaneAnswer(kIdentificationBytes) != kIdentificationBytes)
    return false;
  const D18& id = d.Pathvane_Type;
  return d.InBuffer[0] == id.VerLo && d.InBuffer[1] == id.VerHi && d.InBuffer[2] == id.HardWare;
}

}  // namespace

bool TPathvaneSivrek::Disconnect() {
  if (!IsConnected) return true;
  TNorcom& port = *Norcom();
  if (IsSivrek) {
    AddSivrekCommand('b');
    SendCommand();
    WaitMs(100);
  }
  if (IsPathvane) {
    WaitMs(100);
    if (port.ftdi && !RestoreOlderModelSpeed(*this, port)) {
      Portname.clear();
      port.ClosePort();
      IsConnected = false;
      return false;
    }
    AddPathvaneCommand('D');
    if (!SendPathvaneCommand()) {
      // The port is closed: keep Portname empty like every closed port.
      Portname.clear();
      IsConnected = false;
      port.ClosePort();
      return false;
    }
    WaitMs(500);
  }
  LastPortname = (IsSivrek || IsPathvane) ? Portname : std::string();
  Portname.clear();
  IsConnected = false;
  if (!port.ClosePort()) return false;
  if (IsPathvane) WaitMs(250);
  return true;
}
