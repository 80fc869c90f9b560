// The update check and plan as updates and update show them: run on the connected unit, written
// as text lines and as JSON values.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/update_check.h"
#include "host/update_plan.h"

namespace cli {

class Session;

// Connects the servers and the unit and runs the check.
host::UpdateCheck CheckUnit(Session& session);

// The unit, the database and the firmware as JSON, with "newer": the files newer than the unit
// holds, and "problems".
nlohmann::ordered_json CheckJson(const TPathvaneSivrek& d, const host::UpdateCheck& check);
// Prints the check as text: one line each for the database and the firmware.
void PrintCheck(Session& session, const host::UpdateCheck& check);

nlohmann::ordered_json PlanJson(const host::UpdatePlan& plan);
void PrintPlan(Session& session, const host::UpdatePlan& plan);

// A duration as "about 12 s" or "about 3 min 20 s".
std::string DurationText(double seconds);

}  // namespace cli
