// Identifying a Pathvane unit. The current model sits behind the Microchip bridge and keeps its
// data in an AT45DB041 flash chip. The two older models sit behind the FTDI bridge, keep their
// data in an I2C EEPROM, listen at 9600 baud (or, some units, only at 4800) after power-on and
// are moved to 250000 baud for the session with command C.
#include <algorithm>
#include <array>
#include <string>

#include "device/base/record_bytes.h"
#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "protocol/connect_steps.h"

namespace {

constexpr int32_t kNotFound = -1;
// The unit vanished while it was being identified (the port closed itself).
constexpr int32_t kVanished = -2;
constexpr int32_t kShortIdentification = -3;
constexpr int32_t kNoIdentificationAtSessionSpeed = -4;
constexpr int32_t kIdentificationChanged = -5;
constexpr int32_t kSessionSpeedRefused = -6;

constexpr int32_t kIdentificationBytes = 18;
constexpr uint8_t kProbeIgnoredBit = 0x04;  // set by the current model; not a failure

// The older models' probe: attempts 0-10 at 9600 baud, the rest at 4800.
constexpr int kProbeAttempts = 20;
constexpr int kLastAttemptAt9600 = 10;
constexpr uint32_t kSlowBaud = 4800;
// Bytes that keep arriving before a probe are drained, but not for ever: a bridge that never
// stops sending is not a unit that answers.
constexpr int kMostDrainRounds = 10;
constexpr uint8_t kSessionSpeedValue = 1;  // 250000 baud
constexpr uint32_t kSessionBaud = 250000;

// The I2C EEPROM of the older models: 32-byte pages; its type is byte 5 of the configuration
// record at address 0.
constexpr uint32_t kConfigReadBytes = 1024;
constexpr size_t kMemoryTypeOffset = 5;
constexpr uint16_t kI2cPageSize = 32;

bool Fail(TPathvaneSivrek& d, int32_t attach_error) {
  d.PathvaneAttachError = attach_error;
  d.Disconnect();
  d.Error = -4;
  // A failed connection always says why, also when the failing step left no text of its own.
  if (d.ErrorString.empty()) d.ErrorString = "Inget svar från enhet";
  return false;
}

bool ProbeCurrentModel(TPathvaneSivrek& d) {
  d.AddPathvaneCommand('A');
  return d.SendPathvaneCommand() && d.GetPathvaneAnswer(1) == 1 &&
         (d.InBuffer[0] & ~kProbeIgnoredBit) == 0;
}

bool ProbeOlderModel(TPathvaneSivrek& d) {
  TNorcom& port = *Norcom();
  bool found = false;
  d.WaitMs(100);
  d.SetTimeouts(0, 1, 100, 2, 1000);
  d.WaitMs(100);
  for (int attempt = 0; attempt < kProbeAttempts && !d.Cancelled && port.PortOpen; ++attempt) {
    for (int round = 0; round < kMostDrainRounds && port.RxQue() > 0; ++round) {
      port.ClearBuffers();
      d.WaitMs(100);
    }
    d.AddPathvaneCommand('A');
    if (d.SendPathvaneCommand() && d.GetPathvaneAnswer(1) == 1 && d.InBuffer[0] == 0) {
      found = true;
      // Answers garbled by the wrong speed on earlier attempts are not this unit's failure.
      d.Error = 0;
      d.WaitMs(100);
      break;
    }
    if (attempt == kLastAttemptAt9600) {
      d.init_bps = kSlowBaud;
      port.Baudrate(kSlowBaud);
      d.WaitMs(100);
    }
  }
  port.ClearBuffers();
  d.SetTimeouts(0, 2, 1000, 2, 1000);
  d.WaitMs(100);
  return found;
}

void Ban(TPathvaneSivrek& d) {
  const std::string& path = Norcom()->Portname;
  if (std::find(d.BannedList.begin(), d.BannedList.end(), path) == d.BannedList.end()) {
    d.BannedList.push_back(path);
  }
}

// Command B: the 18-byte D18 record into InBuffer, the year turned least significant first.
bool ReadIdentification(TPathvaneSivrek& d) {
  d.AddPathvaneCommand('B');
  if (!d.SendPathvaneCommand() || d.GetPathvaneAnswer(kIdentificationBytes) != kIdentificationBytes)
    return false;
  std::swap(d.InBuffer[9], d.InBuffer[10]);
  return true;
}

// Moves an older model to its session speed, checks that it is still the same unit and reads
// the type of its I2C EEPROM. False after a failure (the attach code is set).
bool SetUpOlderModel(TPathvaneSivrek& d) {
  TNorcom& port = *Norcom();
  d.AddPathvaneCommand('C');
  d.AddPathvaneByte(kSessionSpeedValue);
  d.SendPathvaneCommand();
  d.WaitMs(100);
  if (!port.Baudrate(kSessionBaud)) return Fail(d, kSessionSpeedRefused);
  port.ClearBuffers();
  if (!ReadIdentification(d)) return Fail(d, kNoIdentificationAtSessionSpeed);
  const D18& id = d.Pathvane_Type;
  if (d.InBuffer[0] != id.VerLo || d.InBuffer[1] != id.VerHi || d.InBuffer[2] != id.HardWare) {
    return Fail(d, kIdentificationChanged);
  }
  d.IsPathvane = true;
  // The result is not examined: an unreadable record leaves the type unknown.
  std::array<uint8_t, kConfigReadBytes> config{};
  d.ReadFlash(0, kConfigReadBytes, config.data());
  connect_steps::SetOlderPathvaneMemory(d, config[kMemoryTypeOffset]);
  return true;
}

std::string TwoHexDigits(uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

// "2.9T (Modell 3) 0x41".
void SetVersion(TPathvaneSivrek& d) {
  d.UnitNameString = "Pathvane";
  d.UnitVersionString = std::to_string(d.VerHi) + "." + std::to_string(d.VerLo);
  if (d.IsTripbook) d.UnitVersionString += "T";
  if (d.IsModel >= 1 && d.IsModel <= 3) {
    d.UnitVersionString += " (Modell " + std::to_string(d.IsModel) + ")";
  }
  d.UnitVersionString += " 0x" + TwoHexDigits(d.Pathvane_Type.HardWare);
}

// Firmware after 2.4 keeps settings and the journal summary in a 128-byte EEPROM.
void LoadEeprom(TPathvaneSivrek& d) {
  if (!connect_steps::SetPathvaneEepromSize(d)) return;
  // A failed load does not stop the connection.
  if (!d.LoadPathvaneEE()) return;
  const PATHVANEEE_STRUCT& ee = d.PathvaneEE;
  if (d.IsTripbook && ee.NumLog != 0) {
    connect_steps::SetLatestLogg(d, ee.LastYear, ee.LastMonth, ee.LastDay, ee.LastHour,
                                 ee.LastMinute, 0);
  }
}

}  // namespace

namespace connect_steps {

bool IdentifyPathvane(TPathvaneSivrek& d, bool look_for_old_pathvane) {
  TNorcom& port = *Norcom();
  const bool ftdi = port.ftdi;
  d.Error = 0;
  bool found = false;
  if (!ftdi) {
    found = ProbeCurrentModel(d);
  } else {
    if (look_for_old_pathvane) found = ProbeOlderModel(d);
    // A cancelled probe says nothing about the port.
    if (!found && !d.Cancelled) Ban(d);
  }
  if (!found) return Fail(d, kNotFound);

  if (!ReadIdentification(d)) return Fail(d, kShortIdentification);
  std::copy_n(d.InBuffer.begin(), kIdentificationBytes, RecordBytes(d.Pathvane_Type).begin());
  ApplyPathvaneType(d);

  if (!ftdi) {
    SetCurrentPathvaneMemory(d);
  } else if (!SetUpOlderModel(d)) {
    return false;
  }
  ApplyPathvaneGeometry(d);
  LoadEeprom(d);
  // Reads whose results are not examined cannot tell a unit that has gone; the port can.
  if (!port.PortOpen) {
    d.IsPathvane = false;
    return Fail(d, kVanished);
  }
  SetVersion(d);
  d.IsPathvane = true;
  return true;
}

void ApplyPathvaneType(TPathvaneSivrek& d) {
  const D18& id = d.Pathvane_Type;
  d.IsTripbook = (id.HardWare & 0x40) != 0;
  d.IsCam = true;
  d.VerLo = id.VerLo;
  d.VerHi = id.VerHi;
  d.flashsize = 0;
  d.MaxCam = 0;
}

void SetCurrentPathvaneMemory(TPathvaneSivrek& d) {
  d.pagesize = 264;
  d.pages = 2048;
  d.MemoryTypeString = "AT45DB041";
  d.flashsize = 540672;
  d.IsModel = 3;
}

void SetOlderPathvaneMemory(TPathvaneSivrek& d, uint8_t memory_type) {
  d.pagesize = kI2cPageSize;
  switch (memory_type) {
    case 1:
      d.pages = 1024;
      d.MemoryTypeString = "24FC256";
      break;
    case 2:
      d.pages = 2048;
      d.MemoryTypeString = "24FC512";
      break;
    default:
      d.pagesize = 0;
      d.pages = 0;
      d.MemoryTypeString = "Unknown";
      break;
  }
  d.flashsize = uint32_t{d.pagesize} * d.pages;
  if (d.VerHi == 0) d.IsModel = 1;
  if (d.VerHi == 1) d.IsModel = 2;
}

void ApplyPathvaneGeometry(TPathvaneSivrek& d) {
  if (d.flashsize != 0) d.MaxCam = static_cast<int32_t>((d.flashsize - 16) / 10);
  if (d.VerHi > 2 || (d.VerHi == 2 && d.VerLo > 8)) d.IsGPSTalkCapable = true;
  d.eepromsize = 0;
}

bool SetPathvaneEepromSize(TPathvaneSivrek& d) {
  if (!(d.VerHi > 2 || (d.VerHi == 2 && d.VerLo > 4))) return false;
  d.IsFirmwareUpdateable = true;
  d.eepromsize = 128;
  return true;
}

void ApplyPathvaneVersion(TPathvaneSivrek& d) {
  SetVersion(d);
}

}  // namespace connect_steps
