// Sivrek unit records: the identification answer, the error-flag byte, the
// EEPROM image and the program-flash data block. Byte offsets are fixed by the
// unit's firmware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "device/base/flag_byte.h"
#include "device/base/little_endian.h"
#include "device/base/record_bytes.h"

// Option bytes of SIVREK_TYPE.
struct CONFIG_HI_TYPE : FlagByte {};        // bit 5: WiFi (with config_lo bit 4); bit 6: GPRS
// Bit 4 is paired with a bit of the other option byte, so code that tests or changes the radio
// options has to look at config_hi as well as config_lo.
struct CONFIG_LO_TYPE : FlagByte {};        // bit 0: 64 Mbit flash; bit 1: 128 Mbit platform;
                                            // bit 4: BLE radio (with config_hi bit 5)
struct SOFTWARE_CONFIG_TYPE : FlagByte {};  // bit 1: camera; bit 2: journal; bit 3: pay stations

// Flag bytes of EEPROM_data.
struct FLAGS0_TYPE : FlagByte {};
// Bits 6-7 form one number here, so changing either bit alone also changes what GetTwoBitField
// returns: Data 0xC5 gives 3, and clearing bit 6 makes it 2.
struct FLAGS_TYPE : FlagByte {
  // Bits 6-7 as a number 0-3.
  uint8_t GetTwoBitField() const { return static_cast<uint8_t>(Data >> 6); }
  // Replaces bits 6-7 and keeps bits 0-5. With Data 0xC5, value 1 gives 0x05 | 0x40 = 0x45. Only
  // the low two bits of the value count, so 6 is stored as 2 and no error is reported.
  void SetTwoBitField(uint8_t value) {
    Data = static_cast<uint8_t>((Data & 0x3FU) | ((value & 3U) << 6));
  }
};
// These bytes add nothing to FlagByte, but each has its own type, so a reference to one of them
// cannot be bound to another by mistake.
struct FLAGS2_TYPE : FlagByte {};
struct FLAGS3_TYPE : FlagByte {};
struct FLAGS4_TYPE : FlagByte {};
struct FLAGS5_TYPE : FlagByte {};
struct FLAGS6_TYPE : FlagByte {};
struct FLAGS7_TYPE : FlagByte {};
struct FLAGS8_TYPE : FlagByte {};
struct SPEEDDISTANCE_TYPE : FlagByte {};

// The error-flag byte a Sivrek unit reports after a NAK.
struct SivrekErrorFlagsType {
  uint8_t flags;

  // n is a bit number from 0 (lowest) to 7. With flags 0x14, n = 2 gives 0x05 & 1, which is true.
  // From 8 to 31 the result is false; a negative n or one of 32 and above is an undefined shift.
  bool GetBit(int n) const { return ((flags >> n) & 1U) != 0; }
  // Changes bit n only and leaves the other seven as they were. Clearing bit 2 of 0x14 gives 0x10;
  // setting bit 0 gives 0x15.
  void SetBit(int n, bool value) {
    // For n from 8 to 31 the cast cuts the mask to 0, so the call changes nothing.
    const auto mask = static_cast<uint8_t>(1U << n);
    flags = static_cast<uint8_t>(value ? (flags | mask) : (flags & ~mask));
  }
};
static_assert(sizeof(SivrekErrorFlagsType) == 1);

#pragma pack(push, 1)

// Answer to Sivrek command a.
struct SIVREK_TYPE {
  // The high version byte comes first here, whereas D18 starts with the low one, so code shared by
  // both unit kinds must go by field name and not by position.
  uint8_t Ver_Hi;
  uint8_t Ver_Lo;
  uint8_t HW_Ver;
  // The high option byte precedes the low one, so reading the two as one little-endian word would
  // exchange them.
  CONFIG_HI_TYPE config_hi;
  CONFIG_LO_TYPE config_lo;
  SOFTWARE_CONFIG_TYPE software_config;
};

