// How the window writes the library's values: dates as the journal shows them, the unit's
// options in words.
#pragma once

#include <QString>

#include "platform/datetime.h"

class TPathvaneSivrek;

namespace unit_window {

// "2026-05-01 10:00" (the value's own zone; the library's journal times are local).
QString MinuteText(TDateTime value);
// The unit's latest journal entry in local time (the unit keeps it in UTC); "ingen" when the
// unit has none.
QString LatestJournalText(const TPathvaneSivrek& unit);
// The unit's options, comma-separated ("Körjournal, Kamera, ..."); "inga" when it has none.
QString OptionsText(const TPathvaneSivrek& unit);

}  // namespace unit_window
