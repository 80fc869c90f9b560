// A unit that is not connected, described by its identification record (--sivrek-type,
// --pathvane-id, --memory), and its flash and EEPROM images (--flash, --eeprom), loaded for
// the device operations that read images instead of the unit (Source 1).
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "host/option_help.h"

namespace host {

struct OfflineUnitOptions {
  std::string sivrek_type;  // a Sivrek unit: SIVREK_TYPE as 12 hex digits
  std::string pathvane_id;  // a Pathvane unit: D18 as received, 36 hex digits
  std::string memory;       // older Pathvane: 24FC256 or 24FC512
  std::string flash_file;   // flash image
  std::string eeprom_file;  // EEPROM image
};

// The five options, in a group of their own.
void AddOfflineOptions(CLI::App& app, OfflineUnitOptions& options,
                       const OptionHelp& help = EnglishOptionHelp());

// Whether the options describe a unit (--sivrek-type or --pathvane-id).
bool DescribesUnit(const OfflineUnitOptions& options);

// Gives `device` the identity, geometry and options of the described unit, as Connect would for
// that record; the object is not marked connected. UsageError for a malformed record or
// options that do not go together.
void DescribeOfflineUnit(TPathvaneSivrek& device, const OfflineUnitOptions& options);

// Failure unless an image of `size` bytes fits the described unit's flash; `what` names it.
void CheckFlashImageSize(const TPathvaneSivrek& device, std::size_t size, const std::string& what);
// The flash image at `path` (UsageError when empty): not empty, at most the unit's flash size.
std::vector<uint8_t> ReadFlashImage(const TPathvaneSivrek& device, const std::string& path);
// The EEPROM image at `path` (UsageError when empty): exactly the unit's EEPROM size.
std::vector<uint8_t> ReadEepromImage(const TPathvaneSivrek& device, const std::string& path);

struct OfflineImages {
  std::vector<uint8_t> flash;   // indexed by flash address
  std::vector<uint8_t> eeprom;  // empty for a unit without EEPROM access
};

// "Open image": describes the unit and reads its flash image, and its EEPROM image when the
// unit has one (eepromsize not 0). Pass the result as FlashBuffer and EeBuffer with Source 1 to
// DownloadTripbook, GetPersonalCams, the flash map and the database check. Throws UsageError or
// Failure with one line of text; `device` is then described but the images are not loaded.
OfflineImages OpenImages(TPathvaneSivrek& device, const OfflineUnitOptions& options);

}  // namespace host
