#include "host/update_plan.h"

#include <algorithm>
#include <numeric>

namespace host {
namespace {

using Phase = PlanPhase;

// Sivrek firmware is programmed as the program without its trailer; the Pathvane image is
// 24274 bytes, programmed in whole pages.
constexpr uint32_t kPathvaneImage = 24274;

uint64_t RoundUpToPages(uint64_t bytes, uint16_t page) {
  if (page == 0) return bytes;
  return (bytes + page - 1) / page * page;
}

// The firmware installation's own backup: the image's range to the next whole page and one more.
uint64_t FirmwareBackupBytes(const TPathvaneSivrek& d, uint32_t image) {
  if (d.pagesize == 0) return image;
  return (uint64_t{image} / d.pagesize + 1) * d.pagesize;
}

Phase Read(const LinkRate& rate, uint64_t bytes) {
  return {Phase::Kind::kRead, bytes, static_cast<double>(bytes) / rate.read_bytes_per_second};
}
Phase Program(const LinkRate& rate, uint64_t bytes) {
  return {Phase::Kind::kProgram, bytes, static_cast<double>(bytes) / rate.program_bytes_per_second};
}
Phase Restart(const LinkRate& rate) {
  return {Phase::Kind::kRestart, 0, rate.restart_seconds};
}

// What installing the database programs: its image and, for a Sivrek unit, the personal
// positions carried after its cameras.
uint64_t DatabaseBytes(const TPathvaneSivrek& d, const UpdateCheck& check) {
  uint64_t bytes = check.database.bytes;
  if (d.IsSivrek && d.IsCam) bytes += uint64_t{d.SivrekEE.PersonalCamPos} * 10;
  return bytes;
}

// The firmware's phases in the order InstallFirmware reports them.
std::vector<Phase> FirmwarePhases(const TPathvaneSivrek& d, const LinkRate& rate, uint32_t image) {
  const uint64_t backup = FirmwareBackupBytes(d, image);
  if (d.IsSivrek) {
    return {Read(rate, backup),    Program(rate, image), Read(rate, image), Restart(rate),
            Program(rate, backup), Read(rate, backup),   Restart(rate)};
  }
  // The two-byte restart marker between them is too short to count.
  return {Read(rate, backup), Program(rate, backup), Read(rate, backup),
          Restart(rate),      Program(rate, backup), Read(rate, backup)};
}

}  // namespace

LinkRate RateOf(const TPathvaneSivrek& d) {
  // Whole-flash transfers of the emulated units behind their bridges' models (README, "Transfers
  // against the link's bound"), rounded down; the FTDI bridge with its low-latency timer.
  if (d.IsPathvane && d.IsModel >= 1 && d.IsModel <= 2) return {"ftdi", 12000, 5000, 8};
  if (d.IsPathvane) return {"cdc", 500000, 95000, 8};
  return {"cdc", 700000, 600000, 5};
}

uint64_t PlanStep::Bytes() const {
  return std::accumulate(phases.begin(), phases.end(), uint64_t{0},
                         [](uint64_t sum, const PlanPhase& p) { return sum + p.bytes; });
}

double PlanStep::Seconds() const {
  return std::accumulate(phases.begin(), phases.end(), 0.0,
                         [](double sum, const PlanPhase& p) { return sum + p.seconds; });
}

uint64_t UpdatePlan::Bytes() const {
  return std::accumulate(steps.begin(), steps.end(), uint64_t{0},
                         [](uint64_t sum, const PlanStep& s) { return sum + s.Bytes(); });
}

double UpdatePlan::Seconds() const {
  return std::accumulate(steps.begin(), steps.end(), 0.0,
                         [](double sum, const PlanStep& s) { return sum + s.Seconds(); });
}

UpdatePlan MakeUpdatePlan(const TPathvaneSivrek& d, const UpdateCheck& check) {
  UpdatePlan plan;
  plan.rate = RateOf(d);
  if (!check.Newer()) return plan;
  const LinkRate& rate = plan.rate;

  // The backup covers what the writes change: the EEPROM, and the flash from address 0 as far
  // as the database or the firmware's own backup reaches (a Pathvane unit's whole flash, which
  // is small).
  uint64_t flash = 0;
  if (check.database.newer) flash = DatabaseBytes(d, check);
  if (check.firmware.newer) flash = std::max(flash, FirmwareBackupBytes(d, check.firmware.bytes));
  if (d.IsPathvane && d.flashsize > 0) flash = d.flashsize;
  flash =
      std::min<uint64_t>(RoundUpToPages(flash, d.pagesize), d.flashsize > 0 ? d.flashsize : flash);
  // The EEPROM (at most 512 bytes) is read too, in no time worth counting.
  PlanStep backup{PlanStep::Kind::kBackup, {}, {}, {}};
  backup.phases.push_back(Read(rate, flash));
  // Read a second time to verify it.
  backup.phases.push_back(Read(rate, flash));
  plan.steps.push_back(backup);

  if (check.database.newer) {
    const uint64_t bytes = DatabaseBytes(d, check);
    PlanStep db{
        PlanStep::Kind::kDatabase, check.database.file_name, check.database.description, {}};
    // The personal positions kept are read first; the image is programmed and read back (a
    // Pathvane unit's configuration block, read before, is short).
    if (bytes > check.database.bytes) db.phases.push_back(Read(rate, bytes - check.database.bytes));
    db.phases.push_back(Program(rate, bytes));
    db.phases.push_back(Read(rate, bytes));
    plan.steps.push_back(db);
  }
  if (check.firmware.newer) {
    const uint32_t image = d.IsPathvane ? kPathvaneImage : check.firmware.bytes;
    plan.steps.push_back({PlanStep::Kind::kFirmware, check.firmware.file_name,
                          check.firmware.description, FirmwarePhases(d, rate, image)});
  }
  return plan;
}

std::string EnglishStepName(PlanStep::Kind kind) {
  switch (kind) {
    case PlanStep::Kind::kBackup:
      return "backup";
    case PlanStep::Kind::kDatabase:
      return "database";
    case PlanStep::Kind::kFirmware:
      return "firmware";
  }
  return {};
}

}  // namespace host
