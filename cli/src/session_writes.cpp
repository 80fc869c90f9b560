// Writes to the unit, each behind a verified backup in the unit's store.
#include <unistd.h>

#include <cstdio>

#include "errors.h"
#include "host/store_problem.h"
#include "host/unit_store.h"
#include "session.h"

namespace cli {

host::UnitWriteSettings Session::WriteSettings() const {
  return {options_.data_dir, "tripbook-unit " TBF_VERSION, !options_.no_backup, {}};
}

bool Session::RunWrite(host::UnitWriteRequest request, const std::function<bool()>& write) {
  const host::UnitWriteSettings settings = WriteSettings();
  request.backup = settings.backup;
  request.program = settings.program;
  host::UnitWriteResult outcome;
  bool returned = false;
  TPathvaneSivrek& d = *device_;
  Run([&outcome, &returned, &d, &settings, &request, &write] {
    outcome = host::RunUnitWrite(settings.data_dir, d, request, write);
    returned = true;
    return outcome.written;
  });
  // An error raised on the way is in Error and ErrorString, as RunAsync left them.
  if (!returned) return false;
  ReportWrite(outcome);
  return outcome.written;
}

void Session::ReportWrite(const host::UnitWriteResult& outcome) {
  if (outcome.refused) throw CommandFailure(host::EnglishStoreText(*outcome.problem));
  wrote_ = true;
  backup_id_ = outcome.backup_id;
  // On standard error with the memo lines, on a terminal only as they are: standard output
  // keeps the command's own result, and the JSON names the backup.
  if (isatty(STDERR_FILENO) != 0) {
    stderr_line_.EndBar();
    if (!outcome.backup_id.empty()) {
      std::fprintf(stderr,
                   "backup %s kept and verified (tripbook-unit restore %s writes it back)\n",
                   outcome.backup_id.c_str(), outcome.backup_id.c_str());
    } else {
      std::fprintf(stderr, "no backup taken (--no-backup)\n");
    }
  }
  if (outcome.problem) {
    stderr_line_.EndBar();
    std::fprintf(stderr, "tripbook-unit: the unit's history was not written: %s\n",
                 host::EnglishStoreText(*outcome.problem).c_str());
  }
  device_->Error = outcome.Error;
  device_->ErrorString = outcome.ErrorString;
}

host::UnitIdentity Session::IdentifyUnit() {
  std::optional<host::UnitIdentity> identity;
  TPathvaneSivrek& d = *device_;
  Run([&identity, &d] {
    identity = host::IdentifyUnit(d);
    return identity.has_value();
  });
  if (!identity) throw CommandFailure("the unit's serial number could not be read");
  return *identity;
}

}  // namespace cli
