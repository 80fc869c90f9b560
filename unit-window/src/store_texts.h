// The window's words for what the unit's store holds: a history line, a backup.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include "host/unit_store.h"

namespace unit_window {

// One history line as the window lists it.
QString HistoryText(const nlohmann::ordered_json& entry);
// A backup in one line: "2027-01-04 06:15, före databasinstallation (20270104T051500Z)".
QString BackupText(const host::BackupSummary& backup);

}  // namespace unit_window
