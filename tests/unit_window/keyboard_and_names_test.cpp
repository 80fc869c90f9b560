// The window from the keyboard and as assistive technology sees it (in process): Enter presses
// the focused button, Tab leaves a table, the Alt shortcuts of what one page shows are distinct,
// Ctrl+1 ... Ctrl+N show the tabs; the window starts on the page that fits the unit; a value
// label is read as "Caption: value", the value it shows now. The memo's lines carry their time,
// and "Anslut" without a unit says there is none.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest/QTest>
#include <map>
#include <string>
#include <vector>

#include "journal_units.h"
#include "platform/clock.h"
#include "unit_panel.h"
#include "unit_window_fixture.h"

namespace unit_window_test {
namespace {

using unit_window_test::PrintTo;

class KeyboardTest : public UnitWindowTest {
 protected:
  QTabWidget* Tabs() const { return Find<QTabWidget>(QStringLiteral("Sidor")); }
  std::string CurrentTab() const { return Tabs()->tabText(Tabs()->currentIndex()).toStdString(); }
  void Activate() {
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(WaitFor([this] { return window_->isActiveWindow(); }, 10));
  }
  static QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name) : QStringLiteral("(none)");
  }
};

TEST_F(KeyboardTest, EnterPressesTheFocusedButton) {
  OpenOn(SivrekJournalUnit(100));
  Activate();
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  auto* download = Find<QPushButton>(QStringLiteral("Hämta körjournal"));
  download->setFocus();
  ASSERT_TRUE(WaitFor([download] { return download->hasFocus(); }, 10));
  QTest::keyClick(download, Qt::Key_Return);
  ASSERT_TRUE(WaitIdle());
  // The download ran: its outcome is shown.
  EXPECT_NE(Text("Resultat"), "");
  // Every push button of the window takes Enter.
  for (const QPushButton* button : window_->findChildren<QPushButton*>()) {
    EXPECT_TRUE(button->autoDefault()) << button->objectName().toStdString();
  }
}

TEST_F(KeyboardTest, TabLeavesATable) {
  OpenOn(SivrekJournalUnit(100));
  Activate();
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  Click(QStringLiteral("Hämta körjournal"));
  ASSERT_TRUE(WaitIdle());
  auto* trips = Find<QTableWidget>(QStringLiteral("Resor"));
  ASSERT_GT(trips->rowCount(), 0);
  trips->setFocus();
  trips->setCurrentCell(0, 0);
  ASSERT_TRUE(WaitFor([trips] { return trips->hasFocus(); }, 10));
  QTest::keyClick(trips, Qt::Key_Tab);
  EXPECT_TRUE(WaitFor([trips] { return !trips->hasFocus(); }, 10));
  for (const QAbstractItemView* view : window_->findChildren<QAbstractItemView*>()) {
    EXPECT_FALSE(view->tabKeyNavigation()) << view->objectName().toStdString();
  }
}

// What one page shows together with the panel and "Avbryt": every push button has an Alt
// shortcut, and no two of them (nor a caption's) share one.
TEST_F(KeyboardTest, ShortcutsOfWhatIsShownAreDistinct) {
  OpenOn(SivrekJournalUnit(100));
  using Keys = std::vector<std::pair<QKeySequence, QString>>;
  std::map<const unit_window::UnitPage*, Keys> keys;  // nullptr: outside the pages
  const auto owner = [](const QObject* object) -> const unit_window::UnitPage* {
    for (; object != nullptr; object = object->parent()) {
      if (const auto* page = qobject_cast<const unit_window::UnitPage*>(object)) return page;
    }
    return nullptr;
  };
  for (const QPushButton* button : window_->findChildren<QPushButton*>()) {
    keys[owner(button)].emplace_back(QKeySequence::mnemonic(button->text()), button->objectName());
  }
  for (const QLabel* label : window_->findChildren<QLabel*>()) {
    const QKeySequence key = QKeySequence::mnemonic(label->text());
    if (label->buddy() != nullptr && !key.isEmpty()) {
      keys[owner(label)].emplace_back(key, label->text());
    }
  }
  ASSERT_GE(keys[nullptr].size(), 4U);  // Anslut, Öppna avbild…, Koppla från, Avbryt
  for (const unit_window::UnitPage* page : window_->Pages()) {
    Keys shown = keys[nullptr];
    shown.insert(shown.end(), keys[page].begin(), keys[page].end());
    QSet<QKeySequence> seen;
    for (const auto& [key, name] : shown) {
      EXPECT_FALSE(key.isEmpty()) << page->Title().toStdString() << ": " << name.toStdString();
      EXPECT_FALSE(seen.contains(key)) << page->Title().toStdString() << ": " << name.toStdString()
                                       << " " << key.toString().toStdString();
      seen.insert(key);
    }
  }
}

