// The flash content check of a database image, before it is accepted and
// before it is programmed. The rules run in a fixed order and the first
// fault is the result.
#include "device/pathvane_sivrek.h"
#include "memory/flash_check_rules.h"
#include "memory/flash_texts.h"

namespace flash_check {

// The end is computed in 64 bits, so a large start or count cannot wrap. Start 4096 with 3 records
// of 10 bytes ends at 4126, which may equal the image size but not exceed it. A start beyond the
// image fails even with a count of zero, which keeps subspan within its precondition.
std::optional<Image> AreaRecords(Image image, uint32_t start, uint64_t count, uint32_t size) {
  const uint64_t end = uint64_t{start} + count * size;
  if (end > image.size()) return std::nullopt;
  return image.subspan(start, static_cast<std::size_t>(end - start));
}

}  // namespace flash_check

// With neither unit type set, no rule runs and the result is true.
bool TPathvaneSivrek::CheckFlash(std::span<const uint8_t> buffer, bool UseSivrekEE, bool Verbose) {
  if (IsSivrek && !CheckSivrekFlash(buffer, UseSivrekEE, Verbose)) return false;
  if (IsPathvane && !CheckPathvaneFlash(buffer)) return false;
  return true;
}

bool TPathvaneSivrek::CheckSivrekFlash(std::span<const uint8_t> buffer, bool UseSivrekEE,
                                       bool Verbose) {
  using namespace flash_check;
  // The load must come first: it fills SivrekFlashRecord from this image, and the rules below take
  // their areas from there.
  if (!LoadSivrekFlashMap(1, buffer, Verbose)) return false;
  const SivrekFlashRecordStruct& areas = SivrekFlashRecord;

  if (areas.Speed.InUse) {
    if (Fault fault = CheckSpeedRecords(buffer, areas)) return FailFlashMap(*fault);
  }
  if (areas.Cam.InUse) {
    // With UseSivrekEE the camera area must also hold the personal positions counted in SivrekEE.
    // InstallSivrekDatabase therefore sets that count before it calls the check.
    const uint32_t personal = UseSivrekEE ? uint32_t{SivrekEE.PersonalCamPos} : 0;
    if (Fault fault = CheckCameraRecords(buffer, areas.Cam, personal)) return FailFlashMap(*fault);
  }
  if (areas.BilTull.InUse) {
    if (Fault fault = CheckPayStations(buffer, areas.BilTull)) return FailFlashMap(*fault);
  }
  if (areas.Inhibit.InUse) {
    if (Fault fault = CheckPoints(buffer, areas.Inhibit, flash_texts::kInhibitCoordinates)) {
      return FailFlashMap(*fault);
    }
  }
  if (areas.Allow.InUse) {
    if (Fault fault = CheckPoints(buffer, areas.Allow, flash_texts::kAllowCoordinates)) {
      return FailFlashMap(*fault);
    }
  }
  // The table of ISA points lives only for this check.
  IsaPoints points;
  // This runs without an InUse test because CheckIsaPoints itself returns at once for an unused
  // area. It must come before the index check, which compares its entries with the table filled
  // here.
  if (Fault fault = CheckIsaPoints(buffer, areas, points)) return FailFlashMap(*fault);
  if (areas.ISA_Index.InUse) {
    if (Fault fault = CheckIsaIndex(buffer, areas.ISA_Index, points)) return FailFlashMap(*fault);
  }
  return true;
}

bool TPathvaneSivrek::CheckPathvaneFlash(std::span<const uint8_t> buffer) {
  if (flash_check::Fault fault = flash_check::CheckPathvaneImage(buffer)) {
    return FailFlashMap(*fault);
  }
  return true;
}
