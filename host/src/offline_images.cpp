/*
 * Lets commands work on image files in place of a connected unit. The options name one unit,
 * Sivrek or Pathvane, by its identification record in hex; DescribeOfflineUnit applies that to the
 * device object, and the flash and EEPROM images are then checked against the sizes the device
 * object states. OpenImages runs these steps in the order they need. Contradictory or missing
 * options throw UsageError, unfit files throw Failure.
 */
#include "host/offline_images.h"

#include <algorithm>
#include <optional>
#include <span>

#include "device/protocol/offline_unit.h"
#include "host/errors.h"
#include "host/parsing.h"

namespace host {

// CLI11 keeps references to the fields of `options` and fills them while parsing, so `options`
// must live at least as long as the parse.
void AddOfflineOptions(CLI::App& app, OfflineUnitOptions& options, const OptionHelp& help) {
  const std::string& group = help.offline_group;
  app.add_option("--sivrek-type", options.sivrek_type, help.sivrek_type)->group(group);
  app.add_option("--pathvane-id", options.pathvane_id, help.pathvane_id)->group(group);
  app.add_option("--memory", options.memory, help.memory)
      ->check(CLI::IsMember({"24FC256", "24FC512"}))
      ->group(group);
  app.add_option("--flash", options.flash_file, help.flash)->group(group);
  app.add_option("--eeprom", options.eeprom_file, help.eeprom)->group(group);
}

bool DescribesUnit(const OfflineUnitOptions& options) {
  return !options.sivrek_type.empty() || !options.pathvane_id.empty();
}

void DescribeOfflineUnit(TPathvaneSivrek& device, const OfflineUnitOptions& options) {
  // Exactly one of the two records must be given; both checks come before the device is changed.
  if (!options.sivrek_type.empty() && !options.pathvane_id.empty()) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kBothUnitKinds));
  }
  if (!DescribesUnit(options)) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNoUnitKind));
  }
  if (!options.sivrek_type.empty()) {
    // The memory type is passed on for Pathvane units alone, so beside a Sivrek record it is
    // refused and not silently ignored.
    if (!options.memory.empty()) {
      throw UsageError(UsageProblem(UsageProblem::Kind::kMemoryWithSivrek, "--memory"));
    }
    // ParseHexBytes returns exactly sizeof(SIVREK_TYPE) bytes or throws, so the copy below fills
    // the record and cannot run past it.
    const std::vector<uint8_t> bytes =
        ParseHexBytes(options.sivrek_type, sizeof(SIVREK_TYPE), "--sivrek-type");
    SIVREK_TYPE id{};
    std::copy(bytes.begin(), bytes.end(), RecordBytes(id).begin());
    DescribeSivrekUnit(device, id);
    return;
  }
  const std::vector<uint8_t> bytes =
      ParseHexBytes(options.pathvane_id, sizeof(D18), "--pathvane-id");
  // Stays empty when no memory type was given, and is passed on like that.
  std::optional<OlderPathvaneMemory> memory;
  if (options.memory == "24FC256") memory = OlderPathvaneMemory::k24FC256;
  if (options.memory == "24FC512") memory = OlderPathvaneMemory::k24FC512;
  // The command line parser refuses other names already; this covers options that were filled in
  // another way.
  if (!options.memory.empty() && !memory) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kUnknownMemory, "--memory", options.memory,
                                  {"24FC256", "24FC512"}));
  }
  // A span of fixed extent does not check its length; it relies on ParseHexBytes having returned
  // sizeof(D18) bytes.
  DescribePathvaneUnit(device, std::span<const uint8_t, sizeof(D18)>(bytes.data(), sizeof(D18)),
                       memory);
}

// Accepts 1 byte up to the full flash size, so a shorter image passes. An unknown flash size is
// reported first, since nothing can be compared with 0.
void CheckFlashImageSize(const TPathvaneSivrek& device, std::size_t size, const std::string& what) {
  const uint32_t flash = device.flashsize;
  if (flash == 0) throw Failure(FileProblem(FileProblem::Kind::kFlashSizeUnknown, what));
  if (size == 0 || size > flash) {
    throw Failure(FileProblem(FileProblem::Kind::kFlashImageSize, what, size, flash));
  }
}

std::vector<uint8_t> ReadFlashImage(const TPathvaneSivrek& device, const std::string& path) {
  if (path.empty()) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNoFlashImage, "--flash"));
  }
  // The size decides before anything is read.
  CheckFlashImageSize(device, CheckedFileSize(path), path);
  std::vector<uint8_t> image = ReadFileBytes(path, device.flashsize);
  // Checked again because the file may have changed since its size was looked up, for instance to
  // an empty one.
  CheckFlashImageSize(device, image.size(), path);
  return image;
}

// Unlike a flash image, an EEPROM image must have exactly the unit's size.
std::vector<uint8_t> ReadEepromImage(const TPathvaneSivrek& device, const std::string& path) {
  if (path.empty()) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNoEepromImage, "--eeprom"));
  }
  const uint16_t size = device.eepromsize;
  if (size == 0) throw Failure(FileProblem(FileProblem::Kind::kNoEeprom, path));
  // Used on the size looked up and again on the bytes read, which may differ if the file changed
  // in between.
  const auto refuse = [&](std::size_t file_size) {
    if (file_size != size) {
      throw Failure(FileProblem(FileProblem::Kind::kEepromImageSize, path, file_size, size));
    }
  };
  refuse(CheckedFileSize(path));
  std::vector<uint8_t> image = ReadFileBytes(path, size);
  refuse(image.size());
  return image;
}

OfflineImages OpenImages(TPathvaneSivrek& device, const OfflineUnitOptions& options) {
  // Comes first: the readers below take flashsize and eepromsize from the device.
  DescribeOfflineUnit(device, options);
  OfflineImages images;
  images.flash = ReadFlashImage(device, options.flash_file);
  // A unit without EEPROM leaves this image empty, and an EEPROM file given for it is not opened.
  if (device.eepromsize != 0) images.eeprom = ReadEepromImage(device, options.eeprom_file);
  return images;
}

}  // namespace host
