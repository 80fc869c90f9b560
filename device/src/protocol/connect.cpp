// Finding the unit on the USB serial port and deciding which family and model it is.
#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "platform/datetime.h"
#include "protocol/connect_steps.h"

namespace {

constexpr uint32_t kOpeningBaud = 300;
constexpr uint32_t kCommandBaud = 9600;
constexpr int32_t kSpeedRefused = -7;

void ResetIdentification(TPathvaneSivrek& d) {
  d.IsConnected = false;
  d.IsSivrek = false;
  d.IsPathvane = false;
  d.IsTripbook = false;
  d.IsGPSTalkCapable = false;
  d.IsPayStation = false;
  d.IsCam = false;
  d.IsGPRS = false;
  d.IsWIFI = false;
  d.IsPic32 = false;
  d.IsBLE = false;
  d.IsFirmwareUpdateable = false;
  d.IsFlashChecksum = false;
  d.GPSUARTErrors = 0;
  d.FlashReadChunks = 0;
  d.IsModel = 0;
  d.Error = 0;
  d.LatestLogg = TPathvaneSivrek::NoJournalEntry();
  d.Date7168Bug = false;
  d.init_bps = kOpeningBaud;
}

}  // namespace

TDateTime TPathvaneSivrek::NoJournalEntry() {
  // "No journal entry" as the units' host programs have always stored it.
  return platform::EncodeDate(1971, 8, 17);
}

bool TPathvaneSivrek::Connect(bool LookForSivrek, bool LookForPathvane, bool LookForOldPathvane,
                              bool IgnoreOldErrors) {
  SivrekAttachError = 0;
  PathvaneAttachError = 0;
  GeneralAttachError = 0;
  if (IsConnected) return true;
  ResetIdentification(*this);

  TNorcom& port = *Norcom();
  if (!port.OpenPort(kOpeningBaud)) {
    Error = -1;
    GeneralAttachError = port.AttachError;
    return false;
  }
  Portname = port.Portname;
  IsConnected = true;
  init_bps = kCommandBaud;
  if (!port.Baudrate(kCommandBaud)) {
    Error = -4;
    Disconnect();
    GeneralAttachError = kSpeedRefused;
    return false;
  }

  // The FTDI bridge carries only the older Pathvane models.
  if (LookForSivrek && !port.ftdi && connect_steps::IdentifySivrek(*this, IgnoreOldErrors)) {
    return true;
  }
  if (!LookForPathvane) {
    Disconnect();
    Error = -4;
    return false;
  }
  return connect_steps::IdentifyPathvane(*this, LookForOldPathvane);
}
