// Pathvane unit records: the identification answer, the EEPROM image and the
// configuration block at flash address 0. Byte offsets are fixed by the unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/base/little_endian.h"

#pragma pack(push, 1)

// Answer to Pathvane command B.
struct D18 {
  uint8_t VerLo;
  uint8_t VerHi;
  uint8_t HardWare;  // bit 6: journal unit
  LeU16 CheckSum;
  LeU32 CheckNum;  // serial number
  LeU16 Year;      // sent most significant byte first; swapped on receipt
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Min;
  uint8_t Sec;
  uint8_t Sec100;
  uint8_t ErrorFlag;
};

// The first 45 bytes of a Pathvane unit's EEPROM. No check bytes.
struct PATHVANEEE_STRUCT {
  LeU32 ID_Num;
  LeU16 Year;  // stored most significant byte first; swapped after loading
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Min;
  uint8_t Sec;
  uint8_t Sec100;
  uint8_t Reserved[4];
  LeU16 MaxPos;
  LeU16 StartLog;  // first trip's flash address in units of 16 bytes
  LeU16 NumLog;    // trips stored
  LeU16 MaxLog;    // capacity in trips
  LeFloat LastLat;
  LeFloat LastLon;
  uint8_t LastYear;  // two-digit year
  uint8_t LastMonth;
  uint8_t LastDay;
  uint8_t LastHour;
  uint8_t LastMinute;
  LeFloat TripLog;
  LeFloat TripDisp;
};

// Pathvane configuration block, 16 bytes at flash address 0.
struct CFG {
  LeU16 MaxPos;
  uint8_t ConfigBits;
  uint8_t DisplayMode;
  uint8_t Brightness;
  uint8_t MemoryType;
  LeU32 CheckNumber;
  uint8_t Hi_Trigger;
  uint8_t Lo_Trigger;
  uint8_t FlashLayoutVersion;
  uint8_t TimeBeforeWarning;
  uint8_t AllowedOverspeed;
  uint8_t LoadedWithVer;
};

#pragma pack(pop)

static_assert(offsetof(D18, VerLo) == 0);
static_assert(offsetof(D18, VerHi) == 1);
static_assert(offsetof(D18, HardWare) == 2);
static_assert(offsetof(D18, CheckSum) == 3);
static_assert(offsetof(D18, CheckNum) == 5);
static_assert(offsetof(D18, Year) == 9);
static_assert(offsetof(D18, Month) == 11);
static_assert(offsetof(D18, Day) == 12);
static_assert(offsetof(D18, Hour) == 13);
static_assert(offsetof(D18, Min) == 14);
static_assert(offsetof(D18, Sec) == 15);
static_assert(offsetof(D18, Sec100) == 16);
static_assert(offsetof(D18, ErrorFlag) == 17);
static_assert(sizeof(D18) == 18);

static_assert(offsetof(PATHVANEEE_STRUCT, ID_Num) == 0);
static_assert(offsetof(PATHVANEEE_STRUCT, Year) == 4);
static_assert(offsetof(PATHVANEEE_STRUCT, Month) == 6);
static_assert(offsetof(PATHVANEEE_STRUCT, Day) == 7);
static_assert(offsetof(PATHVANEEE_STRUCT, Hour) == 8);
static_assert(offsetof(PATHVANEEE_STRUCT, Min) == 9);
static_assert(offsetof(PATHVANEEE_STRUCT, Sec) == 10);
static_assert(offsetof(PATHVANEEE_STRUCT, Sec100) == 11);
static_assert(offsetof(PATHVANEEE_STRUCT, Reserved) == 12);
static_assert(offsetof(PATHVANEEE_STRUCT, MaxPos) == 16);
static_assert(offsetof(PATHVANEEE_STRUCT, StartLog) == 18);
static_assert(offsetof(PATHVANEEE_STRUCT, NumLog) == 20);
static_assert(offsetof(PATHVANEEE_STRUCT, MaxLog) == 22);
static_assert(offsetof(PATHVANEEE_STRUCT, LastLat) == 24);
static_assert(offsetof(PATHVANEEE_STRUCT, LastLon) == 28);
static_assert(offsetof(PATHVANEEE_STRUCT, LastYear) == 32);
static_assert(offsetof(PATHVANEEE_STRUCT, LastMonth) == 33);
static_assert(offsetof(PATHVANEEE_STRUCT, LastDay) == 34);
static_assert(offsetof(PATHVANEEE_STRUCT, LastHour) == 35);
static_assert(offsetof(PATHVANEEE_STRUCT, LastMinute) == 36);
static_assert(offsetof(PATHVANEEE_STRUCT, TripLog) == 37);
static_assert(offsetof(PATHVANEEE_STRUCT, TripDisp) == 41);
static_assert(sizeof(PATHVANEEE_STRUCT) == 45);

static_assert(offsetof(CFG, MaxPos) == 0);
static_assert(offsetof(CFG, ConfigBits) == 2);
static_assert(offsetof(CFG, DisplayMode) == 3);
static_assert(offsetof(CFG, Brightness) == 4);
static_assert(offsetof(CFG, MemoryType) == 5);
static_assert(offsetof(CFG, CheckNumber) == 6);
static_assert(offsetof(CFG, Hi_Trigger) == 10);
static_assert(offsetof(CFG, Lo_Trigger) == 11);
static_assert(offsetof(CFG, FlashLayoutVersion) == 12);
static_assert(offsetof(CFG, TimeBeforeWarning) == 13);
static_assert(offsetof(CFG, AllowedOverspeed) == 14);
static_assert(offsetof(CFG, LoadedWithVer) == 15);
static_assert(sizeof(CFG) == 16);
