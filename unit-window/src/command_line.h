// The window's command line: the options of tripbook-unit that say where the unit and the
// servers are, and an offline unit's images, with their help in Swedish like the rest of the
// window.
#pragma once

#include <CLI/CLI.hpp>

#include "host/option_help.h"
#include "window_options.h"

namespace unit_window {

// The Swedish help texts of the host library's options.
const host::OptionHelp& SwedishOptionHelp();

// Gives `app` the window's name, description, --help, --version and options, read into
// `options`. Qt's own options (-platform, -style ...) are left for QApplication. A parse error
// is told in Swedish by app.exit.
void SetUpCommandLine(CLI::App& app, WindowOptions& options);

}  // namespace unit_window
