// Qt's own texts (the standard buttons, the file and message dialogs) in Swedish, like the rest
// of the windows, from the system's Qt translations (Debian: qt6-translations-l10n).
#pragma once

#include <QTranslator>

namespace platform {

// Installs the Swedish Qt translation on the running application: "qtbase_sv" where the system
// has it, else the older all-in-one "qt_sv". The translator belongs to the application. Null,
// and Qt's English texts, when neither is installed.
QTranslator* InstallSwedishQtTexts();

}  // namespace platform
