// Texts of the database installation and listing. Numbers never go through the process locale.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace database_texts {

inline constexpr const char* kNoRoomForReserved =
    "Ingen plats för extra reserverat utrymme för egna positioner (";
inline constexpr const char* kNoRoomForPersonal =
    "Ingen plats för befintliga egna positioner och extra reserverat utrymme för egna "
    "positioner (";
inline constexpr const char* kTooLarge = "Databasen ryms inte i minnet, databasens storlek: ";
inline constexpr const char* kAvailable = " tillgängligt: ";
inline constexpr const char* kDamaged = "Databasen är skadad, internt fel, fel: ";
inline constexpr const char* kDated = "Databasen är daterad: ";
inline constexpr const char* kProgramming = "Programmerar...";
inline constexpr const char* kNotDownloaded = "Databasen är inte nedladdad";
inline constexpr const char* kNoIndexEntryForJournal =
    "Databasens flashindex har ingen plats kvar för enhetens körjournal";
inline constexpr const char* kBadStringIndex = "Bad StringIndex";
inline constexpr const char* kSpeedCameras = "Fartkameror";

// "Databasen ryms inte i minnet, databasens storlek: <top> tillgängligt: <flashsize>".
std::string TooLarge(uint64_t top, uint32_t flashsize);
// Short date and long time in the Swedish form, "2026-12-13 14:05:09"; the time is left out at
// midnight.
std::string DateTimeText(TDateTime value);

}  // namespace database_texts
