// The window's words for a port that could not be opened: the reason the host library found
// and its remedies, in Swedish.
#pragma once

#include <QString>

#include "host/port_access.h"

namespace unit_window {

QString PortProblemText(const host::PortProblem& problem);

}  // namespace unit_window
