// Texts of the flash map and the flash content check, and the number forms
// they use. Numbers never go through the process locale.
#pragma once

#include <cstdint>
#include <string>

namespace flash_texts {

// Error code of every flash index and flash content fault.
inline constexpr int32_t kFlashError = -8;

// Flash index.
inline constexpr const char* kInvalidContent = "Ogiltigt innehåll i flashminnet";
inline constexpr const char* kOutsideFlash = "Datan ligger utanför flashminnets storlek";
inline constexpr const char* kBadStartStop =
    "Ogiltigt start/slut eller antal records i flashminnet";
inline constexpr const char* kOverlap = "Korrupt flashindex, dataområde överlappar varandra";
inline constexpr const char* kOverAddressed =
    "Korrupt flashindex, mer minne än vad som är tillgängligt är adresserat";
inline constexpr const char* kFreeMemory = "Antal byte ledigt minne i flash: ";

// Flash content, Sivrek areas.
inline constexpr const char* kSpeedCode1 = "Fel på hastighetsdatan, kod 1";
inline constexpr const char* kSpeedCode2 = "Fel på hastighetsdatan, kod 2";
inline constexpr const char* kCamAllocation = "Felaktig minnesallokering för fartkameror";
inline constexpr const char* kCamCoordinates = "Ogiltiga fartkamera koordinater funna";
inline constexpr const char* kPayStationCoordinates = "Ogiltiga betalstationskoordinater funna";
inline constexpr const char* kPayStationDistance =
    "Ogiltigt avstånd mellan avkänningspunkterna på en betalstation funnet";
inline constexpr const char* kInhibitCoordinates = "Ogiltiga inhibitkoordinater funna";
inline constexpr const char* kAllowCoordinates = "Ogiltiga allowkoordinater funna";
inline constexpr const char* kIsaIndexSize = "Ogiltig storlek på ISA index";
inline constexpr const char* kIsaIndexOffset = "Offsetfel i ISA index";
inline constexpr const char* kIsaIndexTooHigh = "Felsorterat ISA index, lat för stor ";
inline constexpr const char* kIsaIndexTooLow = "Felsorterat ISA index, lat för liten ";

// Flash content, Pathvane image.
inline constexpr const char* kInvalidDatabase = "Ogiltig databas";
inline constexpr const char* kEmptyDatabase = "Databasen är tom";
inline constexpr const char* kBadCoordinate = "Ogiltig koordinat funnen i databasen";

// "Skadad ISA-data, kod <code>. Index: <point> adress: 0x<address>".
std::string IsaPointFault(int code, uint32_t point, uint32_t address);

// Decimal digits, with a minus sign when negative.
std::string Decimal(int64_t value);
// At least six upper-case hexadecimal digits, zero-padded: 0x1F -> "00001F".
std::string HexAddress(uint32_t value);

}  // namespace flash_texts