TEST_F(KeyboardTest, ControlAndANumberShowTheTab) {
  OpenOn(SivrekJournalUnit(100));
  Activate();
  QTabWidget* tabs = Tabs();
  for (int i = tabs->count() - 1; i >= 0; --i) {
    if (!tabs->isTabEnabled(i)) continue;
    QTest::keyClick(window_.get(), static_cast<Qt::Key>(Qt::Key_1 + i), Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), i) << tabs->tabText(i).toStdString();
  }
}

struct StartCase {
  const char* name;
  ue::UnitDescription unit;
  const char* start;
};

class StartPageTest : public KeyboardTest, public ::testing::WithParamInterface<StartCase> {};

// Every connected unit starts on Översikt, which says at once whether it is up to date.
TEST_P(StartPageTest, TheWindowStartsOnThePageThatFitsTheUnit) {
  OpenOn(GetParam().unit);
  EXPECT_EQ(CurrentTab(), GetParam().start);
  // Gone from its last page, which stays shown; back, it starts on its page again.
  QTabWidget* tabs = Tabs();
  int last = tabs->count() - 1;
  while (last > 0 && !tabs->isTabEnabled(last)) --last;
  const std::string last_title = tabs->tabText(last).toStdString();
  ASSERT_NE(last_title, GetParam().start);
  tabs->setCurrentIndex(last);
  unit_->Unplug();
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit(); }));
  EXPECT_EQ(CurrentTab(), last_title);
  unit_->PlugIn();
  ASSERT_TRUE(WaitFor([this] { return window_->HasUnit() && !window_->Runner().Busy(); }));
  EXPECT_EQ(CurrentTab(), GetParam().start);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StartPageTest,
    ::testing::Values(StartCase{"SivrekJournal", SivrekJournalUnit(100), "Översikt"},
                      StartCase{"PathvaneJournal", PathvaneJournalUnit(), "Översikt"},
                      StartCase{"Sivrek", ue::DescribeUnit(ue::UnitKind::kSivrek32Mbit),
                                "Översikt"},
                      StartCase{"PathvaneFtdi9600",
                                ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600), "Översikt"}),
    [](const ::testing::TestParamInfo<StartCase>& c) { return std::string(c.param.name); });

// The panel's values as assistive technology reads them, and a change announced.
TEST_F(KeyboardTest, ValueLabelsAreReadWithTheirValue) {
  OpenOn(ue::UnitKind::kSivrek32Mbit);
  auto* version = Find<QLabel>(QStringLiteral("Version"));
  ASSERT_FALSE(version->text().isEmpty());
  EXPECT_EQ(AccessibleName(version), QStringLiteral("Version: ") + version->text());
  const QLabel* caption = nullptr;
  for (const QLabel* label : window_->findChildren<QLabel*>()) {
    if (label->buddy() == version) caption = label;
  }
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), QStringLiteral("Version:"));
  EXPECT_EQ(caption->accessibleName(), QStringLiteral("Version"));
  EXPECT_EQ(AccessibleName(Find<QLabel>(QStringLiteral("Serienummer"))),
            QStringLiteral("Serienummer: ") + Find<QLabel>(QStringLiteral("Serienummer"))->text());
  // Buttons read without the "&" of their shortcut.
  EXPECT_EQ(AccessibleName(Find<QPushButton>(QStringLiteral("Koppla från"))),
            QStringLiteral("Koppla från"));

  // Emptied, a value label reads as its caption; the name follows the text shown now.
  unit_->Unplug();
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit(); }));
  EXPECT_EQ(AccessibleName(version), QStringLiteral("Version"));
  EXPECT_EQ(AccessibleName(Find<QLabel>(QStringLiteral("Anslutning"))),
            QStringLiteral("Anslutning: ") + unit_window::UnitPanel::kNoUnitText);
}

TEST_F(KeyboardTest, ConnectWithoutAUnitSaysThereIsNoneAtTheTimeOfTheClock) {
  platform::FixedClock clock(platform::EncodeDateTime(2026, 5, 4, 13, 5, 9, 0));
  platform::SetClock(&clock);
  SearchFinds("/nonexistent/ttyACM0");
  Open();
  ASSERT_TRUE(WaitIdle());
  Click(QStringLiteral("Anslut"));
  ASSERT_TRUE(WaitIdle());
  platform::SetClock(nullptr);
  EXPECT_EQ(Text("Anslutning"), "Ingen enhet hittades: anslut enheten med USB-kabeln");
  const QStringList lines = window_->Memo().toPlainText().split(u'\n');
  EXPECT_TRUE(lines.contains(
      QStringLiteral("13:05:09 Ingen enhet hittades: anslut enheten med USB-kabeln")))
      << window_->Memo().toPlainText().toStdString();
  EXPECT_FALSE(window_->HasUnit());
}

}  // namespace
}  // namespace unit_window_test
