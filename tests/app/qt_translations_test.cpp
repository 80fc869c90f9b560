// Qt's own buttons in Swedish once the system's Qt translation is installed, as both programs
// do at start.
#include "platform/qt_translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include "qt_test_application.h"

namespace {

// Builds a new box on each call, so the text is looked up with the translators installed at that
// moment; the mnemonic mark is dropped, so "&Yes" gives "Yes".
QString StandardText(QDialogButtonBox::StandardButton which) {
  QDialogButtonBox box(which);
  return box.button(which)->text().remove(QLatin1Char('&'));
}

TEST(QtTranslationsTest, StandardButtonsSpeakSwedish) {
  // The English baseline shows that the Swedish below comes from the installed translator and not
  // from the surroundings.
  EXPECT_EQ(StandardText(QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
  QTranslator* translator = platform::InstallSwedishQtTexts();
  ASSERT_NE(translator, nullptr) << "no Swedish Qt translation (qt6-translations-l10n)";
  EXPECT_EQ(StandardText(QDialogButtonBox::Cancel), QStringLiteral("Avbryt"));
  EXPECT_EQ(StandardText(QDialogButtonBox::Yes), QStringLiteral("Ja"));
  EXPECT_EQ(StandardText(QDialogButtonBox::No), QStringLiteral("Nej"));
  EXPECT_EQ(StandardText(QDialogButtonBox::Save), QStringLiteral("Spara"));
  // The QApplication outlives this test, so a translator left installed would turn later tests'
  // buttons Swedish.
  QCoreApplication::removeTranslator(translator);
  delete translator;
  EXPECT_EQ(StandardText(QDialogButtonBox::Cancel), QStringLiteral("Cancel"));
}

}  // namespace
