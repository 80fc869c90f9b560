/*
 * Builds the starting state of an emulated unit from its kind: the identification record, EEPROM
 * and flash contents, plus program flash, RAM and two rate divisors for the Sivrek kinds.
 * DescribeUnit is the general entry. It hands Sivrek kinds to DescribeSivrek with default options
 * and version 1.9, and fills the others from one PathvaneIdentity so that the record and the
 * EEPROM agree. Memory sizes come from the kind through FlashSize and EepromSize. The functions
 * keep no state between calls, so a description can be changed freely once returned.
 */
#include "unit_emulator/unit_description.h"

#include <cmath>
#include <cstring>

namespace tools::unit_emulator {

namespace {

constexpr uint8_t kCheckSeed = 0xAA;

// Does not check bounds: offset + 1 must lie inside the vector. 1000 (0x03E8) is stored as E8 03.
void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Rounds to the nearest whole divisor, then stores it less one: 12000000 / 115200 is 104.17,
// giving 103, and 6000000 / 9600 is 625, giving 624. The rate must not be zero, and the rounded
// quotient must lie between 1 and 65536 to fit the result.
uint16_t Divisor(double base, double rate) {
  return static_cast<uint16_t>(std::lround(base / rate) - 1);
}

// Sivrek EEPROM: last position, speed type, clock, build kind (offsets of the unit's record).
std::vector<uint8_t> SivrekEeprom(UnitKind kind) {
  std::vector<uint8_t> eeprom(EepromSize(kind), 0);
  PutLe32(eeprom, 0, 0x4265AD61);  // lat 57.419...
  PutLe32(eeprom, 4, 0x413946DC);  // lon 11.579...
  PutLe16(eeprom, 8, 4);           // SpeedType
  const uint8_t clock[] = {24, 5, 17, 12, 30, 0};
  std::memcpy(eeprom.data() + 10, clock, sizeof clock);
  eeprom[32] = 1;     // DisplayMode
  eeprom[35] = 0x40;  // flags
  eeprom[84] = 'c';   // BV_char: release
  eeprom[85] = 0;     // BV_subversion
  // Must stay last: the check bytes cover the values written above, and a later write to a covered
  // byte would leave its check stale.
  SealSivrekEeprom(eeprom);
  return eeprom;
}

std::vector<uint8_t> PathvaneEeprom(const PathvaneIdentity& identity) {
  std::vector<uint8_t> eeprom(128, 0);
  PutLe32(eeprom, 0, identity.serial);                   // ID_Num
  eeprom[4] = static_cast<uint8_t>(identity.year >> 8);  // Year, most significant byte first
  eeprom[5] = static_cast<uint8_t>(identity.year);
  eeprom[6] = identity.month;
  eeprom[7] = identity.day;
  eeprom[8] = identity.hour;
  eeprom[9] = identity.minute;
  PutLe16(eeprom, 22, 1000);                               // MaxLog
  PutLe32(eeprom, 24, 0x4265AD61);                         // LastLat
  PutLe32(eeprom, 28, 0x413946DC);                         // LastLon
  // One byte cannot hold the full year, so only the last two digits go here: 2024 becomes 24.
  eeprom[32] = static_cast<uint8_t>(identity.year % 100);  // LastYear
  eeprom[33] = identity.month;
  eeprom[34] = identity.day;
  eeprom[35] = identity.hour;
  eeprom[36] = identity.minute;
  return eeprom;
}

// kPathvaneCurrent matches neither branch and keeps the defaults of PathvaneIdentity.
PathvaneIdentity DefaultPathvaneIdentity(UnitKind kind) {
  PathvaneIdentity identity;
  if (kind == UnitKind::kPathvaneFtdi9600) {
    identity.version_hi = 1;
    identity.version_lo = 2;
    identity.hardware = 0x01;
  } else if (kind == UnitKind::kPathvaneFtdi4800) {
    identity.version_hi = 0;
    identity.version_lo = 9;
    identity.hardware = 0x00;
  }
  return identity;
}

}  // namespace

bool IsSivrekKind(UnitKind kind) {
  return kind == UnitKind::kSivrek32Mbit || kind == UnitKind::kSivrek64Mbit ||
         kind == UnitKind::kSivrekPic32;
}

bool IsFtdiKind(UnitKind kind) {
  return kind == UnitKind::kPathvaneFtdi9600 || kind == UnitKind::kPathvaneFtdi4800;
}

namespace {
struct KindNameEntry {
  UnitKind kind;
  const char* name;
};
// Serves the lookup in both directions, so a new kind needs just one row here.
constexpr KindNameEntry kKindNames[] = {
    {UnitKind::kSivrek32Mbit, "sivrek-32mbit"},
    {UnitKind::kSivrek64Mbit, "sivrek-64mbit"},
    {UnitKind::kSivrekPic32, "sivrek-pic32"},
    {UnitKind::kPathvaneCurrent, "pathvane"},
    {UnitKind::kPathvaneFtdi9600, "pathvane-ftdi-9600"},
    {UnitKind::kPathvaneFtdi4800, "pathvane-ftdi-4800"},
};
}  // namespace

// A kind without a row gives an empty string, not null, so the result can be printed or compared
// directly.
const char* KindName(UnitKind kind) {
  for (const KindNameEntry& entry : kKindNames) {
    if (entry.kind == kind) return entry.name;
  }
  return "";
}

// The match is exact, including case. On failure kind keeps the value the caller gave it.
bool KindFromName(const std::string& name, UnitKind& kind) {
  for (const KindNameEntry& entry : kKindNames) {
    if (name == entry.name) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

uint32_t FlashPageSize(UnitKind kind) {
  switch (kind) {
    case UnitKind::kSivrek32Mbit:
      return 4224;
    case UnitKind::kSivrek64Mbit:
      return 8448;
    case UnitKind::kSivrekPic32:
      return 4096;
    case UnitKind::kPathvaneCurrent:
      return 264;
    case UnitKind::kPathvaneFtdi9600:
    case UnitKind::kPathvaneFtdi4800:
      return 32;
  }
  return 0;
}

// Page count times page size, so a changed page size carries through: 2048 pages of 264 bytes make
// 540672 for kPathvaneCurrent.
uint32_t FlashSize(UnitKind kind) {
  switch (kind) {
    case UnitKind::kSivrek32Mbit:
    case UnitKind::kSivrek64Mbit:
      return 1024 * FlashPageSize(kind);
    case UnitKind::kSivrekPic32:
      return 4096 * FlashPageSize(kind);
    case UnitKind::kPathvaneCurrent:
      return 2048 * FlashPageSize(kind);
    case UnitKind::kPathvaneFtdi9600:
      return 2048 * FlashPageSize(kind);  // 24FC512
    case UnitKind::kPathvaneFtdi4800:
      return 1024 * FlashPageSize(kind);  // 24FC256
  }
  return 0;
}

size_t EepromSize(UnitKind kind) {
  if (kind == UnitKind::kSivrekPic32) return 512;
  return 128;
}

// XORs the bytes into the seed, so an empty range yields 0xAA and the bytes 01 02 yield 0xA9.
uint8_t CheckValue(const uint8_t* bytes, size_t count) {
  uint8_t value = kCheckSeed;
  for (size_t i = 0; i < count; ++i) value ^= bytes[i];
  return value;
}

void SealSivrekEeprom(std::vector<uint8_t>& eeprom) {
  struct Area {
    size_t first, check;
  };
  constexpr Area kAreas[] = {{0, 31}, {32, 95}, {96, 127}, {128, 159}, {160, 223}, {224, 255}};
  for (const Area& area : kAreas) {
    // The areas are in ascending order, so the first one that does not fit ends the work. A
    // 128-byte EEPROM gets checks at 31, 95 and 127; a 512-byte one gets all six.
    if (area.check >= eeprom.size()) break;
    eeprom[area.check] = CheckValue(eeprom.data() + area.first, area.check - area.first);
  }
}

// The memory type goes into config_lo beside the radio bit, while wifi_ble sets a bit in both
// config bytes. kSivrekPic32 with wifi_ble and gprs gives config_hi 0x60 and config_lo 0x12.
std::vector<uint8_t> SivrekIdentification(UnitKind kind, SivrekOptions options, uint8_t version_hi,
                                          uint8_t version_lo, uint8_t hardware_version) {
  uint8_t config_hi = 0;
  uint8_t config_lo = 0;
  uint8_t software = 0;
  if (options.wifi_ble) {
    config_hi |= 1u << 5;
    config_lo |= 1u << 4;
  }
  if (options.gprs) config_hi |= 1u << 6;
  if (kind == UnitKind::kSivrek64Mbit) config_lo |= 1u << 0;
  if (kind == UnitKind::kSivrekPic32) config_lo |= 1u << 1;
  if (options.cam) software |= 1u << 1;
  if (options.tripbook) software |= 1u << 2;
  if (options.paystation) software |= 1u << 3;
  return {version_hi, version_lo, hardware_version, config_hi, config_lo, software};
}

// The low version byte comes first here, the reverse of SivrekIdentification.
std::vector<uint8_t> PathvaneIdentification(const PathvaneIdentity& id) {
  std::vector<uint8_t> record(18, 0);
  record[0] = id.version_lo;
  record[1] = id.version_hi;
  record[2] = id.hardware;
  PutLe16(record, 3, id.checksum);
  PutLe32(record, 5, id.serial);
  record[9] = static_cast<uint8_t>(id.year >> 8);  // most significant byte first on the wire
  record[10] = static_cast<uint8_t>(id.year);
  record[11] = id.month;
  record[12] = id.day;
  record[13] = id.hour;
  record[14] = id.minute;
  record[15] = id.second;
  record[16] = id.sec100;
  record[17] = id.error_flag;
  return record;
}

UnitDescription DescribeSivrek(UnitKind kind, SivrekOptions options, uint8_t version_hi,
                               uint8_t version_lo) {
  UnitDescription d;
  d.kind = kind;
  d.version_hi = version_hi;
  d.version_lo = version_lo;
  d.identification = SivrekIdentification(kind, options, version_hi, version_lo);
  d.eeprom = SivrekEeprom(kind);
  d.flash.assign(FlashSize(kind), 0xFF);
  d.program_flash_data.assign(256 * 64, 0xFF);
  // The first 256 bytes are zeroed before the serial and version go in, because the fill would
  // erase them. Serial 1000001 is 0x0F4241, stored as 41 42 0F and five zero bytes.
  std::fill_n(d.program_flash_data.begin(), 256, uint8_t{0});
  const uint64_t serial = 1000001;
  for (size_t i = 0; i < 8; ++i) d.program_flash_data[i] = static_cast<uint8_t>(serial >> (8 * i));
  d.program_flash_data[16] = version_hi;
  d.program_flash_data[17] = version_lo;
  d.ram.assign(65536, 0);
  // Only the GPS divisor depends on the kind: 624 for kSivrekPic32, 1249 for the others.
  const double base = kind == UnitKind::kSivrekPic32 ? 6000000.0 : 12000000.0;
  d.gps_divisor = Divisor(base, 9600);
  d.radio_divisor = Divisor(12000000.0, 115200);
  return d;
}

UnitDescription DescribeUnit(UnitKind kind) {
  if (IsSivrekKind(kind)) return DescribeSivrek(kind, SivrekOptions{}, 1, 9);
  const PathvaneIdentity identity = DefaultPathvaneIdentity(kind);
  UnitDescription d;
  d.kind = kind;
  d.version_hi = identity.version_hi;
  d.version_lo = identity.version_lo;
  d.identification = PathvaneIdentification(identity);
  d.eeprom = PathvaneEeprom(identity);
  d.flash.assign(FlashSize(kind), 0xFF);
  if (IsFtdiKind(kind)) {
    // Has to follow the assign above, which sets the whole flash to 0xFF.
    d.flash[5] = kind == UnitKind::kPathvaneFtdi9600 ? 2 : 1;  // MemoryType: 24FC512 / 24FC256
  }
  return d;
}

}  // namespace tools::unit_emulator
