// Installing a downloaded database into the connected unit: the image is grown for the unit's
// personal positions, they are written into it, the Sivrek EEPROM learns the database date and
// the number of personal positions, and the image is programmed from flash address 0.
//
// Every refusal that can be known from the image alone (size, damage) comes before the unit is
// written to, and a grown image keeps its TopAddress and memsize up to date, so that installing
// the same entry again programs all of it.
#include <algorithm>
#include <vector>

#include "device/base/record_bytes.h"
#include "device/memory/position_conversions.h"
#include "device/pathvane_sivrek.h"
#include "memory/database_texts.h"
#include "memory/flash_texts.h"
#include "memory/install_refusal.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kCamRecordSize = sizeof(KameraPos);
// Database format version written into the EEPROM.
constexpr uint8_t kFormatMajor = 6;
constexpr uint8_t kFormatMinor = 2;

}  // namespace

bool TPathvaneSivrek::InstallDatabase(int32_t StringIndex, bool IncludePersonalCams,
                                      uint16_t PersonalCams) {
  if (NumDB <= 0 || StringIndex < 0 || StringIndex >= NumDB ||
      static_cast<std::size_t>(StringIndex) >= DatabaseList.size()) {
    return false;
  }
  ErrorString.clear();
  DatabaseListStruct& entry = DatabaseList[static_cast<std::size_t>(StringIndex)];
  if (!PrepareDatabaseImage(entry)) return false;
  if (IsSivrek) return InstallSivrekDatabase(entry, IncludePersonalCams, PersonalCams);
  if (IsPathvane) return InstallPathvaneDatabase(entry, IncludePersonalCams);
  return false;
}

bool TPathvaneSivrek::PrepareDatabaseImage(DatabaseListStruct& entry) {
  if (!entry.Downloaded || entry.buffer.empty()) {
    Error = flash_texts::kFlashError;
    ErrorString = database_texts::kNotDownloaded;
    ShowFailureMemo(ErrorString);
    return false;
  }
  // Installation grows the image inside the whole room of a database buffer.
  if (entry.buffer.size() < kDatabaseBufferSize) entry.buffer.resize(kDatabaseBufferSize, 0xFF);
  if (entry.TopAddress > entry.buffer.size() || entry.memsize > entry.buffer.size()) {
    return FailFlashMap(flash_texts::kOutsideFlash);
  }
  return true;
}

std::vector<FileRecord> TPathvaneSivrek::PersonalCamsInUse() const {
  std::vector<FileRecord> in_use;
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(NumPC, 0)), PersonalCamList.size());
  for (std::size_t k = 0; k < count; ++k) {
    if ((PersonalCamList[k].Flags & 0x01) != 0) in_use.push_back(PersonalCamList[k]);
  }
  return in_use;
}

bool TPathvaneSivrek::InstallSivrekDatabase(DatabaseListStruct& entry, bool IncludePersonalCams,
                                            uint16_t PersonalCams) {
  const std::span<uint8_t> image(entry.buffer);
  uint64_t top = entry.TopAddress;
  std::vector<KameraPos> personal;
  if (IsCam) {
    if (IncludePersonalCams) {
      for (const FileRecord& record : PersonalCamsInUse()) {
        personal.push_back(::FileRecordToKameraPos(record));
      }
    }
    const uint64_t slots = uint64_t{PersonalCams} + personal.size();
    const std::string no_room = (IncludePersonalCams ? database_texts::kNoRoomForPersonal
                                                     : database_texts::kNoRoomForReserved) +
                                std::to_string(slots) + ")";
    const uint64_t grown = top + slots * kCamRecordSize;
    // A database that is itself larger than the flash cannot be installed, whatever is reserved.
    if (flashsize < top) {
      return RefuseInstall(*this, database_texts::TooLarge(grown, flashsize));
    }
    // Slots that do not fit are refused as such, before the size of the grown image is judged.
    // When that size will be refused anyway, the reserve is tried on a copy, so that a refusal
    // leaves the entry's image as it was.
    if (slots > INT32_MAX) return RefuseInstall(*this, no_room);
    if (flashsize < grown) {
      std::vector<uint8_t> trial(entry.buffer);
      return RefuseInstall(
          *this, ReserveSivrekSpeedcamMemory(trial, static_cast<int32_t>(slots), entry.memsize)
                     ? database_texts::TooLarge(grown, flashsize)
                     : no_room);
    }
    if (!ReserveSivrekSpeedcamMemory(image, static_cast<int32_t>(slots), entry.memsize)) {
      return RefuseInstall(*this, no_room);
    }
    top = grown;
    entry.TopAddress = static_cast<uint32_t>(top);
    entry.memsize = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{entry.memsize} + slots * kCamRecordSize, image.size()));
    if (!personal.empty()) {
      // Right after the database's own cameras; the area has just been grown to hold them.
      const MapDataStruct& cam = SivrekFlashRecord.Cam;
      const uint64_t first = uint64_t{cam.Start} + uint64_t{cam.Records} * kCamRecordSize;
      if (first + personal.size() * kCamRecordSize > uint64_t{cam.Stop} + 1) {
        return RefuseInstall(*this, no_room);
      }
      for (std::size_t k = 0; k < personal.size(); ++k) {
        const auto bytes = RecordBytes(personal[k]);
        std::copy(bytes.begin(), bytes.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(first + k * kCamRecordSize));
      }
    }
  }
  if (flashsize < top) return RefuseInstall(*this, database_texts::TooLarge(top, flashsize));

  if (!LoadSivrekEE(true)) return false;
  const EEPROM_data loaded = SivrekEE;
  const platform::DateParts today = platform::DecodeDate(platform::CurrentClock().Now());
  SivrekEE.PersonalCamPos = static_cast<uint16_t>(personal.size());
  SivrekEE.DB_Year = static_cast<uint8_t>(today.year - 2000);
  SivrekEE.DB_Month = static_cast<uint8_t>(today.month);
  SivrekEE.DB_Day = static_cast<uint8_t>(today.day);
  SivrekEE.BL_VerLo = kFormatMinor;
  SivrekEE.BL_VerHi = static_cast<uint8_t>(kFormatMajor | (MainProgram << 6));
  // The image is checked with the new personal position count before the unit learns it.
  if (!CheckFlash(image, true)) {
    SivrekEE = loaded;
    ShowFailureMemo(database_texts::kDamaged + ErrorString);
    return false;
  }
  if (!SaveSivrekEE()) return false;

  ShowMemo(database_texts::kDated + database_texts::DateTimeText(entry.FileDate));
  ShowMemo(database_texts::kProgramming);
  return ProgramFlash(0, static_cast<int32_t>(top), image.data(), false);
}
