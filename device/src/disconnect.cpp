// Ending the connection to a unit.
//
// PROVISIONAL: this is only the part that needs no command protocol (the
// bookkeeping and closing the port). The family-specific end of command mode
// (Sivrek: command b; Pathvane: the FTDI speed restore, command D and the
// waits) belongs with the connection code and replaces this file.
#include "device/norcom.h"
#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::Disconnect() {
  if (!IsConnected) return true;
  LastPortname = (IsSivrek || IsPathvane) ? Portname : std::string();
  Portname.clear();
  IsConnected = false;
  TNorcom* port = Norcom();
  return port != nullptr && port->ClosePort();
}