// Sivrek EEPROM image. Six areas, each ending in a check byte: 0-31, 32-95,
// 96-127, 128-159, 160-223, 224-255. Units with 128 bytes of EEPROM have
// only the first 128; the rest of their image is zero.
struct EEPROM_data {
  LeFloat lat;
  LeFloat lon;
  LeU16 SpeedType;
  uint8_t Year;  // two-digit year
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
  LeFloat Trip;
  LeFloat LogTrip;
  LeU16 retardations;
  LeU16 TripbookCount;
  FLAGS0_TYPE flags0;
  // Starts at odd offset 29. The packing and the little-endian field types keep the layout free of
  // padding; a plain aligned 16-bit field would move everything behind it.
  LeU16 UploadedLogs;
  // CheckByte over the 31 bytes before it. A change to any of them needs a new value here:
  // changing Day from 5 to 6 flips the check byte by 5 ^ 6 = 3. Over an intact area with its check
  // byte included, all 32 bytes, CheckByte gives 0.
  uint8_t checksum;  // check byte of 0-30
  uint8_t DisplayMode;
  uint8_t X_YellowLimit;
  uint8_t X_RedLimit;
  FLAGS_TYPE flags;
  uint8_t MaxSpeed;
  uint8_t Look_A_Head;
  // Ten entries, index 0 to 9; entry i lies at offset 38 + 2 * i, so the last one fills bytes
  // 56-57.
  LeU16 SpeedLimits[10];
  FLAGS2_TYPE flags2;
  uint8_t CamSeconds;
  uint8_t OverSpeed;
  FLAGS3_TYPE flags3;
  FLAGS4_TYPE flags4;
  uint8_t NewIsaSpeedDisplayDelay;
  uint8_t IsaOverSpeedToggleDelay;
  uint8_t ShowNormalToggleDelay;
  uint8_t YellowBeepDelay;
  uint8_t RedBeepDelay;
  uint8_t SpeedCamSound;
  uint8_t SpeedCamSpeedSound;
  uint8_t NewSpeedLower;
  uint8_t NewSpeedFaster;
  uint8_t YellowSound;
  uint8_t RedSound;
  uint8_t AddTunnel;
  uint8_t AddStart;
  uint8_t LogStopTime;
  SPEEDDISTANCE_TYPE SpeedDistanceUnit;
  FLAGS5_TYPE flags5;
  uint8_t BL_VerLo;
  // Mask with 0x3F before using the major number: 0x83 is major 3 with 2 in the top bits.
  uint8_t BL_VerHi;  // low six bits: major; bits 6-7: low bits of the installing host's code
  uint8_t DB_Year;
  uint8_t DB_Month;
  uint8_t DB_Day;
  char BV_char;  // 'a' alpha, 'b' beta, 'c' release
  uint8_t BV_subversion;
  uint8_t Marginal;
  uint8_t AutoLogSetting;
  LeU16 MinLogMoving;
  uint8_t TriggerVolt;
  uint8_t SecondsTriggerTripbook;
  FLAGS6_TYPE flags6;
  FLAGS7_TYPE flags7;
  FLAGS8_TYPE flags8;
  // This area is 63 bytes long plus its check byte, twice the size of the first, so the count
  // passed to CheckByte differs from area to area.
  uint8_t checksum2;  // check byte of 32-94
  LeFloat green_trip_50;
  LeFloat over_trip_50;
  LeFloat timer_50;
  LeFloat green_trip;
  LeFloat over_trip;
  LeFloat timer;
  LeU16 PersonalCamPos;
  uint8_t reserved3[5];  // not interpreted; kept as read
  // The reserved bytes before it are part of the sum, so they must keep their values for the check
  // to hold. This is the last byte that units with 128 bytes of EEPROM have.
  uint8_t checksum3;     // check byte of 96-126
  uint8_t reserved4[31];
  // In the image of a unit with 128 bytes this is 0, while CheckByte over 31 zero bytes gives
  // 0xAA. The check therefore does not hold for the three upper areas of such an image.
  uint8_t checksum4;  // check byte of 128-158
  uint8_t gps_baud;
  uint8_t wifi_baud;
  uint8_t reserved5[61];
  // Covers both baud bytes as well as reserved5, 63 bytes in all.
  uint8_t checksum5;  // check byte of 160-222
  uint8_t reserved6[31];
  uint8_t checksum6;  // check byte of 224-254

