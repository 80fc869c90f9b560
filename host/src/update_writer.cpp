#include "host/update_writer.h"

#include "host/text_format.h"

namespace host {

UnitWriteRequest UpdateStepRequest(const TPathvaneSivrek& device, const UpdateCheck& check,
                                   const PlanStep& step) {
  UnitWriteRequest request;
  request.detail = step.description;
  for (const PlanPhase& phase : step.phases) {
    if (phase.kind == PlanPhase::Kind::kProgram) {
      request.bytes = phase.bytes;
      break;
    }
  }
  if (step.kind == PlanStep::Kind::kFirmware) {
    request.operation = "firmware-install";
    request.scope = FirmwareInstallScope(device);
    request.firmware_change = true;
  } else {
    request.operation = "database-install";
    request.scope = DatabaseInstallScope(device);
    request.database =
        InstalledDatabase{check.database.description, IsoLocalWithOffset(check.database.date)};
  }
  return request;
}

UnitWriteResult UpdateWriter::Write(TPathvaneSivrek& device, const UpdateCheck& check,
                                    const PlanStep& step, const std::function<void()>& backup_kept,
                                    const std::function<bool()>& write) {
  UnitWriteRequest request = UpdateStepRequest(device, check, step);
  request.backup = options_.backup;
  request.program = options_.program;
  request.backup_taken = [this, &backup_kept](const std::string& id) {
    if (options_.backup_taken) options_.backup_taken(id);
    if (backup_kept) backup_kept();
  };
  results_.push_back(RunUnitWrite(options_.data_dir, device, request, write));
  return results_.back();
}

}  // namespace host
