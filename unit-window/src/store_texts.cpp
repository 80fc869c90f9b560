/*
 * Turns the store's JSON history entries and backup summaries into single lines of Swedish text.
 * HistoryText reads its values through Field and StateField, which give an empty string for what
 * an entry lacks, so an incomplete entry still yields a line. BackupText puts the backup's time
 * into local time and its operation code into words.
 */
#include "store_texts.h"

#include <optional>

#include "display_text.h"
#include "host/unit_records.h"
#include "platform/datetime.h"

namespace unit_window {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Strings come out without quotes and other values as their JSON text, so 3 becomes "3". A missing
// or null field gives an empty string.
std::string Field(const nlohmann::ordered_json& entry, const char* name) {
  const auto found = entry.find(name);
  if (found == entry.end() || found->is_null()) return {};
  return found->is_string() ? found->get<std::string>() : found->dump();
}

std::string StateField(const nlohmann::ordered_json& entry, const char* when, const char* name) {
  const auto state = entry.find(when);
  return state != entry.end() && state->is_object() ? Field(*state, name) : std::string();
}

QString OperationText(const std::string& operation) {
  if (operation == "database-install") return QStringLiteral("databasinstallation");
  if (operation == "firmware-install") return QStringLiteral("programvaruinstallation");
  if (operation == "journal-delete") return QStringLiteral("tömning av körjournalen");
  if (operation == "positions-reset") return QStringLiteral("tömning av positionsminnet");
  if (operation == "restore") return QStringLiteral("återställning");
  // An operation without a wording here is shown by its code, so a new one still appears.
  return Q(operation);
}

}  // namespace

QString HistoryText(const nlohmann::ordered_json& entry) {
  QString text = Q(Field(entry, "time")) + QStringLiteral("  ") + Q(Field(entry, "operation"));
  const std::string detail = Field(entry, "detail");
  if (!detail.empty()) text += QStringLiteral(" (%1)").arg(Q(detail));
  const std::string result = Field(entry, "result");
  // A refused operation ends the line here: no firmware, backup or error follows.
  if (result == "refused") return text + QStringLiteral("  vägrad: ") + Q(Field(entry, "refusal"));
  // Anything but "written" reads as failed, a missing result included.
  text += result == "written" ? QStringLiteral("  skriven") : QStringLiteral("  misslyckad");
  const std::string before = StateField(entry, "before", "firmware");
  const std::string after = StateField(entry, "after", "firmware");
  text += QStringLiteral("  programvara ") + Q(before);
  // The arrow appears only on a change: 2.4 before and 2.6 after gives "2.4 → 2.6", while 2.4
  // twice gives "2.4".
  if (after != before) text += QStringLiteral(" → ") + Q(after);
  const std::string backup = Field(entry, "backup");
  text += backup.empty() ? QStringLiteral("  ingen säkerhetskopia")
                         : QStringLiteral("  säkerhetskopia ") + Q(backup);
  const std::string error = Field(entry, "ErrorString");
  if (!error.empty()) text += QStringLiteral("  ") + Q(error);
  return text;
}

QString BackupText(const host::BackupSummary& backup) {
  const std::optional<TDateTime> utc = host::ParseLocalIso(backup.time);
  // A time that does not parse is shown as stored.
  const QString time = utc ? MinuteText(platform::UtcToLocal(*utc)) : Q(backup.time);
  return QStringLiteral("%1, före %2 (%3)")
      .arg(time, OperationText(backup.operation), Q(backup.id));
}

}  // namespace unit_window