  // The image as 256 plain bytes.
  std::span<uint8_t, 256> _byte() { return RecordBytes(*this); }
  // Chosen for a const image, and read-only. Either span owns nothing, so the image must outlive
  // it. Writing through the mutable one changes the fields directly and leaves the check bytes as
  // they were.
  std::span<const uint8_t, 256> _byte() const { return RecordBytes(*this); }
};

// Sivrek program-flash data block (held in Sivrek300). Only `h` is
// interpreted; the other bytes are moved unchanged.
struct BL {
  LeU64 h;  // serial number
  LeU16 Year;
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
  uint8_t Sec100;
  uint8_t VerHi;
  uint8_t VerLo;
  uint8_t VerHW;
  uint8_t HW0;
  uint8_t HW1;
  uint8_t Software;
  // Fills the block up to 256 bytes: 22 bytes of named fields plus 234. A field added before it
  // has to be taken off this length.
  uint8_t _reserved[234];
};

#pragma pack(pop)

// These checks stop the build when a field is moved, added or resized, which would otherwise make
// the code read the wrong bytes of the unit's answer.
static_assert(offsetof(SIVREK_TYPE, Ver_Hi) == 0);
static_assert(offsetof(SIVREK_TYPE, Ver_Lo) == 1);
static_assert(offsetof(SIVREK_TYPE, HW_Ver) == 2);
static_assert(offsetof(SIVREK_TYPE, config_hi) == 3);
static_assert(offsetof(SIVREK_TYPE, config_lo) == 4);
static_assert(offsetof(SIVREK_TYPE, software_config) == 5);
static_assert(sizeof(SIVREK_TYPE) == 6);

