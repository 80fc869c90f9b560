// Installing a downloaded firmware image: the image is written at the start of
// the unit's data flash, the unit restarts and reprograms itself from there,
// and the flash the image covered is written back from a backup.
#include <algorithm>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "server/firmware_image.h"

namespace {

// Memory plans of a Pathvane unit with and without a journal.
constexpr uint16_t kJournalMaxLog = 4688;
constexpr uint16_t kJournalMaxPos = 40000;
constexpr uint16_t kJournalStartLog = 25001;
constexpr uint16_t kPlainMaxPos = 54065;
constexpr uint16_t kPlainStartLog = 33792;

constexpr uint8_t kPersonalMarker = 0xAA;
constexpr uint8_t kGeneralMarker = 0x55;
constexpr uint32_t kBeforeRestartMs = 1500;

// Whole pages covering `length` bytes and one page more, as the units expect.
uint32_t BackupLength(std::size_t length, uint16_t page) {
  return static_cast<uint32_t>((length / page + 1) * page);
}

}  // namespace

bool TPathvaneSivrek::InstallFirmware(int32_t StringIndex) {
  if (StringIndex < 0 || StringIndex >= NumFW ||
      static_cast<std::size_t>(StringIndex) >= FirmwareList.size()) {
    return false;
  }
  const FirmwareListStruct& entry = FirmwareList[static_cast<std::size_t>(StringIndex)];
  if (entry.buffer.size() != kFirmwareBufferSize) return false;
  if (pagesize == 0) {
    Error = kErrorPageSizeUnknown;
    ErrorString = kPageSizeUnknownText;
    return false;
  }
  const bool was_tripbook = IsTripbook;
  const uint16_t page = pagesize;
  // Writing back what the installation overwrote is not stopped by Cancelled: a cancelled
  // transfer would otherwise leave the unit's data flash holding the firmware image. The flag
  // stays set for the caller.
  auto write_back = [this](uint32_t length, const uint8_t* data, bool verify) {
    const bool cancelled = Cancelled.exchange(false);
    const bool ok = ProgramFlash(0, static_cast<int32_t>(length), data, verify);
    if (cancelled) Cancelled = true;
    return ok;
  };

  if (IsSivrek) {
    const std::size_t length = firmware_image::SivrekProgramLength(Sivrek_Type.HW_Ver);
    if (!firmware_image::SivrekXorOk(std::span(entry.buffer).first(length))) {
      ErrorString = firmware_image::SivrekSumProblem(entry.Filename);
      return false;
    }
    const uint32_t backup_length = BackupLength(length, page);
    std::vector<uint8_t> backup(backup_length);
    ShowMemo("Säkerhetskopierar flash...");
    if (!ReadFlash(0, backup_length, backup.data())) {
      ShowFailureMemo(ErrorString);
      return false;
    }
    GoodFlashMap = LoadSivrekFlashMap(1, backup);
    if (!GoodFlashMap) {
      ShowMemo("Flashkartan underkänd, flashminnet återställs INTE: " + ErrorString);
    }
    auto put_backup_back = [&] {
      if (!write_back(backup_length, backup.data(), true)) ShowMemo(ErrorString);
    };

    ShowMemo("Överför firmware...");
    if (!ProgramFlash(0, static_cast<int32_t>(length), entry.buffer.data(), true)) {
      ShowFailureMemo(ErrorString);
      put_backup_back();
      return false;
    }
    // The unit must not start the new firmware with the old build's marks;
    // an EEPROM that cannot be read is not written, and nothing is restarted.
    if (!LoadSivrekEE(true)) {
      ShowFailureMemo(ErrorString);
      put_backup_back();
      return false;
    }
    SivrekEE.BV_char = 0;
    SivrekEE.BV_subversion = 0;
    if (!SaveSivrekEE()) {
      ShowFailureMemo(ErrorString);
      put_backup_back();
      return false;
    }

    ShowMemo("Omstart med omprogrammering, vänta...");
    if (!RestartUnit()) return false;

    bool counters_ok = true;
    if (!was_tripbook && IsTripbook) {
      counters_ok = LoadSivrekEE(true);
      if (counters_ok) {
        SivrekEE.LogTrip = 0.0f;
        SivrekEE.TripbookCount = 0;
        SivrekEE.UploadedLogs = 0;
        counters_ok = SaveSivrekEE();
      }
      if (!counters_ok) ShowMemo(ErrorString);
    }
    if (GoodFlashMap) {
      ShowMemo("Återställer flashminnet...");
      if (!write_back(backup_length, backup.data(), true)) return false;
    }
    backup.clear();
    ShowMemo("Omstart, vänta...");
    return RestartUnit() && counters_ok;
  }

  if (IsPathvane) {
    const uint32_t backup_length = BackupLength(firmware_image::kPathvaneImageSize, page);
    std::vector<uint8_t> backup(backup_length);
    ShowMemo("Säkerhetskopierar flash...");
    if (!ReadFlash(0, backup_length, backup.data())) return false;

    // The image is prepared in a copy, so the list entry stays installable.
    std::vector<uint8_t> image(std::max<std::size_t>(backup_length, entry.buffer.size()), 0);
    std::copy(entry.buffer.begin(), entry.buffer.end(), image.begin());
    std::copy_n(backup.begin(), firmware_image::kPathvaneHeaderSize, image.begin());
    image[0] = 0;
    image[1] = 0;

    ShowMemo("Överför firmware...");
    if (!ProgramFlash(0, static_cast<int32_t>(backup_length), image.data(), true)) {
      write_back(backup_length, backup.data(), true);
      return false;
    }
    image[0] = entry.personal ? kPersonalMarker : kGeneralMarker;
    image[1] = 0xFF;
    ShowMemo("Förbereder för omstart...");
    if (!ProgramFlash(0, 2, image.data(), true)) {
      image[0] = 0;
      image[1] = 0;
      write_back(2, image.data(), false);
      return false;
    }

    ShowMemo("Väntar...");
    WaitMs(kBeforeRestartMs);
    if (!RestartUnit()) return false;
    ShowMemo("Lyckad omstart...");

    // A plan that cannot be written is reported, and the flash is still restored.
    bool plan_ok = true;
    if (was_tripbook != IsTripbook) {
      plan_ok = LoadPathvaneEE();
      if (!plan_ok) {
        ShowMemo(ErrorString);
      } else if (IsTripbook) {
        PathvaneEE.NumLog = 0;
        PathvaneEE.MaxLog = kJournalMaxLog;
        PathvaneEE.MaxPos = kJournalMaxPos;
        PathvaneEE.StartLog = kJournalStartLog;
      } else {
        PathvaneEE.NumLog = 0;
        PathvaneEE.MaxLog = 0;
        PathvaneEE.MaxPos = kPlainMaxPos;
        PathvaneEE.StartLog = kPlainStartLog;
      }
      if (plan_ok && !SavePathvaneEE()) {
        plan_ok = false;
        ShowMemo(ErrorString);
      }
    }
    ShowMemo("Återställer flashminne...");
    if (!write_back(backup_length, backup.data(), true)) return false;
    return plan_ok;
  }
  return false;
}
