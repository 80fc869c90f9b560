// Driving-journal records as the units store them (LogBook, TripbookData,
// LOGPOS, with POSITION and DATETIME) and the checked trip record
// (TripbookDataStruct) built from them. Floats are little-endian IEEE singles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/base/little_endian.h"
#include "platform/datetime.h"

#pragma pack(push, 1)

// A time stamp as the unit stores it, in UTC.
struct DATETIME {
  uint8_t Year;  // below 80: 2000 + value, otherwise 1900 + value
  uint8_t Month;
  uint8_t Day;
  uint8_t Hour;
  uint8_t Minute;
  uint8_t Second;
};

struct POSITION {
  LeFloat lat;  // degrees, north positive
  LeFloat lon;  // degrees, east positive
};

// One journal point of a Sivrek unit; also the common form of all Sivrek
// journal points.
struct LogBook {
  POSITION Pos;
  DATETIME Time;
  LeFloat Distance;    // journal trip meter, metres
  uint8_t Rec;         // 0 start, 1 end, 2 passage point, 3 button point
  uint8_t Reason;      // 5: backup end point
  uint8_t Driver;      // driver number
  uint8_t TravelType;  // travel type chosen by the driver
};

// The older Sivrek journal point.
struct TripbookData {
  LeFloat lat;
  LeFloat lon;
  LeFloat trip;  // trip meter, metres
  uint8_t year;  // as DATETIME::Year
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t point_logg_type;  // high nibble: travel type; low nibble: point code
};

// One whole trip of a Pathvane unit. Times carry no seconds.
struct LOGPOS {
  LeFloat StartLat;
  LeFloat StartLon;
  uint8_t StartYear;  // as DATETIME::Year
  uint8_t StartMonth;
  uint8_t StartDay;
  uint8_t StartHour;
  uint8_t StartMinute;
  LeFloat StopLat;
  LeFloat StopLon;
  uint8_t StopYear;
  uint8_t StopMonth;
  uint8_t StopDay;
  uint8_t StopHour;
  uint8_t StopMinute;
  LeFloat Distance;  // metres
};

#pragma pack(pop)

static_assert(offsetof(DATETIME, Year) == 0);
static_assert(offsetof(DATETIME, Month) == 1);
static_assert(offsetof(DATETIME, Day) == 2);
static_assert(offsetof(DATETIME, Hour) == 3);
static_assert(offsetof(DATETIME, Minute) == 4);
static_assert(offsetof(DATETIME, Second) == 5);
static_assert(sizeof(DATETIME) == 6);

static_assert(offsetof(POSITION, lat) == 0);
static_assert(offsetof(POSITION, lon) == 4);
static_assert(sizeof(POSITION) == 8);

static_assert(offsetof(LogBook, Pos) == 0);
static_assert(offsetof(LogBook, Time) == 8);
static_assert(offsetof(LogBook, Distance) == 14);
static_assert(offsetof(LogBook, Rec) == 18);
static_assert(offsetof(LogBook, Reason) == 19);
static_assert(offsetof(LogBook, Driver) == 20);
static_assert(offsetof(LogBook, TravelType) == 21);
static_assert(sizeof(LogBook) == 22);

static_assert(offsetof(TripbookData, lat) == 0);
static_assert(offsetof(TripbookData, lon) == 4);
static_assert(offsetof(TripbookData, trip) == 8);
static_assert(offsetof(TripbookData, year) == 12);
static_assert(offsetof(TripbookData, month) == 13);
static_assert(offsetof(TripbookData, day) == 14);
static_assert(offsetof(TripbookData, hour) == 15);
static_assert(offsetof(TripbookData, minute) == 16);
static_assert(offsetof(TripbookData, second) == 17);
static_assert(offsetof(TripbookData, point_logg_type) == 18);
static_assert(sizeof(TripbookData) == 19);

static_assert(offsetof(LOGPOS, StartLat) == 0);
static_assert(offsetof(LOGPOS, StartLon) == 4);
static_assert(offsetof(LOGPOS, StartYear) == 8);
static_assert(offsetof(LOGPOS, StartMonth) == 9);
static_assert(offsetof(LOGPOS, StartDay) == 10);
static_assert(offsetof(LOGPOS, StartHour) == 11);
static_assert(offsetof(LOGPOS, StartMinute) == 12);
static_assert(offsetof(LOGPOS, StopLat) == 13);
static_assert(offsetof(LOGPOS, StopLon) == 17);
static_assert(offsetof(LOGPOS, StopYear) == 21);
static_assert(offsetof(LOGPOS, StopMonth) == 22);
static_assert(offsetof(LOGPOS, StopDay) == 23);
static_assert(offsetof(LOGPOS, StopHour) == 24);
static_assert(offsetof(LOGPOS, StopMinute) == 25);
static_assert(offsetof(LOGPOS, Distance) == 26);
static_assert(sizeof(LOGPOS) == 30);

// One checked trip or leg (an element of the device object's LogData).
struct TripbookDataStruct {
  float StartLat = 0;
  float StartLon = 0;
  TDateTime StartTid = 0;  // local
  float SlutLat = 0;
  float SlutLon = 0;
  TDateTime SlutTid = 0;    // local
  float Distance = 0;       // metres
  uint8_t TravelType = 0;   // 255 for a leg begun at a passage point
  bool KnappPunkt = false;  // the leg was begun at a button point
  uint32_t UserID = 0;      // driver number
  // The moments the unit recorded (UTC). A local time in the hour that repeats when summer time
  // ends names two moments; exports in UTC take these.
  TDateTime StartUtc = 0;
  TDateTime SlutUtc = 0;
};
