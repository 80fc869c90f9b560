// Every test executable that links qt_test_application.cpp runs its tests
// inside one QApplication, created before the first test and destroyed after
// the last. The platform plugin comes from QT_QPA_PLATFORM (offscreen in CTest).
#pragma once

#include <chrono>
#include <functional>

namespace tests {

// Handles Qt events until `done` returns true or `seconds` have passed;
// returns `done`'s last answer.
bool ProcessEventsUntil(const std::function<bool()>& done, int seconds = 20);

}  // namespace tests
