// A Sivrek journal unit with something in its memories, as a host meets one in use: for trials
// by hand (tripbook-unit-sample-images writes its images for --flash and --eeprom) and for
// pictures of a host's window.
#pragma once

#include <cstdint>
#include <vector>

#include "unit_emulator/unit_description.h"

namespace tools::unit_emulator {

// Area types of the flash index (the first byte of an entry).
inline constexpr uint8_t kCameraArea = 0;
inline constexpr uint8_t kJournalArea = 1;
inline constexpr uint8_t kStolenArea = 4;

// Appends an entry to the flash index at address 0: byte 1 counts the entries, each 10 bytes
// from byte 2 (type, first and last address, records; little-endian 24-bit numbers).
void AddFlashArea(std::vector<uint8_t>& flash, uint8_t type, uint32_t first, uint32_t last,
                  uint32_t records);
// A 10-byte camera record at `at`: latitude and longitude (little-endian floats), speed code and
// flag bits. Personal positions have the same layout.
void PutCamera(std::vector<uint8_t>& flash, uint32_t at, float lat, float lon, uint8_t speed,
               uint8_t flags);

// A Sivrek unit of `kind` with the journal and camera options: 40 speed cameras along the west
// coast with three personal positions after them, and a journal of three trips in May 2026, the
// last one split at a button point and still in progress. Its journal points have the kind's
// layout: 22 bytes on the 128 Mbit platform, 19 with a point code on the others.
UnitDescription SampleJournalUnit(UnitKind kind);

// The flash of `unit` up to its last byte that is not erased: loaded at address 0 (the rest
// erased) it gives the same memory.
std::vector<uint8_t> UsedFlash(const UnitDescription& unit);

}  // namespace tools::unit_emulator
