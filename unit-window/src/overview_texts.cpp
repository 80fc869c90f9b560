/*
 * Turns the result of an update check, an update plan and the outcome of an update into the
 * Swedish sentences shown to the user. The functions read only their arguments and return text, so
 * they can be called in any order. The check lines keep "could not compare" apart from "up to
 * date", so a failed query never reads as good news. The outcome text works from the step that
 * stopped: it picks a sentence by the kind of step and the reason, and adds what earlier steps
 * left installed.
 */
#include "overview_texts.h"

#include <QStringList>
#include <cmath>

#include "device/pathvane_sivrek.h"
#include "unit_writes.h"

namespace unit_window {
namespace {

using host::CheckProblem;
using host::DatabaseStatus;
using host::PlanStep;

// Reads the bytes as UTF-8, which QString::fromStdString expects.
QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// Month and day are padded to two digits, so 15 January 2025 gives 2025-01-15 and not 2025-1-15.
QString DayText(TDateTime value) {
  const platform::DateParts d = platform::DecodeDate(value);
  return QStringLiteral("%1-%2-%3")
      .arg(d.year)
      .arg(d.month, 2, 10, QLatin1Char('0'))
      .arg(d.day, 2, 10, QLatin1Char('0'));
}

// True when at least one problem of the check concerns `part`; the others can still have been
// compared.
bool Failed(const host::UpdateCheck& check, CheckProblem::Part part) {
  for (const CheckProblem& p : check.problems) {
    if (p.part == part) return true;
  }
  return false;
}

QString StepName(PlanStep::Kind kind) {
  switch (kind) {
    case PlanStep::Kind::kBackup:
      return QStringLiteral("Säkerhetskopia av enhetens minnen");
    case PlanStep::Kind::kDatabase:
      return QStringLiteral("Databas");
    case PlanStep::Kind::kFirmware:
      return QStringLiteral("Programvara");
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new kind lacks a name.
  return {};
}

// The unit changes at ten of the next larger one, and KiB and MiB are rounded up so that a size is
// never understated: 10239 gives "10239 byte", 10240 gives "10 KiB" and 10241 gives "11 KiB".
QString SizeText(uint64_t bytes) {
  if (bytes < 10 * 1024) return QStringLiteral("%1 byte").arg(bytes);
  if (bytes < 10 * 1024 * 1024) return QStringLiteral("%1 KiB").arg((bytes + 1023) / 1024);
  return QStringLiteral("%1 MiB").arg((bytes + (1 << 20) - 1) >> 20);
}

// An empty reason leaves the sentence as it is, without empty parentheses.
QString WithReason(const QString& text, const std::string& reason) {
  return reason.empty() ? text : text + QStringLiteral(" (") + Text(reason) + QStringLiteral(")");
}

}  // namespace

QString DatabaseLine(const host::UpdateCheck& check) {
  const DatabaseStatus& db = check.database;
  // The failure is told only when nothing was offered: if a database was found in spite of a
  // problem, the lines below describe that one.
  if (Failed(check, CheckProblem::Part::kDatabases) && !db.offered) {
    return QStringLiteral("Databasen kunde inte jämföras med servern");
  }
  if (!db.offered) return QStringLiteral("Servern erbjuder ingen databas för enheten");
  if (!db.newer) return QStringLiteral("Databasen är aktuell");
  // Both values go into one arg call, which replaces in a single pass: a "%2" inside the
  // description is shown as it stands instead of being taken for the date's place.
  return QStringLiteral("Ny databas finns: %1, daterad %2")
      .arg(Text(db.description), DayText(db.date));
}

QString InstalledDatabaseLine(const host::UpdateCheck& check) {
  const DatabaseStatus& db = check.database;
  // A recorded installation gives name and day; the unit's own day comes without a name and is
  // marked as the unit's word.
  switch (db.installed) {
    case DatabaseStatus::Installed::kRecorded:
      return QStringLiteral("%1, daterad %2")
          .arg(Text(db.installed_name), DayText(db.installed_date));
    case DatabaseStatus::Installed::kUnitDay:
      return QStringLiteral("installerad %1 (enligt enheten)").arg(DayText(db.installed_date));
    case DatabaseStatus::Installed::kUnknown:
      break;
  }
  return QStringLiteral("okänd");
}

QString FirmwareLine(const host::UpdateCheck& check) {
  // Asked before `newer`, since an unset `newer` after a failed comparison would otherwise read as
  // up to date.
  if (Failed(check, CheckProblem::Part::kFirmware)) {
    return QStringLiteral("Programvaran kunde inte jämföras med servern");
  }
  if (!check.firmware.newer) return QStringLiteral("Programvaran är aktuell");
  return QStringLiteral("Ny programvara finns: %1").arg(Text(check.firmware.description));
}

QString ProblemLine(const host::UpdateCheck& check) {
  QStringList texts;
  for (const CheckProblem& p : check.problems) {
    // Two parts can fail for the same reason, such as a server that gives no answer; the text is
    // then shown once, at its first place.
    if (!texts.contains(Text(p.text))) texts.push_back(Text(p.text));
  }
  if (texts.isEmpty()) return {};
  return QStringLiteral("Kunde inte söka uppdateringar: ") + texts.join(QStringLiteral("; "));
}

QString DurationText(double seconds) {
  // Rounds up and never goes below one second: 0 gives "ca 1 s", 59.2 becomes 60 and gives "ca 1
  // min 0 s", 200 gives "ca 3 min 20 s".
  const long whole = std::lround(std::ceil(std::max(seconds, 1.0)));
  if (whole < 60) return QStringLiteral("ca %1 s").arg(whole);
  return QStringLiteral("ca %1 min %2 s").arg(whole / 60).arg(whole % 60);
}

QString PlanQuestion(const host::UpdatePlan& plan) {
  QString question = QStringLiteral("Uppdatera enheten i dessa steg?\n");
  int number = 1;
  for (const PlanStep& step : plan.steps) {
    QString line = QStringLiteral("\n%1. %2").arg(number++).arg(StepName(step.kind));
    // The description is appended after the arg calls, so a percent sign in it is not taken for a
    // placeholder.
    if (!step.description.empty()) line += QStringLiteral(": ") + Text(step.description);
    line += QStringLiteral(" – %1, %2").arg(SizeText(step.Bytes()), DurationText(step.Seconds()));
    question += line;
  }
  // The total comes from the plan, not from the rounded step times, so the times shown need not
  // add up to it.
  question += QStringLiteral(
                  "\n\nI allt %1. Enheten måste vara inkopplad tills uppdateringen är "
                  "klar: dra inte ur den och koppla inte från den.")
                  .arg(DurationText(plan.Seconds()));
  return question;
}

QString OutcomeText(const TPathvaneSivrek& unit, const host::UpdatePlan& plan,
                    const host::UpdateOutcome& outcome) {
  using Result = host::UpdateOutcome::Result;
  using Why = host::UpdateOutcome::Why;
  if (outcome.result == Result::kDone) {
    return outcome.position_memory_unfit
               ? QStringLiteral(
                     "Enheten är uppdaterad. Inga egna positioner behölls (enhetens "
                     "positionsminne passar inte enheten).")
               : QStringLiteral("Enheten är uppdaterad.");
  }
  // `stopped_at` is an index into the plan's steps. One past the end falls back to the backup,
  // whose sentences say that nothing was written.
  const PlanStep::Kind kind = outcome.stopped_at < plan.steps.size()
                                  ? plan.steps[outcome.stopped_at].kind
                                  : PlanStep::Kind::kBackup;
  // The steps before the one that stopped are done.
  QString done;
  // Only a finished database is worth a sentence here. With the steps backup, database, firmware
  // and `stopped_at` 2, the loop passes 0 and 1 and `done` tells that the new database is
  // installed; with `stopped_at` 1 it stays empty.
  for (std::size_t i = 0; i < outcome.stopped_at && i < plan.steps.size(); ++i) {
    if (plan.steps[i].kind == PlanStep::Kind::kDatabase) {
      done += QStringLiteral(" Den nya databasen är installerad.");
    }
  }
  if (outcome.result == Result::kCancelled) {
    // A cancelled backup is worded like a step that never began, because it leaves nothing written
    // to the unit. The step's name is lowercased as it stands inside the sentence.
    if (!outcome.inside_step || kind == PlanStep::Kind::kBackup) {
      return QStringLiteral(
                 "Uppdateringen avbröts före steget %1; inget av det skrevs till "
                 "enheten.")
                 .arg(StepName(kind).toLower()) +
             done;
    }
    if (kind == PlanStep::Kind::kDatabase) {
      // The warning about date and position count in the EEPROM is given for IsSivrek units only;
      // for others just the database itself is in doubt.
      return (unit.IsSivrek ? QStringLiteral("Installationen avbröts: enhetens EEPROM kan redan ha "
                                             "den nya databasens datum och antal egna positioner, "
                                             "och databasen i flashminnet kan vara ofullständig. "
                                             "Installera en databas igen.")
                            : QStringLiteral("Installationen avbröts under programmeringen: "
                                             "databasen i enheten kan vara ofullständig. "
                                             "Installera en databas igen.")) +
             done;
    }
    return QStringLiteral("Installationen avbröts; enheten har kvar sin gamla programvara.") + done;
  }
  switch (kind) {
    case PlanStep::Kind::kBackup:
      // A store problem has its own Swedish text and takes precedence over the general sentence
      // with the raw error.
      if (outcome.store_problem) return SwedishStoreText(*outcome.store_problem) + done;
      return WithReason(
                 QStringLiteral("Säkerhetskopian kunde inte tas; inget skrevs till enheten."),
                 outcome.error) +
             done;
    case PlanStep::Kind::kDatabase:
      // The first two reasons stop before the database is written, so they say that nothing was
      // installed. The default must assume a partly written database and asks for a new
      // installation.
      switch (outcome.why) {
        case Why::kPositions:
          return WithReason(QStringLiteral("Enhetens egna positioner kunde inte läsas; inget "
                                           "installerades."),
                            outcome.error);
        case Why::kDownload:
          return WithReason(QStringLiteral("Databasen kunde inte hämtas, eller den klarade inte "
                                           "kontrollen; inget installerades."),
                            outcome.error);
        case Why::kReadBack:
          // `error` holds the address of the difference here, not a reason, and the "h" after it
          // marks it as hexadecimal.
          return QStringLiteral(
                     "Databasen som lästes tillbaka skiljer sig från avbilden på adress "
                     "%1h: installera databasen igen.")
              .arg(Text(outcome.error));
        default:
          return WithReason(QStringLiteral("Databasen kunde inte installeras."), outcome.error) +
                 QStringLiteral(
                     " Databasen i enheten kan vara ofullständig: installera en "
                     "databas igen.");
      }
    case PlanStep::Kind::kFirmware:
      if (outcome.why == Why::kVersionUnchanged) {
        // For this reason `error` holds the version the unit still reports.
        return QStringLiteral("Enheten startade om men har programvaran %1.")
                   .arg(Text(outcome.error)) +
               done;
      }
      // The installation writes its backup back after a failed transfer, but not to a unit
      // that went away.
      return WithReason(QStringLiteral("Programvaran kunde inte installeras."), outcome.error) +
             QStringLiteral(
                 " Enhetens flashminne kan vara delvis överskrivet: anslut enheten "
                 "igen och uppdatera den på nytt.") +
             done;
  }
  return {};
}

}  // namespace unit_window
