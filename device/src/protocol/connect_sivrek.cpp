// Identifying a Sivrek unit: command a answers the six-byte SIVREK_TYPE record, which gives the
// options and the memory geometry; the EEPROM image gives the build kind and the journal date.
#include <algorithm>
#include <string>

#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"
#include "protocol/connect_steps.h"

namespace {

constexpr int32_t kNoAnswer = -1;
constexpr int32_t kNotSent = -99;
// Command a: six identification bytes, then the status byte.
constexpr uint32_t kIdentificationBytes = 6;
constexpr int32_t kIdentificationAnswer = 7;

// Option bits of SIVREK_TYPE.
constexpr int kWifiBitHi = 5;
constexpr int kGprsBitHi = 6;
constexpr int k64MbitBitLo = 0;
constexpr int kPic32BitLo = 1;
constexpr int kBleBitLo = 4;
constexpr int kCamBit = 1;
constexpr int kTripbookBit = 2;
constexpr int kPayStationBit = 3;

bool NoSivrek(TPathvaneSivrek& d) {
  d.SivrekAttachError = kNoAnswer;
  d.Error = 0;
  // What a half-read answer suggested is not this unit's: the next probe starts clean.
  d.IsCam = false;
  d.IsTripbook = false;
  d.IsPayStation = false;
  d.IsPic32 = false;
  d.IsGPSTalkCapable = false;
  return false;
}

void SetGeometry(TPathvaneSivrek& d) {
  const SIVREK_TYPE& id = d.Sivrek_Type;
  d.pages = 1024;
  d.pagesize = 4224;
  d.eepromsize = 128;
  d.MemoryTypeString = "32Mbit";
  if (id.config_lo.GetBit(k64MbitBitLo)) {
    d.pagesize = 8448;
    d.MemoryTypeString = "64Mbit";
  }
  if (id.config_lo.GetBit(kPic32BitLo)) {
    d.pages = 4096;
    d.pagesize = 4096;
    d.MemoryTypeString = "128Mbit";
    d.eepromsize = 512;
    d.IsPic32 = true;
  }
  d.flashsize = uint32_t{d.pagesize} * d.pages;
}

void SetModel(TPathvaneSivrek& d) {
  const SIVREK_TYPE& id = d.Sivrek_Type;
  d.IsSivrek = true;
  d.IsFirmwareUpdateable = true;
  d.UnitNameString = "Sivrek";
  if (id.config_hi.GetBit(kGprsBitHi)) {
    d.UnitNameString += " GPRS";
    d.IsModel = 5;
    d.IsGPRS = true;
  } else {
    d.IsModel = 4;
  }
  if (id.config_hi.GetBit(kWifiBitHi) && id.config_lo.GetBit(kBleBitLo)) {
    d.UnitNameString += " WiFi BLE";
    d.IsModel = 6;
    d.IsWIFI = true;
    d.IsBLE = true;
  }
}

// "1.9 beta 3", "2.1"; the build kind and number come from the EEPROM image.
void SetVersion(TPathvaneSivrek& d) {
  d.UnitVersionString = std::to_string(d.VerHi) + "." + std::to_string(d.VerLo);
  d.VersionType.clear();
  if (d.VerHi > 1 || (d.VerHi == 1 && d.VerLo != 0)) {
    switch (d.SivrekEE.BV_char) {
      case 'a':
        d.VersionType = "alpha";
        break;
      case 'b':
        d.VersionType = "beta";
        break;
      case 'c':
        d.VersionType = "release";
        break;
      default:
        d.VersionType = "alpha";
        d.SivrekEE.BV_subversion = 0;
        break;
    }
    if (d.SivrekEE.BV_subversion != 0 || d.VersionType != "release") {
      d.UnitVersionString += " " + d.VersionType + " " + std::to_string(d.SivrekEE.BV_subversion);
    }
  }
  const char kind = d.SivrekEE.BV_char;
  const uint8_t build = d.SivrekEE.BV_subversion;
  d.IsFlashChecksum =
      d.VerHi >= 2 || (d.VerHi == 1 && (d.VerLo > 8 || (d.VerLo == 8 && kind > 'a') || build > 5));
  if (d.IsTripbook) d.UnitVersionString += " Tripbook";
  if (d.IsPayStation) d.UnitVersionString += " Betalstation";
  if (d.IsCam) d.UnitVersionString += " Cam";
}

}  // namespace

namespace connect_steps {

bool IdentifySivrek(TPathvaneSivrek& d, bool ignore_old_errors) {
  d.AddSivrekCommand('a');
  if (!d.SendCommand()) {
    d.SivrekAttachError = kNotSent;
    return false;
  }
  // Error flags left from earlier work make the unit answer NAK; the caller may ask to clear
  // them instead of refusing the unit.
  if (!d.ClearRxBuffer(kIdentificationAnswer) ||
      d.ReceiveData(kIdentificationBytes) != kIdentificationBytes ||
      !d.GetSivrekAckNack(true, ignore_old_errors, true, 0)) {
    return NoSivrek(d);
  }
  std::copy_n(d.InBuffer.begin(), kIdentificationBytes, RecordBytes(d.Sivrek_Type).begin());
  ApplySivrekType(d);

  if (!d.LoadSivrekEE(true)) return NoSivrek(d);
  const EEPROM_data& ee = d.SivrekEE;
  if (d.IsTripbook && ee.TripbookCount != 0) {
    SetLatestLogg(d, ee.Year, ee.Month, ee.Day, ee.Hour, ee.Minute, ee.Second);
  }
  ApplySivrekModel(d);
  return true;
}

void ApplySivrekType(TPathvaneSivrek& d) {
  const SIVREK_TYPE& id = d.Sivrek_Type;
  d.IsCam = id.software_config.GetBit(kCamBit);
  d.IsTripbook = id.software_config.GetBit(kTripbookBit);
  d.IsPayStation = id.software_config.GetBit(kPayStationBit);
  SetGeometry(d);
  d.VerLo = id.Ver_Lo;
  d.VerHi = id.Ver_Hi;
  d.IsGPSTalkCapable = d.VerHi != 0 || d.VerLo >= 8;
}

void ApplySivrekModel(TPathvaneSivrek& d) {
  SetModel(d);
  SetVersion(d);
}

}  // namespace connect_steps
