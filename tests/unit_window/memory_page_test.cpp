// Minne: the flash index and the flash content check of units opened from images and of a
// connected emulated unit, against what tripbook-unit's flash-map and check-flash report for
// the same image.
#include <QListWidget>
#include <QTableWidget>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "database_image.h"
#include "host/device_text.h"
#include "journal_units.h"
#include "platform/qt_string_list.h"
#include "test_files.h"
#include "unit_window_fixture.h"

namespace unit_window_test {
namespace {

using cli_test::HexDigits;
using nlohmann::json;

const QString kPage = QStringLiteral("Minne");

// The image overwrites the flash from address 0 and the rest stays as DescribeSivrek left it.
// std::copy checks no bounds, so the image must not be longer than the unit's flash.
ue::UnitDescription DatabaseUnit() {
  ue::UnitDescription unit = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
  const std::vector<uint8_t> image = database_image::DatabaseImage().bytes;
  std::copy(image.begin(), image.end(), unit.flash.begin());
  return unit;
}

// A camera far off the earth: the index is valid, the content is not.
ue::UnitDescription SpoiltDatabaseUnit() {
  ue::UnitDescription unit = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
  database_image::DatabaseImage image;
  // 200 degrees is outside the range of any latitude or longitude, and 91.5 is past the pole. The
  // camera has to be placed before the copy below, which takes the bytes as they are then.
  image.Camera(1, 91.5f, 200.0f);
  std::copy(image.bytes.begin(), image.bytes.end(), unit.flash.begin());
  return unit;
}

// SivrekJournalUnit takes a slot count, and its default argument is not part of its type, so its
// address does not fit MemoryCase::unit. This wrapper takes no argument and does.
ue::UnitDescription JournalUnit() {
  return SivrekJournalUnit();
}

struct MemoryCase {
  const char* name;
  // A function, not a finished description, so that the memories are built when the test runs and
  // not when the cases are registered.
  ue::UnitDescription (*unit)();
  // Chooses the command line's identification option and the image request's field, and whether
  // the page is expected at all.
  bool sivrek;
};

// googletest finds this by argument-dependent lookup and names the case in its messages instead of
// dumping the struct's bytes.
void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << c.name;
}

class MemoryPageTest : public UnitWindowTest, public ::testing::WithParamInterface<MemoryCase> {
 protected:
  // OpenImages replaces the open_image dialog with one that answers for its own test, so the
  // dialogs are reset before the window fixture is torn down.
  void TearDown() override {
    unit_window::UseStandardDialogs();
    UnitWindowTest::TearDown();
  }

  // tripbook-unit's --json answer of `command` for the unit described by `unit`, on its images.
  json Cli(const ue::UnitDescription& unit, bool sivrek, std::vector<std::string> command) {
    const std::string flash = folder_.Write("cli.flash", unit.flash);
    std::vector<std::string> args = {"--json", sivrek ? "--sivrek-type" : "--pathvane-id",
                                     HexDigits(unit.identification), "--flash", flash};
    if (command.front() == "check-flash") command.push_back(flash);
    args.insert(args.end(), command.begin(), command.end());
    const cli_test::Finished run = cli_test::RunTripbookUnit(args);
    // Holds the status of the latest run only; a second call overwrites it.
    cli_status_ = run.status;
    // Parsing an empty text would throw, so a silent run is recorded as a failure and answered
    // with an empty object.
    EXPECT_FALSE(run.out.empty()) << run.err;
    return run.out.empty() ? json::object() : json::parse(run.out);
  }

  void OpenImages(const ue::UnitDescription& unit, bool sivrek) {
    unit_window::ImageRequest request;
    (sivrek ? request.sivrek_type : request.pathvane_id) = HexDigits(unit.identification);
    request.flash_file = folder_.Write("unit.flash", unit.flash);
    request.eeprom_file = folder_.Write("unit.eeprom", unit.eeprom);
    // The request is captured by copy because the dialog function stays installed after this
    // method has returned. It must be in place before the click that asks for it.
    unit_window::WindowDialogs().open_image = [request](QWidget*) { return request; };
    Click(QStringLiteral("Öppna avbild…"));
    // There is no wait here: the unit must be open when Click returns. A failed ASSERT leaves only
    // this helper, not the test that called it.
    ASSERT_TRUE(window_->HasUnit()) << Text("Anslutning");
  }

  void ClickAndWait(const QString& button) {
    Click(button);
    ASSERT_TRUE(WaitIdle(180)) << button.toStdString();
  }

  static std::string Cell(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* item = table.item(row, column);
    return item != nullptr ? item->text().toStdString() : "(no cell)";
  }
  // Base 0 takes the notation from the prefix, so "0x20000" and "131072" give the same number.
  // Text without a number, such as Cell's "(no cell)", throws and fails the test.
  static uint64_t Number(const std::string& text) { return std::stoull(text, nullptr, 0); }

