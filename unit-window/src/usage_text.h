// The window's words for a refused command-line option, in Swedish: the host library's
// refusals (what tripbook-unit says in English) and CLI11's own parse errors.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "host/errors.h"
#include "host/usage_problem.h"

namespace unit_window {

std::string SwedishUsageText(const host::UsageProblem& problem);
// The Swedish line for a refusal of the host library; another refusal keeps its own words.
std::string UsageErrorText(const host::UsageError& error);
// The same refusal of an image opened with "Öppna avbild…": named by the dialog's fields
// ("Identifiering", "Flashavbild", …), never by the command line's options.
std::string DialogUsageText(const host::UsageError& error);
// The Swedish line for an error CLI11 raised while reading the command line.
std::string ParseErrorText(const CLI::Error& error);

}  // namespace unit_window
