// What a unit holds when a write could not be finished (the unit went away, or its flash could
// not be written back), and what to do, in the window's words.
#pragma once

#include <QString>

class TPathvaneSivrek;

namespace unit_window {

// The firmware installation's image (or part of it) lies at the start of the data flash and the
// backup of what it covered was not written back (the library's kErrorFlashNotRestored); begins
// in lower case, to follow a lead-in.
QString FlashNotRestoredText(bool sivrek);

// The line for a unit that went away; `after_write` when during an operation that wrote it.
QString LostUnitText(const TPathvaneSivrek& unit, bool after_write);

}  // namespace unit_window
