// The window's writes to the unit: each behind a verified backup in the unit's store
// (host::RunUnitWrite), and the window's words for what the store refuses.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "device/pathvane_sivrek.h"
#include "host/store_problem.h"
#include "host/unit_positions.h"
#include "host/unit_write.h"
#include "host/update_writer.h"

namespace unit_window {

// Where the window keeps the units' stores (--data-dir); empty: the default. Set at start.
std::string& WindowDataDirectory();

// On the device-work thread: runs `write` through host::RunUnitWrite, with the backup unless
// `backup` is false (the box in the confirmation was cleared); the memo says when the backup
// has been taken.
host::UnitWriteResult RunWindowWrite(TPathvaneSivrek& unit, host::UnitWriteRequest request,
                                     bool backup, const std::function<bool()>& write);

// How the window writes: into its store, with the backup unless `backup` is false; the memo
// says when the backup has been taken.
host::UnitWriteSettings WindowWriteSettings(TPathvaneSivrek& unit, bool backup);

// The update's writer (host::UpdateWriter) into the window's store, with the backup unless
// `backup` is false; the memo says when each backup has been taken.
host::UpdateWriter WindowUpdateWriter(TPathvaneSivrek& unit, bool backup);

// The Swedish line for a problem of the store, with what helps.
QString SwedishStoreText(const host::StoreProblem& problem);

// What the window says after a write about the backup taken before it.
QString BackupLine(const host::UnitWriteResult& result);

}  // namespace unit_window
