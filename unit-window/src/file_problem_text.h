// The window's words for a file the host library would not take (an image that cannot be read
// or does not fit the unit, an export that cannot be written), in Swedish.
#pragma once

#include <string>

#include "host/errors.h"
#include "host/file_problem.h"

namespace unit_window {

std::string SwedishFileText(const host::FileProblem& problem);
// The Swedish line for a failure of the host library over a file; another failure keeps its
// own words.
std::string FailureText(const host::Failure& failure);

}  // namespace unit_window
