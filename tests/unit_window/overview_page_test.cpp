// Översikt against emulated units and the loopback web server and REST service: the check that
// runs as soon as a unit is connected, the lines it gives (and what assistive technology reads),
// one line for a catalogue that cannot be had, "Uppdatera enheten" behind its one confirmation,
// and "Avbryt" between the steps.
#include "overview_page.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QStatusBar>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "pages_fixture.h"
#include "unit_emulator/sample_unit.h"
#include "unit_store_files.h"
#include "update_scenario.h"

namespace unit_window_test {
namespace {

namespace us = update_scenario;

const QString kPage = QStringLiteral("Översikt");
const QString kUpdate = QStringLiteral("Uppdatera enheten");

class OverviewPageTest : public PagesTest {
 protected:
  // Opens the window with the servers wired and the check on connection on, then plugs the unit
  // and waits until it is connected and checked.
  void OpenChecked(ue::UnitDescription description) {
    unit_window::WindowOptions options;
    options.check_updates_on_connect = true;
    Open(std::move(options));
    UseServers();
    Plug(std::move(description));
    ASSERT_TRUE(WaitChecked()) << TextOn(kPage, QStringLiteral("Uppdateringskontroll"));
  }
  bool WaitChecked(int seconds = 60) {
    return WaitFor(
        [this] {
          return window_->HasUnit() && !window_->Runner().Busy() && Overview().LastCheck();
        },
        seconds);
  }
  // The update has ended, the panel has identified the unit with its new firmware again, and
  // the check of what the unit now holds has ended (the check before the update is the page's
  // last one until then).
  bool WaitUpdatedToNewFirmwareAndChecked() {
    return WaitFor(
        [this] {
          return !window_->Runner().Busy() && Overview().LastCheck() &&
                 Read(QStringLiteral("Uppdatering")) != "Uppdaterar enheten…" &&
                 Read(QStringLiteral("Programvaruversion")).rfind("2.4", 0) == 0;
        },
        240);
  }
  // The update has ended and the page says how.
  bool WaitUpdateEnded(int seconds = 120) {
    return WaitFor(
        [this] {
          const std::string line = Read(QStringLiteral("Uppdatering"));
          return !window_->Runner().Busy() && !line.empty() && line != "Uppdaterar enheten…";
        },
        seconds);
  }
  unit_window::OverviewPage& Overview() const {
    return *qobject_cast<unit_window::OverviewPage*>(Page(kPage));
  }
  void ServeSivrek(const ue::UnitDescription& unit) {
    Serve("sivrek.txt", us::Catalogue(unit));
    Serve("sivrek/db.zip", us::DatabaseArchive());
    Serve("sivrek/fw.bin", us::SivrekFirmwareFile());
    web_->SetFirmwareAnswers(R"(["fw.bin"])", {});
  }
  // A value of the page; a screen reader gets it as "Caption: value" (the caption alone while
  // it is empty), from the accessibility layer that the AT-SPI bridge serves.
  std::string Read(const QString& caption) const {
    QLabel* label = On<QLabel>(kPage, caption);
    if (label == nullptr) return "";
    const QString expected =
        label->text().isEmpty() ? caption : caption + QStringLiteral(": ") + label->text();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    EXPECT_NE(accessible, nullptr) << caption.toStdString();
    if (accessible != nullptr) {
      EXPECT_EQ(accessible->text(QAccessible::Name), expected) << caption.toStdString();
    }
    return label->text().toStdString();
  }
  // The status line's messages from now on.
  void RecordStatusLine() {
    QObject::connect(window_->statusBar(), &QStatusBar::messageChanged, window_.get(),
                     [this](const QString& message) { status_.push_back(message.toStdString()); });
  }
  std::vector<std::string> status_;
};

TEST_F(OverviewPageTest, IsTheFirstTab) {
  Open();
  const QTabWidget* tabs = Find<QTabWidget>(QStringLiteral("Sidor"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabText(0), kPage);
  // Every action and every value is reached with the Tab key.
  for (const QString& name :
       {kUpdate, QStringLiteral("Sök uppdateringar"),
        QStringLiteral("Meddela när en ny databas finns och fönstret är dolt"),
        QStringLiteral("Databas"), QStringLiteral("Programvara"),
        QStringLiteral("Uppdateringskontroll")}) {
    const QWidget* widget = On(kPage, name);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE((widget->focusPolicy() & Qt::TabFocus) != 0) << name.toStdString();
  }
}

TEST_F(OverviewPageTest, SivrekWithBothNewerIsUpdatedAndThenBothCurrent) {
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  ASSERT_NO_FATAL_FAILURE(OpenChecked(unit));
  EXPECT_EQ(Read(QStringLiteral("Namn")), "Sivrek");
  EXPECT_EQ(Read(QStringLiteral("Programvaruversion")).rfind("1.9", 0), 0U);
  EXPECT_FALSE(Read(QStringLiteral("Minne")).empty());
  EXPECT_EQ(Read(QStringLiteral("Databas")), "Ny databas finns: Sverige, daterad 2025-01-15");
  EXPECT_EQ(Read(QStringLiteral("Installerad databas")), "okänd");
  EXPECT_EQ(Read(QStringLiteral("Programvara")), "Ny programvara finns: Sivrek 2.4");
  EXPECT_EQ(Read(QStringLiteral("Uppdateringskontroll")), "");
  EXPECT_TRUE(EnabledOn(kPage, kUpdate));

  EXPECT_EQ(Read(QStringLiteral("Senaste säkerhetskopia")), "Ingen säkerhetskopia sparad");
  EXPECT_EQ(Read(QStringLiteral("Historik")), "Ingen historik sparad");

  // Declined: nothing reaches the unit.
  AnswerConfirmations(false);
  const std::vector<uint8_t> flash = unit_->Model().Flash();
  const std::vector<uint8_t> eeprom = unit_->Model().Eeprom();
  On<QAbstractButton>(kPage, kUpdate)->click();
  EXPECT_FALSE(window_->Runner().Busy());
  ASSERT_EQ(questions_.size(), 1U);
  const std::string& question = questions_[0];
  for (const char* part : {"1. Säkerhetskopia av enhetens minnen", "2. Databas: Sverige",
                           "3. Säkerhetskopia av enhetens minnen", "4. Programvara: Sivrek 2.4",
                           "Enheten måste vara inkopplad"}) {
    EXPECT_NE(question.find(part), std::string::npos) << part << " in " << question;
  }
  EXPECT_EQ(unit_->Model().Flash(), flash);

  AnswerConfirmations(true);
  us::ComeBackWithNewFirmware(unit_->Model());
  RecordProgress();
  RecordStatusLine();
  On<QAbstractButton>(kPage, kUpdate)->click();
  EXPECT_TRUE(window_->Runner().Busy());
  // The update, the panel's identification after it and the check of what the unit now holds.
  ASSERT_TRUE(WaitUpdatedToNewFirmwareAndChecked());
  EXPECT_EQ(Read(QStringLiteral("Uppdatering")), "Enheten är uppdaterad.");
  EXPECT_EQ(unit_->Model().Restarts(), 2U);
  const std::vector<uint8_t> image = database_scenario::DatabaseImage();
  const std::vector<uint8_t> now = unit_->Model().Flash();
  EXPECT_TRUE(std::equal(image.begin() + database_scenario::kCamStart,
                         image.begin() + database_scenario::kCamEnd,
                         now.begin() + database_scenario::kCamStart));
  EXPECT_EQ(Read(QStringLiteral("Databas")), "Databasen är aktuell");
  EXPECT_EQ(Read(QStringLiteral("Programvara")), "Programvaran är aktuell");
  EXPECT_EQ(Read(QStringLiteral("Programvaruversion")).rfind("2.4", 0), 0U);
  EXPECT_FALSE(EnabledOn(kPage, kUpdate));

  // A verified backup of the whole unit from before, and one kept before the firmware change.
  const std::vector<std::string> backups = cli_test::StoreBackupIds(Store());
  ASSERT_EQ(backups.size(), 2U);
  const nlohmann::json first = cli_test::ExpectBackupHolds(Store(), backups[0], flash, eeprom);
  EXPECT_EQ(first["operation"], "database-install");
  EXPECT_EQ(first["program"].get<std::string>().rfind("TripbookUnit ", 0), 0U);
  EXPECT_EQ(first["files"].size(), 2U) << first.dump(2);
  const std::vector<nlohmann::json> history = cli_test::StoreHistory(Store());
  ASSERT_EQ(history.size(), 2U);
  EXPECT_EQ(history[0]["operation"], "database-install");
  EXPECT_EQ(history[0]["detail"], "Sverige");
  EXPECT_EQ(history[0]["backup"], backups[0]);
  EXPECT_EQ(history[1]["operation"], "firmware-install");
  EXPECT_EQ(history[1]["backup"], backups[1]);
  EXPECT_EQ(history[1]["after"]["firmware"], "2.4");
  // The page says what the store holds: the database by its own name and date, the last backup
  // and the history, newest first.
  EXPECT_EQ(Read(QStringLiteral("Installerad databas")), "Sverige, daterad 2025-01-15");
  const std::string last_backup = Read(QStringLiteral("Senaste säkerhetskopia"));
  EXPECT_NE(last_backup.find(", före programvaruinstallation (" + backups[1] + ")"),
            std::string::npos)
      << last_backup;
  const std::string lines = Read(QStringLiteral("Historik"));
  const std::size_t firmware_line = lines.find("firmware-install (Sivrek 2.4)  skriven");
  const std::size_t database_line = lines.find("database-install (Sverige)  skriven");
  EXPECT_NE(firmware_line, std::string::npos) << lines;
  EXPECT_NE(database_line, std::string::npos) << lines;
  EXPECT_LT(firmware_line, database_line) << lines;
  // Databaser shows the database's own date, which the unit does not keep.
  EXPECT_EQ(TextOn(QStringLiteral("Databaser"), QStringLiteral("Databasens datum")),
            "2025-01-15 13:33");
  // One bar over all steps: it never went back, and ended full.
  ASSERT_FALSE(progress_.empty());
  for (std::size_t i = 1; i < progress_.size(); ++i) {
    if (progress_[i].second == progress_[i - 1].second) {
      EXPECT_GE(progress_[i].first, progress_[i - 1].first)
          << i << " of " << progress_.size() << ", maximum " << progress_[i].second;
    }
  }
  // The bar over the whole update (1000 steps) ended full.
  const auto last_of_update =
      std::find_if(progress_.rbegin(), progress_.rend(),
                   [](const std::pair<double, double>& p) { return p.second == 1000; });
  ASSERT_NE(last_of_update, progress_.rend());
  // Full as the bar shows it, in whole steps (the phases' estimates add up to the total only
  // to the last bits of a double).
  EXPECT_NEAR(last_of_update->first, 1000, 0.5);
  EXPECT_EQ(status_.front(), "Koppla inte ur enheten");
  EXPECT_EQ(window_->statusBar()->currentMessage().toStdString(), "");
  unit_->Model().SetHeardHandler(nullptr);
}

TEST_F(OverviewPageTest, WithoutTheBackupBoxTheHistorySaysSo) {
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  ASSERT_NO_FATAL_FAILURE(OpenChecked(unit));
  unit_window::WindowDialogs().confirm_write = [this](QWidget*, const QString& question) {
    questions_.push_back(question.toStdString());
    return std::optional<bool>(false);  // "Säkerhetskopiera enheten först" cleared
  };
  us::ComeBackWithNewFirmware(unit_->Model());
  On<QAbstractButton>(kPage, kUpdate)->click();
  ASSERT_TRUE(WaitUpdatedToNewFirmwareAndChecked());
  EXPECT_EQ(Read(QStringLiteral("Uppdatering")), "Enheten är uppdaterad.");
  EXPECT_TRUE(cli_test::StoreBackupIds(Store()).empty());
  const std::vector<nlohmann::json> history = cli_test::StoreHistory(Store());
  ASSERT_EQ(history.size(), 2U);
  for (const nlohmann::json& line : history) {
    EXPECT_EQ(line["result"], "written") << line;
    EXPECT_EQ(line["backup_declined"], true) << line;
  }
  EXPECT_EQ(Read(QStringLiteral("Senaste säkerhetskopia")), "Ingen säkerhetskopia sparad");
  EXPECT_NE(Read(QStringLiteral("Historik")).find("ingen säkerhetskopia"), std::string::npos);
  unit_->Model().SetHeardHandler(nullptr);
}

TEST_F(OverviewPageTest, BackupThatCannotBeKeptStopsTheUpdateBeforeAnyWrite) {
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  ASSERT_NO_FATAL_FAILURE(OpenChecked(unit));
  const std::vector<uint8_t> flash = unit_->Model().Flash();
  const std::vector<uint8_t> eeprom = unit_->Model().Eeprom();
  // A file where the store's folder would be: no rights can make it writable.
  std::ofstream(Store()) << "in the way";
  AnswerConfirmations(true);
  On<QAbstractButton>(kPage, kUpdate)->click();
  ASSERT_TRUE(WaitUpdateEnded());
  const std::string result = Read(QStringLiteral("Uppdatering"));
  EXPECT_EQ(result.rfind("Ingen säkerhetskopia: " + Store(), 0), 0U) << result;
  EXPECT_NE(result.find("inget skrevs till enheten"), std::string::npos) << result;
  EXPECT_EQ(result.find("Den nya databasen är installerad."), std::string::npos) << result;
  EXPECT_EQ(unit_->Model().Flash(), flash);
  EXPECT_EQ(unit_->Model().Eeprom(), eeprom);
  EXPECT_EQ(unit_->Model().Restarts(), 0U);
}

TEST_F(OverviewPageTest, JournalLineSaysWhenItWasLastDownloadedHere) {
  OpenOn(ue::SampleJournalUnit(ue::UnitKind::kSivrek32Mbit));
  ASSERT_TRUE(WaitFor([this] { return window_->HasUnit() && !window_->Runner().Busy(); }));
  const std::string before = Read(QStringLiteral("Körjournal"));
  EXPECT_NE(before.find("Körjournalen hämtades senast aldrig härifrån."), std::string::npos)
      << before;
  ASSERT_TRUE(ShowPage(QStringLiteral("Körjournal")));
  Click(QStringLiteral("Hämta körjournal"));
  ASSERT_TRUE(WaitFor([this] { return !window_->Runner().Busy(); }));
  const std::string after = Read(QStringLiteral("Körjournal"));
  EXPECT_NE(after.find("Körjournalen hämtades senast 20"), std::string::npos) << after;
  EXPECT_EQ(after.find("aldrig"), std::string::npos) << after;
}

// A journal unit with trips not downloaded here: the update offers the journal first; taken, the
// store records the download before the unit is written.
TEST_F(OverviewPageTest, TripsNotDownloadedHereAreOfferedFirst) {
  const ue::UnitDescription unit = ue::SampleJournalUnit(ue::UnitKind::kSivrek32Mbit);
  ServeSivrek(unit);
  Serve("sivrek.txt", us::Catalogue(unit, "1.9"));  // only the database is newer
  ASSERT_NO_FATAL_FAILURE(OpenChecked(unit));
  ASSERT_TRUE(EnabledOn(kPage, kUpdate)) << Read(QStringLiteral("Databas"));
  AnswerConfirmations(true);
  On<QAbstractButton>(kPage, kUpdate)->click();
  ASSERT_TRUE(WaitFor(
      [this] {
        return !window_->Runner().Busy() && Overview().LastCheck() &&
               Read(QStringLiteral("Uppdatering")) != "Uppdaterar enheten…";
      },
      240));
  ASSERT_EQ(questions_.size(), 2U);
  EXPECT_EQ(questions_[1], "Enheten har resor som inte har hämtats hit. Hämta körjournalen först?");
  const nlohmann::json record =
      cli_test::JsonFile(cli_test::StoreUnitFolder(Store()) + "/unit.json");
  EXPECT_TRUE(record.contains("journal_download")) << record.dump(2);
  const std::string journal = Read(QStringLiteral("Körjournal"));
  EXPECT_NE(journal.find("Körjournalen hämtades senast 20"), std::string::npos) << journal;
  EXPECT_NE(Read(QStringLiteral("Uppdatering")),
            "Körjournalen kunde inte hämtas och sparas; inget uppdaterades.");
}

TEST_F(OverviewPageTest, UpToDateUnitLeavesTheButtonDisabled) {
  const ue::UnitDescription unit = us::UpToDateSivrekUnit();
  ServeSivrek(unit);
  ASSERT_NO_FATAL_FAILURE(OpenChecked(unit));
  EXPECT_EQ(Read(QStringLiteral("Databas")), "Databasen är aktuell");
  EXPECT_EQ(Read(QStringLiteral("Installerad databas")), "installerad 2026-06-01 (enligt enheten)");
  EXPECT_EQ(Read(QStringLiteral("Programvara")), "Programvaran är aktuell");
  EXPECT_FALSE(EnabledOn(kPage, kUpdate));
  EXPECT_TRUE(EnabledOn(kPage, QStringLiteral("Sök uppdateringar")));
}

// The check is queued when the unit changes; a window closed before it runs releases the device
// object first, and the queued check must not read it (it once freed memory twice).
TEST_F(OverviewPageTest, ClosingTheWindowWithACheckQueuedLeavesTheUnitAlone) {
  const ue::UnitDescription unit = us::UpToDateSivrekUnit();
  ServeSivrek(unit);
  ASSERT_NO_FATAL_FAILURE(OpenChecked(unit));
  Overview().UnitChanged();
  window_.reset();
  // The window's last word to the unit was its goodbye (b); the check asked nothing after it.
  const std::string letters = Letters();
  ASSERT_FALSE(letters.empty());
  EXPECT_EQ(letters.back(), 'b') << letters;
}

TEST_F(OverviewPageTest, PathvaneUnitGetsItsFirmwareLine) {
  Serve("quillon/Pathvane.zip", us::PathvaneArchive());
  Serve("quillon/fw.txt", us::kPathvaneCatalogue);
  Serve("quillon/general.hex", firmware_test::PathvaneFirmware(0x41));
  Serve("quillon/old.hex", firmware_test::PathvaneFirmware(0x41, 5));
  ASSERT_NO_FATAL_FAILURE(OpenChecked(us::PathvaneUnit()));
  EXPECT_EQ(Read(QStringLiteral("Namn")), "Pathvane");
  EXPECT_EQ(Read(QStringLiteral("Programvara")), "Ny programvara finns: Pathvane Firmware 3.1");
  EXPECT_EQ(Read(QStringLiteral("Databas")).rfind("Ny databas finns: Pathvane databas daterad", 0),
            0U);
  EXPECT_TRUE(EnabledOn(kPage, kUpdate));
}

TEST_F(OverviewPageTest, OlderFtdiModelIsChecked) {
  Serve("quillon/Pathvane.zip", us::PathvaneArchive());
  Serve("quillon/fw.txt", "1,2,0,0,same.hex\n");
  ASSERT_NO_FATAL_FAILURE(OpenChecked(ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600)));
  EXPECT_EQ(Read(QStringLiteral("Programvara")), "Programvaran är aktuell");
  EXPECT_EQ(Read(QStringLiteral("Modell")), "Pathvane, modell 2");
  EXPECT_EQ(Read(QStringLiteral("Uppdateringskontroll")), "");

  // Its position memory cannot be read: the database goes in without positions, and the page
  // says so.
  AnswerConfirmations(true);
  On<QAbstractButton>(kPage, kUpdate)->click();
  ASSERT_TRUE(WaitUpdateEnded(240));
  EXPECT_EQ(Read(QStringLiteral("Uppdatering")),
            "Enheten är uppdaterad. Inga egna positioner behölls (enhetens positionsminne passar "
            "inte enheten).");
}

struct ProblemCase {
  const char* name;
  bool refuse;       // the web server wants credentials this build does not have (401)
  bool gone;         // nothing answers at the web server's address
  std::string text;  // the catalogue instead of the good one, when not empty
  std::string line;  // the start of the page's one line
};

class OverviewProblemTest : public OverviewPageTest,
                            public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(OverviewProblemTest, OneLineTheRestShownNothingWritten) {
  const ProblemCase& c = GetParam();
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  if (!c.text.empty()) Serve("sivrek.txt", c.text);
  if (c.refuse) web_->ProtectArea({web_loopback::kRoot, "someone", "else"});
  unit_window::WindowOptions options;
  options.check_updates_on_connect = true;
  Open(std::move(options));
  UseServers();
  // A port where nothing listens: the server is gone.
  if (c.gone)
    window_->Unit().WebServer =
        "https://" + std::string(build_settings::kServiceDomain) + ":1/files/";
  AnswerConfirmations(true);
  Plug(unit);
  ASSERT_TRUE(WaitChecked());
  const std::string line = Read(QStringLiteral("Uppdateringskontroll"));
  EXPECT_EQ(line.rfind(c.line, 0), 0U) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 0) << line;
  EXPECT_EQ(Read(QStringLiteral("Namn")), "Sivrek");
  EXPECT_FALSE(Read(QStringLiteral("Programvaruversion")).empty());
  EXPECT_TRUE(questions_.empty());  // no dialog to click away
  EXPECT_FALSE(EnabledOn(kPage, kUpdate));
  EXPECT_EQ(unit_->Model().Restarts(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, OverviewProblemTest,
    ::testing::Values(
        ProblemCase{"Refused", true, false, "",
                    "Kunde inte söka uppdateringar: sivrek.txt gick inte att hämta: HTTP 401"},
        ProblemCase{"Damaged", false, false, "MIN_VER 1\r\nDB x\r\n",
                    "Kunde inte söka uppdateringar: sivrek.txt saknar sina poster"},
        ProblemCase{"Gone", false, true, "",
                    "Kunde inte söka uppdateringar: sivrek.txt gick inte att hämta: "}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(OverviewPageTest, AvbrytBetweenTheStepsWritesNothingMore) {
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  ASSERT_NO_FATAL_FAILURE(OpenChecked(unit));
  const std::vector<uint8_t> flash = unit_->Model().Flash();
  const std::vector<uint8_t> eeprom = unit_->Model().Eeprom();
  AnswerConfirmations(true);
  // The backup is taken; "Avbryt" as the database step reads the unit's flash index, before it
  // writes anything.
  QAbstractButton* cancel = Find<QAbstractButton>(QStringLiteral("Avbryt"));
  std::atomic<bool>* cancelled = &window_->Unit().Cancelled;
  unit_->Model().SetHeardHandler([cancelled](const ue::HeardCommand& command) {
    if (command.letter == 'e' && command.address == 0 && command.length == 162) *cancelled = true;
  });
  On<QAbstractButton>(kPage, kUpdate)->click();
  EXPECT_TRUE(cancel->isEnabled());
  ASSERT_TRUE(WaitUpdateEnded());
  EXPECT_EQ(Read(QStringLiteral("Uppdatering")),
            "Uppdateringen avbröts före steget databas; inget av det skrevs till enheten.");
  EXPECT_EQ(unit_->Model().Flash(), flash);
  EXPECT_EQ(unit_->Model().Eeprom(), eeprom);
  EXPECT_EQ(unit_->Model().Restarts(), 0U);
  unit_->Model().SetHeardHandler(nullptr);
}

// The unit pulled a few pages into the firmware: the page says the firmware step failed and that
// the database, installed before it, is in; the window notices the unit is gone.
TEST_F(OverviewPageTest, UnitPulledDuringTheFirmwareSaysWhatItHolds) {
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  ASSERT_NO_FATAL_FAILURE(OpenChecked(unit));
  AnswerConfirmations(true);
  ue::UnitModel& model = unit_->Model();
  model.SetHeardHandler([&model, starts = 0](const ue::HeardCommand& command) mutable {
    // The database is programmed from address 0, then the firmware.
    if (command.letter == 'd' && command.address == 0 && ++starts == 2) {
      model.Inject(ue::Fault::Unplug().On('d').After(4));
    }
  });
  RecordStatusLine();
  On<QAbstractButton>(kPage, kUpdate)->click();
  ASSERT_TRUE(WaitUpdateEnded());
  const std::string result = Read(QStringLiteral("Uppdatering"));
  EXPECT_EQ(result.rfind("Programvaran kunde inte installeras.", 0), 0U) << result;
  EXPECT_NE(result.find("Enhetens flashminne kan vara delvis överskrivet"), std::string::npos)
      << result;
  EXPECT_NE(result.find("Den nya databasen är installerad."), std::string::npos) << result;
  EXPECT_TRUE(WaitFor([this] { return !window_->HasUnit(); }, 30));
  EXPECT_EQ(window_->statusBar()->currentMessage().toStdString(), "");
  EXPECT_EQ(Read(QStringLiteral("Databas")), "");  // the page no longer speaks of a unit
  model.SetHeardHandler(nullptr);
}

}  // namespace
}  // namespace unit_window_test