static_assert(offsetof(EEPROM_data, lat) == 0);
static_assert(offsetof(EEPROM_data, lon) == 4);
static_assert(offsetof(EEPROM_data, SpeedType) == 8);
static_assert(offsetof(EEPROM_data, Year) == 10);
static_assert(offsetof(EEPROM_data, Month) == 11);
static_assert(offsetof(EEPROM_data, Day) == 12);
static_assert(offsetof(EEPROM_data, Hour) == 13);
static_assert(offsetof(EEPROM_data, Minute) == 14);
static_assert(offsetof(EEPROM_data, Second) == 15);
static_assert(offsetof(EEPROM_data, Trip) == 16);
static_assert(offsetof(EEPROM_data, LogTrip) == 20);
static_assert(offsetof(EEPROM_data, retardations) == 24);
static_assert(offsetof(EEPROM_data, TripbookCount) == 26);
static_assert(offsetof(EEPROM_data, flags0) == 28);
static_assert(offsetof(EEPROM_data, UploadedLogs) == 29);
// The check bytes must sit at 31, 95, 127, 159, 223 and 255, the last byte of each area.
static_assert(offsetof(EEPROM_data, checksum) == 31);
static_assert(offsetof(EEPROM_data, DisplayMode) == 32);
static_assert(offsetof(EEPROM_data, X_YellowLimit) == 33);
static_assert(offsetof(EEPROM_data, X_RedLimit) == 34);
static_assert(offsetof(EEPROM_data, flags) == 35);
static_assert(offsetof(EEPROM_data, MaxSpeed) == 36);
static_assert(offsetof(EEPROM_data, Look_A_Head) == 37);
static_assert(offsetof(EEPROM_data, SpeedLimits) == 38);
static_assert(sizeof(EEPROM_data::SpeedLimits) == 20);
static_assert(offsetof(EEPROM_data, flags2) == 58);
static_assert(offsetof(EEPROM_data, CamSeconds) == 59);
static_assert(offsetof(EEPROM_data, OverSpeed) == 60);
static_assert(offsetof(EEPROM_data, flags3) == 61);
static_assert(offsetof(EEPROM_data, flags4) == 62);
static_assert(offsetof(EEPROM_data, NewIsaSpeedDisplayDelay) == 63);
static_assert(offsetof(EEPROM_data, IsaOverSpeedToggleDelay) == 64);
static_assert(offsetof(EEPROM_data, ShowNormalToggleDelay) == 65);
static_assert(offsetof(EEPROM_data, YellowBeepDelay) == 66);
static_assert(offsetof(EEPROM_data, RedBeepDelay) == 67);
static_assert(offsetof(EEPROM_data, SpeedCamSound) == 68);
static_assert(offsetof(EEPROM_data, SpeedCamSpeedSound) == 69);
static_assert(offsetof(EEPROM_data, NewSpeedLower) == 70);
static_assert(offsetof(EEPROM_data, NewSpeedFaster) == 71);
static_assert(offsetof(EEPROM_data, YellowSound) == 72);
static_assert(offsetof(EEPROM_data, RedSound) == 73);
static_assert(offsetof(EEPROM_data, AddTunnel) == 74);
static_assert(offsetof(EEPROM_data, AddStart) == 75);
static_assert(offsetof(EEPROM_data, LogStopTime) == 76);
static_assert(offsetof(EEPROM_data, SpeedDistanceUnit) == 77);
static_assert(offsetof(EEPROM_data, flags5) == 78);
static_assert(offsetof(EEPROM_data, BL_VerLo) == 79);
static_assert(offsetof(EEPROM_data, BL_VerHi) == 80);
static_assert(offsetof(EEPROM_data, DB_Year) == 81);
static_assert(offsetof(EEPROM_data, DB_Month) == 82);
static_assert(offsetof(EEPROM_data, DB_Day) == 83);
static_assert(offsetof(EEPROM_data, BV_char) == 84);
static_assert(offsetof(EEPROM_data, BV_subversion) == 85);
static_assert(offsetof(EEPROM_data, Marginal) == 86);
static_assert(offsetof(EEPROM_data, AutoLogSetting) == 87);
static_assert(offsetof(EEPROM_data, MinLogMoving) == 88);
static_assert(offsetof(EEPROM_data, TriggerVolt) == 90);
static_assert(offsetof(EEPROM_data, SecondsTriggerTripbook) == 91);
static_assert(offsetof(EEPROM_data, flags6) == 92);
static_assert(offsetof(EEPROM_data, flags7) == 93);
static_assert(offsetof(EEPROM_data, flags8) == 94);
static_assert(offsetof(EEPROM_data, checksum2) == 95);
static_assert(offsetof(EEPROM_data, green_trip_50) == 96);
static_assert(offsetof(EEPROM_data, over_trip_50) == 100);
static_assert(offsetof(EEPROM_data, timer_50) == 104);
static_assert(offsetof(EEPROM_data, green_trip) == 108);
static_assert(offsetof(EEPROM_data, over_trip) == 112);
static_assert(offsetof(EEPROM_data, timer) == 116);
static_assert(offsetof(EEPROM_data, PersonalCamPos) == 120);
static_assert(offsetof(EEPROM_data, reserved3) == 122);
static_assert(offsetof(EEPROM_data, checksum3) == 127);
static_assert(offsetof(EEPROM_data, reserved4) == 128);
static_assert(offsetof(EEPROM_data, checksum4) == 159);
static_assert(offsetof(EEPROM_data, gps_baud) == 160);
static_assert(offsetof(EEPROM_data, wifi_baud) == 161);
static_assert(offsetof(EEPROM_data, reserved5) == 162);
static_assert(offsetof(EEPROM_data, checksum5) == 223);
static_assert(offsetof(EEPROM_data, reserved6) == 224);
static_assert(offsetof(EEPROM_data, checksum6) == 255);
// The fixed extent of the spans from _byte relies on this size too.
static_assert(sizeof(EEPROM_data) == 256);

static_assert(offsetof(BL, h) == 0);
static_assert(offsetof(BL, Year) == 8);
static_assert(offsetof(BL, Month) == 10);
static_assert(offsetof(BL, Day) == 11);
static_assert(offsetof(BL, Hour) == 12);
static_assert(offsetof(BL, Minute) == 13);
static_assert(offsetof(BL, Second) == 14);
static_assert(offsetof(BL, Sec100) == 15);
static_assert(offsetof(BL, VerHi) == 16);
static_assert(offsetof(BL, VerLo) == 17);
static_assert(offsetof(BL, VerHW) == 18);
static_assert(offsetof(BL, HW0) == 19);
static_assert(offsetof(BL, HW1) == 20);
static_assert(offsetof(BL, Software) == 21);
static_assert(offsetof(BL, _reserved) == 22);
// Holds the block at its full size, which the offset checks alone do not, as they fix only where
// _reserved starts.
static_assert(sizeof(BL) == 256);
