#include "update_report.h"

#include <cmath>

#include "session.h"

namespace cli {
namespace {

using host::DatabaseStatus;

std::string DateOnly(TDateTime value) {
  return LocalIso(value).substr(0, 10);
}

const char* InstalledSource(DatabaseStatus::Installed installed) {
  switch (installed) {
    case DatabaseStatus::Installed::kRecorded:
      return "recorded";
    case DatabaseStatus::Installed::kUnitDay:
      return "unit-day";
    case DatabaseStatus::Installed::kUnknown:
      break;
  }
  return "unknown";
}

bool Checked(const host::UpdateCheck& check, host::CheckProblem::Part part) {
  for (const host::CheckProblem& p : check.problems) {
    if (p.part == part) return false;
  }
  return true;
}

std::string State(bool checked, bool offered, bool newer) {
  if (!checked) return "unchecked";
  if (newer) return "newer";
  return offered ? "current" : "none";
}

std::string InstalledText(const DatabaseStatus& db) {
  switch (db.installed) {
    case DatabaseStatus::Installed::kRecorded:
      return db.installed_name + ", dated " + LocalIso(db.installed_date);
    case DatabaseStatus::Installed::kUnitDay:
      return "on " + DateOnly(db.installed_date);
    case DatabaseStatus::Installed::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace

host::UpdateCheck CheckUnit(Session& session) {
  session.ConnectServers();
  session.OpenUnit(false);
  TPathvaneSivrek& d = session.Device();
  host::UpdateCheck check;
  session.Run([&d, &check] {
    check = host::CheckForUpdates(d, std::nullopt);
    return true;
  });
  return check;
}

nlohmann::ordered_json CheckJson(const TPathvaneSivrek& d, const host::UpdateCheck& check) {
  const DatabaseStatus& db = check.database;
  const host::FirmwareStatus& fw = check.firmware;
  nlohmann::ordered_json r = nlohmann::ordered_json::object();
  r["up_to_date"] = !check.Newer() && check.problems.empty();
  r["unit"] = {{"family", FamilyName(d)},
               {"name", d.UnitNameString},
               {"model", d.IsModel},
               {"firmware", fw.unit_version},
               {"memory", d.MemoryTypeString}};
  nlohmann::ordered_json installed = {{"source", InstalledSource(db.installed)}};
  if (db.installed == DatabaseStatus::Installed::kRecorded) {
    installed["description"] = db.installed_name;
    installed["date"] = LocalIso(db.installed_date);
  } else if (db.installed == DatabaseStatus::Installed::kUnitDay) {
    installed["date"] = DateOnly(db.installed_date);
  }
  nlohmann::ordered_json database = {
      {"state", State(Checked(check, host::CheckProblem::Part::kDatabases), db.offered, db.newer)},
      {"installed", installed}};
  if (db.offered) {
    database["offered"] = {{"file_name", db.file_name},
                           {"description", db.description},
                           {"archive", db.archive},
                           {"date", LocalIso(db.date)},
                           {"bytes", db.bytes}};
  }
  r["database"] = database;
  nlohmann::ordered_json firmware = {
      // No firmware offered means none newer: the unit's is current.
      {"state", State(Checked(check, host::CheckProblem::Part::kFirmware), true, fw.newer)},
      {"unit_version", fw.unit_version}};
  if (!fw.version.empty()) firmware["current_version"] = fw.version;
  if (fw.offered) {
    firmware["offered"] = {{"file_name", fw.file_name},
                           {"description", fw.description},
                           {"version", fw.version},
                           {"personal", fw.personal},
                           {"bytes", fw.bytes}};
  }
  r["firmware"] = firmware;
  nlohmann::ordered_json newer = nlohmann::ordered_json::array();
  if (db.newer) {
    newer.push_back(
        {{"kind", "database"}, {"file_name", db.file_name}, {"description", db.description}});
  }
  if (fw.newer) {
    newer.push_back(
        {{"kind", "firmware"}, {"file_name", fw.file_name}, {"description", fw.description}});
  }
  r["newer"] = newer;
  nlohmann::ordered_json problems = nlohmann::ordered_json::array();
  for (const host::CheckProblem& p : check.problems) {
    problems.push_back(
        {{"part", p.part == host::CheckProblem::Part::kDatabases ? "databases" : "firmware"},
         {"message", p.text}});
  }
  r["problems"] = problems;
  return r;
}

void PrintCheck(Session& session, const host::UpdateCheck& check) {
  const DatabaseStatus& db = check.database;
  const host::FirmwareStatus& fw = check.firmware;
  if (Checked(check, host::CheckProblem::Part::kDatabases)) {
    if (!db.offered) {
      session.Print("database: none offered for this unit");
    } else {
      const std::string offered =
          db.file_name + " (" + db.description + "), dated " + LocalIso(db.date);
      session.Print((db.newer ? "database: newer: " : "database: up to date: ") + offered +
                    "; installed " + InstalledText(db));
    }
  }
  if (Checked(check, host::CheckProblem::Part::kFirmware)) {
    if (fw.newer) {
      session.Print("firmware: newer: " + fw.file_name + " (" + fw.description +
                    "); the unit has " + fw.unit_version);
    } else {
      session.Print("firmware: up to date: " + fw.unit_version);
    }
  }
}

nlohmann::ordered_json PlanJson(const host::UpdatePlan& plan) {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  for (const host::PlanStep& step : plan.steps) {
    nlohmann::ordered_json item = {{"step", host::EnglishStepName(step.kind)}};
    if (!step.file_name.empty()) {
      item["file_name"] = step.file_name;
      item["description"] = step.description;
    }
    item["bytes"] = step.Bytes();
    item["seconds"] = std::round(step.Seconds() * 1000) / 1000;
    steps.push_back(item);
  }
  return {{"link", plan.rate.link},
          {"steps", steps},
          {"bytes", plan.Bytes()},
          {"seconds", std::round(plan.Seconds() * 1000) / 1000}};
}

void PrintPlan(Session& session, const host::UpdatePlan& plan) {
  if (plan.steps.empty()) {
    session.Print("nothing to update");
    return;
  }
  std::size_t number = 1;
  for (const host::PlanStep& step : plan.steps) {
    std::string line = std::to_string(number++) + ". " + host::EnglishStepName(step.kind);
    if (!step.file_name.empty()) line += " " + step.file_name + " (" + step.description + ")";
    line += ": " + std::to_string(step.Bytes()) + " bytes over the link, " +
            DurationText(step.Seconds());
    session.Print(line);
  }
  session.Print("in all " + DurationText(plan.Seconds()) + " on the " + plan.rate.link +
                " link; keep the unit plugged in until it is done");
}

std::string DurationText(double seconds) {
  const long whole = std::lround(std::ceil(std::max(seconds, 1.0)));
  if (whole < 60) return "about " + std::to_string(whole) + " s";
  return "about " + std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

}  // namespace cli
