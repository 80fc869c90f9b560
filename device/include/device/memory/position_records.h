// Position records: speed cameras and personal positions as a Sivrek unit
// (KameraPos), a Pathvane unit (MemPos) and the server's position files
// (FileRecord) store them, the units' float format Pic32, the TimeStamp date
// record and the speed record of the Sivrek speed-data area. Multi-byte
// numbers are little-endian; text is NUL-terminated Windows-1252.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "device/base/little_endian.h"

#pragma pack(push, 1)

// The units' float: an IEEE single's exponent first, then the sign next to
// the mantissa. Zero is four zero bytes.
struct Pic32 {
  uint8_t Exp;  // biased exponent (bits 30-23 of the single)
  uint8_t M0;   // bit 7: sign; bits 6-0: mantissa bits 22-16
  uint8_t M1;   // mantissa bits 15-8
  uint8_t M2;   // mantissa bits 7-0
};

struct TimeStamp {
  LeU16 Year;  // full year
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Min;
  uint8_t Sec;
  uint8_t Sec100;  // low 8 bits of the millisecond count
};

// A speed-camera or personal position in a Sivrek unit.
struct KameraPos {
  LeFloat lat;    // degrees north
  LeFloat lon;    // degrees east
  uint8_t Speed;  // km/h
  uint8_t flags;  // bits 0-3: bearing; bits 4, 5, 6: position flags
};

// A position in a Pathvane unit.
struct MemPos {
  Pic32 lat;
  Pic32 lon;
  uint8_t memflags;  // bits 0-3: bearing; bit 5: personal position; bits 4, 6, 7: flags
  uint8_t memspeed;  // km/h
};

// A record of the server's position files and of the personal position list.
struct FileRecord {
  Pic32 Latitude;
  Pic32 Longitude;
  TimeStamp Modified;
  uint8_t PosClass;
  uint8_t PosSubClass;
  uint8_t Bearing;  // bearing bits in bits 0-3
  uint8_t Dummy1;
  LeU16 SpeedLimit;  // km/h
  char ShortName[20];
  char Description[256];
  char CountryCode[3];  // two lower-case letters or empty
  uint8_t PosSource;
  uint8_t ReliablePos;
  uint8_t Dummy2;
  TimeStamp ValidStart;
  TimeStamp ValidStop;
  uint8_t Flags;  // bit 0: record in use; bits 1-4: position flags
  uint8_t ErrorFlags;
  Pic32 LatChange;
  Pic32 LonChange;
};

// A record of the Sivrek speed-data area. 255 in a code byte means none.
struct SpeedRecord {
  uint8_t SpeedCodes;  // bits 0-3: main speed code; bits 4-7: alternative speed code
  uint8_t Datumkod1;   // record number in the date-code area
  uint8_t Tidkod1;     // record number in the time-code area
  uint8_t Tidkod2;     // record number in the time-code area
  uint8_t Dagar1;      // day selection
  uint8_t Datumkod2;   // record number in the date-code area
  uint8_t Tidkod21;    // record number in the time-code area
  uint8_t Dagar2;      // day selection
};

#pragma pack(pop)

static_assert(offsetof(Pic32, Exp) == 0);
static_assert(offsetof(Pic32, M0) == 1);
static_assert(offsetof(Pic32, M1) == 2);
static_assert(offsetof(Pic32, M2) == 3);
static_assert(sizeof(Pic32) == 4);

static_assert(offsetof(TimeStamp, Year) == 0);
static_assert(offsetof(TimeStamp, Month) == 2);
static_assert(offsetof(TimeStamp, Day) == 3);
static_assert(offsetof(TimeStamp, Hour) == 4);
static_assert(offsetof(TimeStamp, Min) == 5);
static_assert(offsetof(TimeStamp, Sec) == 6);
static_assert(offsetof(TimeStamp, Sec100) == 7);
static_assert(sizeof(TimeStamp) == 8);

static_assert(offsetof(KameraPos, lat) == 0);
static_assert(offsetof(KameraPos, lon) == 4);
static_assert(offsetof(KameraPos, Speed) == 8);
static_assert(offsetof(KameraPos, flags) == 9);
static_assert(sizeof(KameraPos) == 10);

static_assert(offsetof(MemPos, lat) == 0);
static_assert(offsetof(MemPos, lon) == 4);
static_assert(offsetof(MemPos, memflags) == 8);
static_assert(offsetof(MemPos, memspeed) == 9);
static_assert(sizeof(MemPos) == 10);

static_assert(offsetof(FileRecord, Latitude) == 0);
static_assert(offsetof(FileRecord, Longitude) == 4);
static_assert(offsetof(FileRecord, Modified) == 8);
static_assert(offsetof(FileRecord, PosClass) == 16);
static_assert(offsetof(FileRecord, PosSubClass) == 17);
static_assert(offsetof(FileRecord, Bearing) == 18);
static_assert(offsetof(FileRecord, Dummy1) == 19);
static_assert(offsetof(FileRecord, SpeedLimit) == 20);
static_assert(offsetof(FileRecord, ShortName) == 22);
static_assert(offsetof(FileRecord, Description) == 42);
static_assert(offsetof(FileRecord, CountryCode) == 298);
static_assert(offsetof(FileRecord, PosSource) == 301);
static_assert(offsetof(FileRecord, ReliablePos) == 302);
static_assert(offsetof(FileRecord, Dummy2) == 303);
static_assert(offsetof(FileRecord, ValidStart) == 304);
static_assert(offsetof(FileRecord, ValidStop) == 312);
static_assert(offsetof(FileRecord, Flags) == 320);
static_assert(offsetof(FileRecord, ErrorFlags) == 321);
static_assert(offsetof(FileRecord, LatChange) == 322);
static_assert(offsetof(FileRecord, LonChange) == 326);
static_assert(sizeof(FileRecord) == 330);

static_assert(offsetof(SpeedRecord, SpeedCodes) == 0);
static_assert(offsetof(SpeedRecord, Datumkod1) == 1);
static_assert(offsetof(SpeedRecord, Tidkod1) == 2);
static_assert(offsetof(SpeedRecord, Tidkod2) == 3);
static_assert(offsetof(SpeedRecord, Dagar1) == 4);
static_assert(offsetof(SpeedRecord, Datumkod2) == 5);
static_assert(offsetof(SpeedRecord, Tidkod21) == 6);
static_assert(offsetof(SpeedRecord, Dagar2) == 7);
static_assert(sizeof(SpeedRecord) == 8);

// A decoded speed-limit type (the device object's SivrekSpeedType).
struct SpeedTypeStruct {
  uint8_t Hastighet = 0;        // the speed the unit reports
  uint16_t HuvudHastighet = 0;  // main speed, km/h
  std::string Veckodag;         // weekday name
  uint8_t Timme = 0;
  uint8_t Minut = 0;
  uint16_t AlternativHastighet = 0;  // km/h
  uint8_t Datumkod1 = 0;
  uint8_t Tidkod1 = 0;
  uint8_t Tidkod2 = 0;
  uint8_t Dagar1 = 0;
  uint8_t Datumkod2 = 0;
  uint8_t Tidkod21 = 0;
  uint8_t Dagar2 = 0;
};
