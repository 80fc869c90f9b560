#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace platform {
namespace {

// Qt 6 names its standard buttons under "QPlatformTheme"; the older all-in-one translation
// (the only Swedish one Debian ships for Qt 6.4) has the same texts under "QDialogButtonBox".
class SwedishQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    QString text = QTranslator::translate(context, source, disambiguation, n);
    if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0) {
      text = QTranslator::translate("QDialogButtonBox", source, disambiguation, n);
    }
    return text;
  }
};

}  // namespace

QTranslator* InstallSwedishQtTexts() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return nullptr;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new SwedishQtTexts(application);
  for (const char* name : {"qtbase_sv", "qt_sv"}) {
    if (translator->load(QString::fromLatin1(name), folder) &&
        QCoreApplication::installTranslator(translator)) {
      return translator;
    }
  }
  delete translator;
  return nullptr;
}

}  // namespace platform