  // The page's map against flash-map --json.
  void ExpectMapAsCli(const json& cli) {
    ASSERT_TRUE(cli["ok"].get<bool>()) << cli.dump();
    EXPECT_EQ(Text("Flashkarta"), "Flashkartan är giltig.");
    EXPECT_EQ(Number(Text("Antal områden")), cli["records"].get<uint64_t>());
    EXPECT_EQ(Number(Text("Första lediga adress")), cli["first_free"].get<uint64_t>());
    EXPECT_EQ(Text("Ledigt minne"), std::to_string(cli["free"].get<uint64_t>()) + " byte");
    const QTableWidget& table = *Find<QTableWidget>(QStringLiteral("Områden"));
    const json& areas = cli["areas"];
    // The row count must match before the loop, which indexes the command's areas by table row.
    ASSERT_EQ(static_cast<std::size_t>(table.rowCount()), areas.size());
    // Two empty lists would agree without comparing anything.
    EXPECT_GT(areas.size(), 0U);
    // The JSON keys in the order of the table's columns.
    const char* keys[] = {"type", "start", "stop", "records", "index"};
    for (int row = 0; row < table.rowCount(); ++row) {
      for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(Number(Cell(table, row, column)),
                  areas[static_cast<std::size_t>(row)][keys[column]].get<uint64_t>())
            << "row " << row << " " << keys[column];
      }
    }
    // The listing beside the table is the one the command prints.
    std::vector<std::string> lines;
    const auto* list = Find<QListWidget>(QStringLiteral("Flashkartans rader"));
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
    EXPECT_EQ(lines, cli["lines"].get<std::vector<std::string>>());
  }

  // The page's check against check-flash --json.
  void ExpectCheckAsCli(const json& cli) {
    if (cli["ok"].get<bool>()) {
      EXPECT_EQ(Text("Kontroll"), "Flashinnehållet klarade kontrollen.");
    } else {
      // The window shows the library's Swedish reason, tripbook-unit says it in English.
      const std::string prefix = "Flashinnehållet klarade inte kontrollen: ";
      const std::string shown = Text("Kontroll");
      // Has to stop here if the prefix is absent, since the substr below cuts it off by length.
      ASSERT_EQ(shown.rfind(prefix, 0), 0U) << shown;
      EXPECT_EQ(host::EnglishDeviceText(shown.substr(prefix.size())),
                cli["message"].get<std::string>());
    }
  }

  cli_test::TestFolder folder_;
  int cli_status_ = -1;
};

TEST_P(MemoryPageTest, OpenedImagesShowTheMapAndCheckAsTheCommandLine) {
  const MemoryCase& c = GetParam();
  const ue::UnitDescription unit = c.unit();
  SearchFinds("/nonexistent/ttyACM0");
  Open();
  OpenImages(unit, c.sivrek);
  const json map = Cli(unit, c.sivrek, {"flash-map"});
  const json check = Cli(unit, c.sivrek, {"check-flash"});
  if (!c.sivrek) {
    // No flash index: the command refuses, the page is not offered.
    EXPECT_FALSE(map.value("ok", true)) << map.dump();
    // The status is that of check-flash, the later run; flash-map's refusal is read from its "ok",
    // where a missing field counts as a failure too.
    EXPECT_NE(cli_status_, 0);
    EXPECT_FALSE(ShowPage(kPage));
    return;
  }
  ASSERT_TRUE(ShowPage(kPage));
  ClickAndWait(QStringLiteral("Läs flashkartan"));
  ExpectMapAsCli(map);
  ClickAndWait(QStringLiteral("Kontrollera flashinnehållet"));
  ExpectCheckAsCli(check);
  // Gone with the images: the page is emptied and nothing on it can be started.
  Click(QStringLiteral("Koppla från"));
  EXPECT_EQ(Text("Flashkarta"), "");
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Läs flashkartan"))->isEnabled());
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Kontrollera flashinnehållet"))->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Images, MemoryPageTest,
                         ::testing::Values(MemoryCase{"SivrekDatabase", DatabaseUnit, true},
                                           MemoryCase{"SivrekSpoiltDatabase", SpoiltDatabaseUnit,
                                                      true},
                                           MemoryCase{"SivrekJournal", JournalUnit, true},
                                           MemoryCase{"Pathvane", PathvaneJournalUnit, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// A connected unit's index is read from it, and its whole flash is read for the check.
TEST_F(MemoryPageTest, ConnectedUnitShowsTheMapAndCheckOfItsFlash) {
  const ue::UnitDescription description = SpoiltDatabaseUnit();
  OpenOn(description);
  ASSERT_TRUE(ShowPage(kPage));
  ClickAndWait(QStringLiteral("Läs flashkartan"));
  ExpectMapAsCli(Cli(description, true, {"flash-map"}));
  ClickAndWait(QStringLiteral("Kontrollera flashinnehållet"));
  const json check = Cli(description, true, {"check-flash"});
  // Makes sure the comparison below takes the branch for a failed check, with its translated
  // reason.
  EXPECT_FALSE(check["ok"].get<bool>());
  ExpectCheckAsCli(check);
  // At least two commands with these letters must have reached the emulated unit.
  EXPECT_GT(Heard('d') + Heard('e') + Heard('s') + Heard('o'), 1U) << Letters();
}

// HasUnit is asserted first, because the page could also be absent merely for want of a unit. The
// button is still found in the window, but disabled.
TEST_F(MemoryPageTest, ConnectedPathvaneUnitHasNoMemoryPage) {
  OpenOn(PathvaneJournalUnit());
  ASSERT_TRUE(window_->HasUnit());
  EXPECT_FALSE(ShowPage(kPage));
  EXPECT_FALSE(Find<QAbstractButton>(QStringLiteral("Läs flashkartan"))->isEnabled());
}

}  // namespace
}  // namespace unit_window_test
