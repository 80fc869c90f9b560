// What an emulated unit is: its kind, identification record, memories and firmware answers.
// Byte layouts follow the units' wire records; nothing here is shared with the host library.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tools::unit_emulator {

enum class UnitKind {
  kSivrek32Mbit,      // 1024 pages of 4224 bytes, 128-byte EEPROM
  kSivrek64Mbit,      // 1024 pages of 8448 bytes, 128-byte EEPROM
  kSivrekPic32,       // the 128 Mbit platform: 4096 pages of 4096 bytes, 512-byte EEPROM
  kPathvaneCurrent,   // Microchip bridge, AT45DB041 flash (2048 pages of 264 bytes)
  kPathvaneFtdi9600,  // older model behind the FTDI bridge, 24FC512, hears at 9600 after power-on
  kPathvaneFtdi4800,  // older model behind the FTDI bridge, 24FC256, hears only at 4800 after
                      // power-on
};

bool IsSivrekKind(UnitKind kind);
bool IsFtdiKind(UnitKind kind);
// Command-line names: "sivrek-32mbit", "sivrek-64mbit", "sivrek-pic32", "pathvane",
// "pathvane-ftdi-9600", "pathvane-ftdi-4800".
const char* KindName(UnitKind kind);
bool KindFromName(const std::string& name, UnitKind& kind);

// Option bits of the Sivrek identification record (answer to command a).
struct SivrekOptions {
  bool cam = true;          // software_config bit 1
  bool tripbook = false;    // software_config bit 2
  bool paystation = false;  // software_config bit 3
  bool gprs = false;        // config_hi bit 6
  bool wifi_ble = false;    // config_hi bit 5 and config_lo bit 4
};

struct UnitDescription {
  UnitKind kind = UnitKind::kSivrek32Mbit;
  uint8_t version_hi = 1;
  uint8_t version_lo = 9;

  // Sivrek: the 6-byte answer to command a. Pathvane: the 18-byte answer to command B, as sent
  // (year most significant byte first).
  std::vector<uint8_t> identification;

  std::vector<uint8_t> eeprom;  // whole EEPROM; its size is the unit's EEPROM size
  std::vector<uint8_t> flash;   // whole flash (or I2C EEPROM of the older Pathvane models)

  // Sivrek only.
  std::vector<uint8_t>
      program_flash_data;      // 256 blocks of 64 bytes; command i answers the first 256
  std::vector<uint8_t> ram;    // working memory read by command o
  uint16_t gps_divisor = 0;    // answer to command k
  uint16_t radio_divisor = 0;  // answer to command q
  std::map<uint16_t, std::array<uint8_t, 12>> speed_limits;  // answers to command n
  uint8_t stale_flags = 0;  // error flags already raised at power-on (NAK until "*c")

  // Pathvane only: status byte answered to command A.
  uint8_t probe_status = 0x00;

  // Pass-through (after Sivrek b or Pathvane D) normally ends when the host shows 300 baud, or
  // when it sends the identify command (a pseudo-terminal hides the short 300-baud step of a
  // port being opened). Strict: only the 300-baud step ends it.
  bool strict_pass_through = false;

  // Command h (restart) or an injected restart: the unit is away this long, then comes back on
  // the same path. Zero: it restarts in place.
  std::chrono::milliseconds restart_absence{0};
};

// A complete unit of `kind` with plausible contents: erased flash (0xFF), a valid EEPROM image
// with its check bytes, firmware `version_hi`.`version_lo`, and for the older Pathvane models the
// memory type byte in the configuration record at flash address 0.
UnitDescription DescribeUnit(UnitKind kind);
// The same with the Sivrek identification built from options and version.
UnitDescription DescribeSivrek(UnitKind kind, SivrekOptions options, uint8_t version_hi,
                               uint8_t version_lo);

// Identification records built from their fields.
std::vector<uint8_t> SivrekIdentification(UnitKind kind, SivrekOptions options, uint8_t version_hi,
                                          uint8_t version_lo, uint8_t hardware_version = 1);
struct PathvaneIdentity {
  uint8_t version_hi = 2;
  uint8_t version_lo = 9;
  uint8_t hardware = 0x41;  // bit 6: journal unit
  uint16_t checksum = 0;
  uint32_t serial = 12345;
  uint16_t year = 2024;
  uint8_t month = 5, day = 17, hour = 12, minute = 30, second = 0, sec100 = 0;
  uint8_t error_flag = 0;
};
std::vector<uint8_t> PathvaneIdentification(const PathvaneIdentity& identity);

// Sizes per kind.
uint32_t FlashSize(UnitKind kind);
uint32_t FlashPageSize(UnitKind kind);
size_t EepromSize(UnitKind kind);

// 0xAA XORed with every byte: the units' check value for EEPROM areas and flash chunks.
uint8_t CheckValue(const uint8_t* bytes, size_t count);
// Writes the check bytes of the Sivrek EEPROM areas (offsets 31, 95, 127, 159, 223, 255, as far
// as `eeprom` reaches).
void SealSivrekEeprom(std::vector<uint8_t>& eeprom);

}  // namespace tools::unit_emulator
