// Watching for a unit on the USB bus and opening a named port without the protocol.
#include <algorithm>
#include <string>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::IsAttached(bool SamePort) {
  TNorcom& port = *Norcom();
  const bool found = port.FindPortName();
  const std::string& path = port.Portname;
  if (!LastPortname.empty() && SamePort && path != LastPortname) return false;
  AttachedPort = path;
  if (!found) {
    // The bus is empty: whatever did not answer before has been unplugged.
    BannedList.clear();
    return false;
  }
  if (IsConnected && port.PortOpen && !port.StillAtOpenedPath()) {
    // Another device on the same path (a unit replugged quickly, a re-pointed link): the one
    // connected was unplugged, and the new one is seen at the next look.
    port.DeviceGone();
    Portname.clear();
    IsConnected = false;
    return false;
  }
  return std::find(BannedList.begin(), BannedList.end(), path) == BannedList.end();
}

bool TPathvaneSivrek::DirectConnect(const std::string& comport, int32_t baudrate) {
  Portname = comport;
  return Norcom()->DirectOpen(comport, static_cast<uint32_t>(baudrate));
}

bool TPathvaneSivrek::DirectDisconnect() {
  Portname.clear();
  return Norcom()->ClosePort();
}

bool TPathvaneSivrek::DeviceDriverOk() {
  return Norcom()->DeviceDriverOk();
}
