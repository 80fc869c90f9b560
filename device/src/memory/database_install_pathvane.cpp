// Installing a Pathvane database: the unit's personal positions are appended to the image's
// position records, the unit keeps its own configuration bytes, and the image is programmed
// from address 0 and read back.
//
// The new header and records are computed and checked first; the image changes only when the
// installation goes ahead.
#include <algorithm>
#include <array>
#include <vector>

#include "device/base/record_bytes.h"
#include "device/memory/position_conversions.h"
#include "device/pathvane_sivrek.h"
#include "memory/database_texts.h"
#include "memory/install_refusal.h"

namespace {

constexpr uint32_t kConfigSize = sizeof(CFG);
constexpr uint32_t kRecordSize = sizeof(MemPos);
// Bytes ConfigBits (2) to AllowedOverspeed (14) are the unit's own settings.
constexpr std::size_t kUnitSettingsFirst = 2;
constexpr std::size_t kUnitSettingsLast = 14;

}  // namespace

bool TPathvaneSivrek::InstallPathvaneDatabase(DatabaseListStruct& entry, bool IncludePersonalCams) {
  const std::span<uint8_t> image(entry.buffer);
  CFG header{};
  std::copy_n(image.begin(), kConfigSize, RecordBytes(header).begin());
  std::vector<MemPos> personal;
  if (IncludePersonalCams) {
    for (const FileRecord& record : PersonalCamsInUse()) {
      personal.push_back(::FileRecordToMemPos(record));
    }
  }
  const uint64_t first = kConfigSize + uint64_t{header.MaxPos} * kRecordSize;
  const uint64_t max_pos = uint64_t{header.MaxPos} + personal.size();
  // The records end at `first` whatever TopAddress says.
  const uint64_t top = std::max<uint64_t>(entry.TopAddress, first) + personal.size() * kRecordSize;

  std::array<uint8_t, kConfigSize> unit_config{};
  if (!ReadFlash(0, kConfigSize, unit_config.data())) return false;

  if (flashsize < top || static_cast<uint64_t>(std::max(MaxCam, 0)) < max_pos ||
      max_pos > UINT16_MAX || first + personal.size() * kRecordSize > image.size()) {
    return RefuseInstall(*this, database_texts::TooLarge(top, flashsize));
  }

  for (std::size_t k = 0; k < personal.size(); ++k) {
    const auto bytes = RecordBytes(personal[k]);
    std::copy(bytes.begin(), bytes.end(),
              image.begin() + static_cast<std::ptrdiff_t>(first + k * kRecordSize));
  }
  header.MaxPos = static_cast<uint16_t>(max_pos);
  const auto header_bytes = RecordBytes(header);
  std::copy(unit_config.begin() + kUnitSettingsFirst, unit_config.begin() + kUnitSettingsLast + 1,
            header_bytes.begin() + kUnitSettingsFirst);
  std::copy(header_bytes.begin(), header_bytes.end(), image.begin());
  entry.TopAddress = static_cast<uint32_t>(top);
  entry.memsize = std::max(entry.memsize, entry.TopAddress);

  ShowMemo(database_texts::kProgramming);
  return ProgramFlash(0, static_cast<int32_t>(top), image.data(), true);
}
