#include "host/unit_positions.h"

#include <algorithm>
#include <vector>

#include "device/base/record_bytes.h"

namespace host {
namespace {

// What the reset programs: the configuration block and, where the memory size is probed, the
// probe's two patterns.
std::vector<FlashRange> ResetWrites(const TPathvaneSivrek& device) {
  std::vector<FlashRange> writes = {{0, sizeof(CFG)}};
  if (device.IsModel == 0 || device.IsModel == 1) {
    writes.push_back({TPathvaneSivrek::kPathvaneProbeLow, TPathvaneSivrek::kPathvaneProbeLength});
    writes.push_back({TPathvaneSivrek::kPathvaneProbeHigh, TPathvaneSivrek::kPathvaneProbeLength});
  }
  return writes;
}

// A unit whose memory size is not known (an older model whose block names no memory type)
// has no flash the backup can read.
bool ResetWritesWithinFlash(const TPathvaneSivrek& device) {
  const std::vector<FlashRange> writes = ResetWrites(device);
  return std::all_of(writes.begin(), writes.end(), [&device](const FlashRange& range) {
    return uint64_t{range.address} + range.length <= device.flashsize;
  });
}

bool ResetAndCheck(TPathvaneSivrek& device) {
  // False by design after a reset; whether the reset took is what the unit now holds.
  device.GetPersonalCams(0);
  if (device.Error != 0 || !device.ErrorString.empty()) return false;
  const std::optional<bool> still_unfit = PositionMemoryNeedsReset(device);
  return still_unfit.has_value() && !*still_unfit;
}

}  // namespace

std::optional<bool> PositionMemoryNeedsReset(TPathvaneSivrek& device) {
  if (!device.IsPathvane) return false;
  CFG config{};
  if (!device.ReadFlash(0, sizeof config, RecordBytes(config).data())) return std::nullopt;
  return device.PathvaneConfigNeedsReset(config);
}

UnitWriteRequest PositionsResetRequest(const TPathvaneSivrek& device) {
  UnitWriteRequest request;
  request.operation = "positions-reset";
  for (const FlashRange& write : ResetWrites(device)) {
    request.bytes += write.length;
    for (const FlashRange& page : FlashWriteScope(device, write.address, write.length).flash) {
      // The pages in address order; the probe's pages never reach back to the block's.
      if (!request.scope.flash.empty()) {
        FlashRange& last = request.scope.flash.back();
        if (page.address < last.address + last.length) {
          last.length = std::max(last.length, page.address + page.length - last.address);
          continue;
        }
      }
      request.scope.flash.push_back(page);
    }
  }
  return request;
}

UnitPositionsRead ReadUnitPositions(TPathvaneSivrek& device, const UnitWriteSettings& settings) {
  UnitPositionsRead read;
  device.Error = 0;
  device.ErrorString.clear();
  const std::optional<bool> needs_reset = PositionMemoryNeedsReset(device);
  if (!needs_reset) return read;
  if (!*needs_reset) {
    if (device.GetPersonalCams(0)) read.result = UnitPositionsRead::Result::kRead;
    return read;
  }
  UnitWriteRequest request = PositionsResetRequest(device);
  request.backup = settings.backup;
  request.program = settings.program;
  request.backup_taken = settings.backup_taken;
  if (request.backup && !ResetWritesWithinFlash(device)) {
    read.result = UnitPositionsRead::Result::kRefused;
    read.reset = UnitWriteResult{};
    read.reset->refused = true;
    read.reset->problem = StoreProblem(StoreProblem::Kind::kMemoryUnknown);
    return read;
  }
  read.reset =
      RunUnitWrite(settings.data_dir, device, request, [&device] { return ResetAndCheck(device); });
  device.Error = read.reset->Error;
  device.ErrorString = read.reset->ErrorString;
  if (read.reset->refused) {
    read.result = UnitPositionsRead::Result::kRefused;
  } else if (read.reset->written) {
    read.result = UnitPositionsRead::Result::kReset;
  }
  return read;
}

}  // namespace host
