// Översikt's sentences: what the update check found, the plan to confirm, how the update ended.
#pragma once

#include <QString>

#include "host/update_check.h"
#include "host/update_plan.h"

class TPathvaneSivrek;

namespace unit_window {

// "Databasen är aktuell", "Ny databas finns: NAME, daterad DATE", ...
QString DatabaseLine(const host::UpdateCheck& check);
// What the unit holds: "Sverige, daterad 2025-01-15", "installerad 2026-06-01", "okänd".
QString InstalledDatabaseLine(const host::UpdateCheck& check);
// "Programvaran är aktuell", "Ny programvara finns: DESCRIPTION", ...
QString FirmwareLine(const host::UpdateCheck& check);
// "Kunde inte söka uppdateringar: …" with each of the library's texts once; empty without.
QString ProblemLine(const host::UpdateCheck& check);

// "ca 12 s", "ca 3 min 20 s".
QString DurationText(double seconds);
// The confirmation: every step with its size and time, and that the unit must stay plugged in.
QString PlanQuestion(const host::UpdatePlan& plan);
// How the update ended and what the unit now holds.
QString OutcomeText(const TPathvaneSivrek& unit, const host::UpdatePlan& plan,
                    const host::UpdateOutcome& outcome);

}  // namespace unit_window
