// What a screen reader hears of the window, read over the accessibility bus (AT-SPI) by a
// separate client, as assistive technology reads it: every value the window shows is in the
// name of its label ("Version: 1.9"), every caption reads as itself, and a label emptied reads
// as its caption. Runs on its own X display with a private accessibility bus
// (with_accessibility_bus.sh); Qt's offscreen platform does not register with AT-SPI.
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QStringList>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "journal_units.h"
#include "overview_page.h"
#include "page_controls.h"
#include "pages_fixture.h"
#include "unit_panel.h"
#include "update_scenario.h"

namespace unit_window_test {
namespace {

// A role and a name, as the client read them.
using Node = std::pair<std::string, std::string>;

// With the loopback servers of the pages' tests, for Översikt's check.
class AccessibilityBusTest : public PagesTest {
 protected:
  // The window's tree as the client reads it now; empty when it could not be read.
  std::vector<Node> ReadTree() {
    QProcess reader;
    reader.start(QStringLiteral(TBF_ATSPI_PYTHON),
                 {QStringLiteral(TBF_ACCESSIBLE_TREE_READER),
                  QString::number(QCoreApplication::applicationPid()), QStringLiteral("60")});
    // The window answers the client's questions on this thread: keep it running meanwhile.
    const bool ended = WaitFor([&reader] { return reader.state() == QProcess::NotRunning; }, 240);
    if (!ended) {
      reader.kill();
      reader.waitForFinished();
      ADD_FAILURE() << "the accessibility client did not finish";
      return {};
    }
    const QString errors = QString::fromUtf8(reader.readAllStandardError());
    EXPECT_EQ(reader.exitCode(), 0) << errors.toStdString();
    std::vector<Node> nodes;
    for (const QString& line :
         QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
      const qsizetype tab = line.indexOf(u'\t');
      if (tab < 0) continue;
      nodes.emplace_back(line.left(tab).toStdString(), line.mid(tab + 1).toStdString());
    }
    return nodes;
  }

  // What the window's value labels should read as now: "Caption: value", or the caption.
  std::set<std::string> ExpectedValueNames() const {
    std::set<std::string> names;
    for (const QLabel* label : window_->findChildren<QLabel*>()) {
      const QString caption = unit_window::ValueCaption(label);
      if (caption.isEmpty()) continue;
      names.insert(
          (label->text().isEmpty() ? caption : caption + QStringLiteral(": ") + label->text())
              .toStdString());
    }
    return names;
  }

  // The expected label names that the client did not read, after reading until it read them
  // all (the bridge may lag behind the window on a busy machine) or a bound ran out.
  std::set<std::string> UnreadLabels(const std::set<std::string>& expected) {
    std::set<std::string> missing = expected;
    for (int round = 0; round < 5 && !missing.empty(); ++round) {
      std::set<std::string> read;
      for (const auto& [role, name] : ReadTree()) {
        if (role == "label") read.insert(name);
      }
      missing.clear();
      for (const std::string& name : expected) {
        if (!read.contains(name)) missing.insert(name);
      }
      if (!missing.empty()) WaitFor([] { return false; }, 1);
    }
    return missing;
  }

  static std::string Join(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += "\n  " + name;
    return text;
  }
};

TEST_F(AccessibilityBusTest, EveryShownValueIsReadWithItsCaption) {
  OpenOn(SivrekJournalUnit(100));
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  Click(QStringLiteral("Hämta körjournal"));
  ASSERT_TRUE(WaitIdle());
  // The values this unit shows, among them the ones a screen reader never heard.
  for (const char* label :
       {"Namn", "Version", "Minne", "Serienummer", "Resultat", "Minnesanvändning"}) {
    EXPECT_NE(Text(QString::fromUtf8(label)), "") << label;
  }
  std::set<std::string> expected = ExpectedValueNames();
  for (const char* caption : {"Namn", "Version", "Minne", "Serienummer", "Tillval",
                              "Senaste körjournal", "Minnesanvändning"}) {
    expected.insert(caption);  // the caption labels beside the values
  }
  EXPECT_EQ(UnreadLabels(expected), std::set<std::string>{}) << Join(expected);

  // Gone: the panel's values are emptied and read as their captions, the state as it is now.
  unit_->Unplug();
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit(); }));
  expected = ExpectedValueNames();
  EXPECT_TRUE(expected.contains(std::string("Anslutning: ") + unit_window::UnitPanel::kNoUnitText));
  EXPECT_EQ(UnreadLabels(expected), std::set<std::string>{}) << Join(expected);
}

// Översikt as a screen reader gets it once the check has run: the unit, and in words what is new.
TEST_F(AccessibilityBusTest, OverviewReadsTheUnitAndWhatIsNew) {
  const ue::UnitDescription unit = update_scenario::SivrekUnit();
  Serve("sivrek.txt", update_scenario::Catalogue(unit));
  Serve("sivrek/db.zip", update_scenario::DatabaseArchive());
  Serve("sivrek/fw.bin", update_scenario::SivrekFirmwareFile());
  web_->SetFirmwareAnswers(R"(["fw.bin"])", {});
  unit_window::WindowOptions options;
  options.check_updates_on_connect = true;
  Open(std::move(options));
  UseServers();
  Plug(unit);
  auto* page = qobject_cast<unit_window::OverviewPage*>(Page(QStringLiteral("Översikt")));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WaitFor(
      [&] { return window_->HasUnit() && !window_->Runner().Busy() && page->LastCheck(); }, 60));
  ASSERT_TRUE(ShowPage(QStringLiteral("Översikt")));
  const std::set<std::string> expected = {
      "Namn: Sivrek",
      "Modell: " + Text(QStringLiteral("Modell")),
      "Programvaruversion: " + Text(QStringLiteral("Programvaruversion")),
      "Databas: Ny databas finns: Sverige, daterad 2025-01-15",
      "Programvara: Ny programvara finns: Sivrek 2.4",
      "Databas",  // the captions beside the values
      "Programvara"};
  EXPECT_EQ(UnreadLabels(expected), std::set<std::string>{}) << Join(expected);
}

}  // namespace
}  // namespace unit_window_test
