// Databaser against emulated Sivrek and Pathvane units and the loopback web server: the list
// offered, the speed cameras per country, and the installation behind its confirmation that
// keeps the unit's personal positions and reserves slots for more, with the progress bar and
// the emulated unit's flash and EEPROM checked afterwards; "Avbryt" while it downloads, writes
// the EEPROM and programs.
#include <QDate>
#include <QListWidget>
#include <QSpinBox>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database_scenario.h"
#include "device/base/little_endian.h"
#include "device/base/record_bytes.h"
#include "hex_digits.h"
#include "host/unit_store.h"
#include "pages_fixture.h"
#include "position_images.h"
#include "sivrek_image.h"
#include "test_zip.h"
#include "update_scenario.h"

namespace unit_window_test {
namespace {

using namespace position_images;
using namespace database_scenario;

const QString kPage = QStringLiteral("Databaser");
const QString kReserve = QStringLiteral("Reserverade platser för egna positioner");

constexpr std::size_t kDbDateOffset = 81;  // DB_Year, DB_Month, DB_Day of the Sivrek EEPROM

// A "DB" line for the unit: format 6.2, its configuration bytes and firmware 1.9, the image
// name, the areas it needs (cameras, stolen units) and the name id.
std::string CatalogueFor(const ue::UnitDescription& unit) {
  const std::vector<uint8_t>& id = unit.identification;  // Ver_Hi, Ver_Lo, HW_Ver, config
  return "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\nDB 0602" +
         test_support::HexDigits({id[3], id[4], id[5], id[0], id[1]}) +
         " db.bin 0004 01\r\nNAME_DB 01 Sverige\r\n";
}

class DatabasesPageTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    const ue::UnitDescription unit = OlderDatabaseUnit(/*stolen_area=*/true);
    Serve("sivrek.txt", CatalogueFor(unit));
    test_zip::Entry entry = test_zip::Named("db.bin", DatabaseImage());
    entry.deflate = true;
    Serve("sivrek/db.zip", test_zip::Make({entry}));
    OpenWithServers(unit);
    ASSERT_TRUE(ShowPage(kPage));
    AnswerConfirmations(true);
  }
  QListWidget* List(const char* name) const {
    return On<QListWidget>(kPage, QString::fromUtf8(name));
  }
  QSpinBox* Reserve() const { return On<QSpinBox>(kPage, kReserve); }
  // The area of `type` in the flash index the unit holds: start, stop and record count.
  std::vector<uint32_t> UnitArea(FlashAreaType type) const {
    const std::vector<uint8_t> index = unit_->Model().FlashRange(0, 2 + 255 * 10);
    for (std::size_t k = 0; k < index[1]; ++k) {
      const uint8_t* entry = &index[2 + k * 10];
      if (entry[0] == static_cast<uint8_t>(type)) {
        return {GetLeU24(entry + 1), GetLeU24(entry + 4), GetLeU24(entry + 7)};
      }
    }
    return {};
  }
};

TEST_F(DatabasesPageTest, InstallationKeepsAVerifiedBackupOfTheWholeUnitFirst) {
  const std::vector<uint8_t> flash = unit_->Flash();
  const std::vector<uint8_t> eeprom = unit_->Eeprom();
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  ClickAndWait(kPage, QStringLiteral("Installera"));
  ASSERT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")),
            "Databasen är installerad: Sverige, 2 egna positioner behölls.");
  const std::vector<host::KnownUnit> units = host::ListKnownUnits(Store());
  ASSERT_EQ(units.size(), 1U);
  EXPECT_EQ(units[0].record["installed_database"]["name"], "Sverige");
  ASSERT_FALSE(units[0].latest_images.empty());
  // Read through the store, each file checked against its SHA-256.
  const host::BackupImages backup =
      host::ReadBackupImages(Store(), units[0].key, units[0].latest_images);
  EXPECT_EQ(backup.manifest["operation"], "database-install");
  EXPECT_EQ(backup.flash, flash);
  EXPECT_EQ(backup.eeprom, eeprom);
  EXPECT_NE(unit_->Flash(), flash);
  EXPECT_NE(window_->Memo().toPlainText().toStdString().find(
                "Säkerhetskopia " + units[0].latest_images + " togs och kontrollerades."),
            std::string::npos);
}

TEST_F(DatabasesPageTest, ListsTheOfferedDatabaseAndItsCamerasPerCountry) {
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasen installerades")), "Ingen uppgift i enheten");
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasens datum")), "Okänt (enheten sparar det inte)");
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Installera")));
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  EXPECT_EQ(Items(List("Databaser")), std::vector<std::string>{"Sverige  (db.bin)"});
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")), "1 databas erbjuds för enheten.");
  EXPECT_EQ(web_->FileRequests(), 1U);  // the catalogue only

  ClickAndWait(kPage, QStringLiteral("Visa fartkameror per land"));
  EXPECT_EQ(Items(List("Fartkameror per land")),
            (std::vector<std::string>{"Fartkameror", "Svenska 20"}));
  // Downloaded now: the entry shows the date of its image.
  EXPECT_EQ(Items(List("Databaser")),
            std::vector<std::string>{"Sverige  (db.bin)  daterad 2025-01-15 13:33"});
}

// "Hämta databaslistan" asks the web server each time: with the server gone the earlier list is
// not shown as the one offered now.
TEST_F(DatabasesPageTest, ListingAgainWithTheServerGoneSaysSoAndShowsNoList) {
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  ASSERT_EQ(List("Databaser")->count(), 1);
  web_->Stop();
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  EXPECT_EQ(List("Databaser")->count(), 0);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked"))
                .rfind("Ingen databaslista kunde hämtas för enheten. (sivrek.txt gick inte att "
                       "hämta",
                       0),
            0U)
      << TextOn(kPage, QStringLiteral("Databasbesked"));
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Installera")));
}

TEST_F(DatabasesPageTest, InstallsWithTheProgressBarToTheEndAndThePositionsKept) {
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  ASSERT_EQ(List("Databaser")->count(), 1);
  RecordProgress();
  ClickAndWait(kPage, QStringLiteral("Installera"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")),
            "Databasen är installerad: Sverige, 2 egna positioner behölls.");
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installerade områden")),
            "De installerade områdena stämmer med katalogen.");

  // The image as the library grew it (the two positions after the new cameras) is what the
  // unit's flash holds now, and the bar went to its end over exactly that many bytes.
  const DatabaseListStruct& entry = window_->Unit().DatabaseList.at(0);
  const uint32_t length = entry.TopAddress;
  ASSERT_GT(length, kCamEnd);
  EXPECT_EQ(unit_->Model().FlashRange(0, length),
            std::vector<uint8_t>(entry.buffer.begin(), entry.buffer.begin() + length));
  const std::vector<uint8_t> original = DatabaseImage();
  EXPECT_EQ(unit_->Model().FlashRange(kCamStart, kCameras * 10),
            std::vector<uint8_t>(original.begin() + kCamStart, original.begin() + kCamEnd));
  const std::vector<uint8_t> kept = unit_->Model().FlashRange(kCamEnd, 20);
  EXPECT_FLOAT_EQ(GetLeFloat(&kept[0]), 59.33f);
  EXPECT_FLOAT_EQ(GetLeFloat(&kept[10]), 62.0f);
  EXPECT_NE(
      std::find(progress_.begin(), progress_.end(), std::pair<double, double>(length, length)),
      progress_.end());
  EXPECT_EQ(window_->Bar().Value(), window_->Bar().Maximum());

  // The unit's EEPROM got the count and the date the page shows.
  const std::vector<uint8_t> eeprom = unit_->Eeprom();
  EXPECT_EQ(GetLeU16(&eeprom[kPersonalCamPosOffset]), 2);
  char date[16];
  std::snprintf(date, sizeof date, "20%02u-%02u-%02u", eeprom[kDbDateOffset],
                eeprom[kDbDateOffset + 1], eeprom[kDbDateOffset + 2]);
  EXPECT_NE(eeprom[kDbDateOffset + 1], 0);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasen installerades")), date);
  // The day of installation is not the database's own date, which the installation knows.
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasens datum")), "2025-01-15 13:33");
  // The Enhet page shows the image as the installation left it.
  EXPECT_EQ(ValueOf(On<QTableWidget>(QStringLiteral("Enhet"), QStringLiteral("EEPROM")),
                    "PersonalCamPos"),
            "2");
}

TEST_F(DatabasesPageTest, DeclinedInstallationTouchesNeitherTheUnitNorTheServer) {
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  AnswerConfirmations(false);
  const std::size_t heard = unit_->Heard().size();
  const std::size_t requests = web_->FileRequests();
  const std::vector<uint8_t> flash = unit_->Model().FlashRange(0, 0x2000);
  const std::vector<uint8_t> eeprom = unit_->Eeprom();
  const std::string said = TextOn(kPage, QStringLiteral("Databasbesked"));
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  EXPECT_FALSE(window_->Runner().Busy());
  ASSERT_EQ(questions_.size(), 1U);
  for (const char* says :
       {"Installera Sverige i enheten?", "egna positioner behålls", "Dra inte ur enheten"}) {
    EXPECT_NE(questions_[0].find(says), std::string::npos) << questions_[0];
  }
  EXPECT_EQ(unit_->Heard().size(), heard);
  EXPECT_EQ(web_->FileRequests(), requests);
  EXPECT_EQ(unit_->Model().FlashRange(0, 0x2000), flash);
  EXPECT_EQ(unit_->Eeprom(), eeprom);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")), said);
  EXPECT_TRUE(EnabledOn(kPage, QStringLiteral("Installera")));
}

// The reserved slots lie after the kept positions: the unit's camera area ends that much later
// and the area above it moved up by as much.
TEST_F(DatabasesPageTest, ReservedSlotsFollowTheKeptPositions) {
  ASSERT_NE(Reserve(), nullptr);
  EXPECT_EQ(Reserve()->minimum(), 0);
  EXPECT_EQ(Reserve()->maximum(), 65535);
  EXPECT_TRUE(Reserve()->isEnabled());
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  Reserve()->setValue(10);
  ClickAndWait(kPage, QStringLiteral("Installera"));
  ASSERT_EQ(questions_.size(), 1U);
  EXPECT_NE(questions_[0].find("10 tomma platser för egna positioner reserveras"),
            std::string::npos)
      << questions_[0];
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")),
            "Databasen är installerad: Sverige, 2 egna positioner behölls, 10 platser "
            "reserverades.");
  const uint32_t grown = (2 + 10) * 10;
  EXPECT_EQ(window_->Unit().DatabaseList.at(0).TopAddress, kTop + grown);
  EXPECT_EQ(UnitArea(FlashAreaType::Cam),
            (std::vector<uint32_t>{kCamStart, kCamEnd - 1 + grown, kCameras}));
  EXPECT_EQ(UnitArea(FlashAreaType::Stolen),
            (std::vector<uint32_t>{kCamEnd + grown, kTop - 1 + grown, 0}));
  const std::vector<uint8_t> reserved = unit_->Model().FlashRange(kCamEnd + 20, 100);
  EXPECT_TRUE(std::all_of(reserved.begin(), reserved.end(), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(GetLeU16(&unit_->Eeprom()[kPersonalCamPosOffset]), 2);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installerade områden")),
            "De installerade områdena stämmer med katalogen.");
}

// "Avbryt" while the image is programmed: the installation ends as the library ends it, the
// page says the unit's database is incomplete, and the window can install again.
TEST_F(DatabasesPageTest, AvbrytWhileProgrammingEndsTheInstallationAndAnotherOneWorks) {
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  std::atomic<bool> programming{false};
  HoldThirdPageWriteUntilCancelled(programming);
  Reserve()->setValue(20000);  // 200 kB: dozens of pages
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  ASSERT_TRUE(WaitFor([&] { return programming.load(); }));
  Click(QStringLiteral("Avbryt"));
  ASSERT_TRUE(WaitIdle(120));
  unit_->Model().SetHeardHandler(nullptr);
  EXPECT_EQ(Heard('d'), 3U);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")),
            "Installationen avbröts under programmeringen: enhetens EEPROM har redan den nya "
            "databasens datum och antal egna positioner, och databasen i flashminnet kan vara "
            "ofullständig. Installera en databas igen.");
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installerade områden")), "");
  EXPECT_TRUE(window_->HasUnit());
  // As the page says: the unit's EEPROM holds today's date and the kept positions' count.
  const QDate today = QDate::currentDate();
  const std::vector<uint8_t> eeprom = unit_->Eeprom();
  EXPECT_EQ(std::vector<int>(eeprom.begin() + kDbDateOffset, eeprom.begin() + kDbDateOffset + 3),
            (std::vector<int>{today.year() - 2000, today.month(), today.day()}));
  EXPECT_EQ(GetLeU16(&eeprom[kPersonalCamPosOffset]), 2);
  // The index is written first, so the check of the areas alone cannot vouch for the database:
  // it says that the last installation stopped.
  const std::string interrupted =
      " Den senaste installationen i enheten avbröts under programmeringen, så databasen kan "
      "vara ofullständig även om områdena stämmer. Installera en databas igen.";
  ClickAndWait(kPage, QStringLiteral("Kontrollera installerade områden"));
  const std::string areas = TextOn(kPage, QStringLiteral("Installerade områden"));
  ASSERT_GT(areas.size(), interrupted.size()) << areas;
  EXPECT_EQ(areas.substr(areas.size() - interrupted.size()), interrupted) << areas;

  Reserve()->setValue(0);
  ClickAndWait(kPage, QStringLiteral("Installera"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")).rfind("Databasen är installerad", 0), 0U)
      << TextOn(kPage, QStringLiteral("Databasbesked"));
  ClickAndWait(kPage, QStringLiteral("Kontrollera installerade områden"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installerade områden")),
            "De installerade områdena stämmer med katalogen.");
  const DatabaseListStruct& entry = window_->Unit().DatabaseList.at(0);
  EXPECT_EQ(unit_->Model().FlashRange(0, entry.TopAddress),
            std::vector<uint8_t>(entry.buffer.begin(), entry.buffer.begin() + entry.TopAddress));
}

// "Avbryt" while the EEPROM is written, before the flash: with the write unanswered, and with it
// answered (the library then shows "Programmerar..." and stops before the first page). The page
// says what the unit may hold; the flash is as it was in both.
struct CancelStep {
  const char* name;
  std::vector<char> letters;  // "Avbryt" once the unit hears one of these
  bool unanswered;            // the unit never answers them (else it waits for "Avbryt")
  const char* text;
};

class DatabasesPageCancelTest : public DatabasesPageTest,
                                public ::testing::WithParamInterface<CancelStep> {};

TEST_P(DatabasesPageCancelTest, PageSaysWhatTheUnitHolds) {
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  std::atomic<bool> reached{false};
  std::atomic<bool>* cancelled = &window_->Unit().Cancelled;
  const CancelStep& step = GetParam();
  for (char letter : step.letters) {
    if (step.unanswered) unit_->Inject(ue::Fault::Silent().On(letter));
  }
  unit_->Model().SetHeardHandler([&, cancelled](const ue::HeardCommand& command) {
    if (std::find(step.letters.begin(), step.letters.end(), command.letter) == step.letters.end()) {
      return;
    }
    reached = true;
    for (int k = 0; !step.unanswered && k < 1000 && !cancelled->load(); ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const std::vector<uint8_t> flash = unit_->Model().FlashRange(0, kCamEnd + 100);
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  ASSERT_TRUE(WaitFor([&] { return reached.load(); }));
  Click(QStringLiteral("Avbryt"));
  ASSERT_TRUE(WaitIdle(120));
  unit_->Model().SetHeardHandler(nullptr);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")), step.text);
  EXPECT_EQ(Heard('d'), 0U);
  EXPECT_EQ(unit_->Model().FlashRange(0, kCamEnd + 100), flash);
  EXPECT_TRUE(window_->HasUnit());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DatabasesPageCancelTest,
    ::testing::Values(
        CancelStep{"EepromWriteUnanswered",
                   {'f', 't'},
                   true,
                   "Installationen avbröts innan flashminnet skrevs: enheten har kvar sin gamla "
                   "databas, men dess EEPROM kan redan ha den nya databasens datum och antal egna "
                   "positioner. Installera en databas igen."},
        CancelStep{"EepromWritten",
                   {'f', 't'},
                   false,
                   "Installationen avbröts under programmeringen: enhetens EEPROM har redan den "
                   "nya databasens datum och antal egna positioner, och databasen i flashminnet "
                   "kan vara ofullständig. Installera en databas igen."}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// "Avbryt" while the archive comes from a server that would take a minute for it: the
// download stops soon, the page says nothing was installed, and the unit was not written to.
TEST_F(DatabasesPageTest, AvbrytDuringTheDownloadEndsItSoonAndLeavesTheUnitUntouched) {
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  test_zip::Entry entry = test_zip::Named("db.bin", DatabaseImage());
  entry.deflate = true;
  web_->SetFile(std::string(web_loopback::kRoot) + "sivrek/db.zip", test_zip::Make({entry}),
                web_loopback::sup::FileTransfer::Slow);
  auto sending = [this] {
    for (const auto& call : web_->Calls()) {
      if (call.path == std::string(web_loopback::kRoot) + "sivrek/db.zip" && call.status == 200) {
        return true;
      }
    }
    return false;
  };
  const std::vector<uint8_t> eeprom = unit_->Eeprom();
  const std::vector<uint8_t> flash = unit_->Model().FlashRange(0, kCamEnd + 100);
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  ASSERT_TRUE(WaitFor(sending));
  Click(QStringLiteral("Avbryt"));
  // Far less than the minute the server takes.
  ASSERT_TRUE(WaitIdle(30));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")),
            "Installationen avbröts; inget installerades.");
  EXPECT_EQ(Heard('d'), 0U);
  EXPECT_EQ(unit_->Eeprom(), eeprom);
  EXPECT_EQ(unit_->Model().FlashRange(0, kCamEnd + 100), flash);
  EXPECT_TRUE(window_->HasUnit());
  EXPECT_TRUE(EnabledOn(kPage, QStringLiteral("Installera")));
}

TEST_F(DatabasesPageTest, ActionsWaitWhileAnOperationRuns) {
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  On<QAbstractButton>(kPage, QStringLiteral("Installera"))->click();
  ASSERT_TRUE(window_->Runner().Busy());
  for (const char* name : {"Hämta databaslistan", "Visa fartkameror per land", "Installera",
                           "Kontrollera installerade områden"}) {
    EXPECT_FALSE(EnabledOn(kPage, QString::fromUtf8(name))) << name;
  }
  ASSERT_TRUE(WaitIdle(120));
  EXPECT_TRUE(EnabledOn(kPage, QStringLiteral("Installera")));
}

TEST_F(DatabasesPageTest, PulledOutWhileProgrammingTheInstallationFailsAndTheWindowWatchesAgain) {
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  unit_->Inject(ue::Fault::Unplug(0).On('d'));  // the image fits one page
  ClickAndWait(kPage, QStringLiteral("Installera"));
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit(); }));
  EXPECT_EQ(Text("Anslutning"), unit_window::UnitPanel::kNoUnitText);
  EXPECT_FALSE(Page(kPage)->Applies());
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Installera")));
  // What the unit may hold and what to do, still on the page after the unit has gone.
  EXPECT_TRUE(ShowPage(kPage));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")),
            "Enheten försvann under programmeringen: enhetens EEPROM har redan den nya databasens "
            "datum och antal egna positioner, och databasen i flashminnet kan vara ofullständig. "
            "Anslut enheten och installera en databas igen.");
  EXPECT_EQ(window_->Bar().Value(), 0.0);
}

// The Pathvane unit's one database, converted from the server's position file: installed with
// the unit's personal position appended and the unit's own configuration kept; no slots are
// reserved on a Pathvane unit.
class PathvaneDatabasesPageTest : public PagesTest {
 protected:
  static constexpr uint16_t kOffered = 4;

  // Two positions: one the user saved (personal), one of the database it holds.
  static ue::UnitDescription Unit() {
    ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
    std::vector<uint8_t> flash(16 + 2 * 10, 0xFF);
    PutPathvaneConfig(flash, 2);
    PutMemPos(flash, 16, 59.33f, 18.07f, 0x20 | 1, 30);
    PutMemPos(flash, 26, 59.40f, 18.10f, 0x01, 50);
    std::copy(flash.begin(), flash.end(), d.flash.begin());
    return d;
  }
  // The unit on the bus.
  virtual ue::UnitDescription Plugged() const { return Unit(); }
  void SetUp() override {
    PagesTest::SetUp();
    test_zip::Entry entry =
        test_zip::Named("Pathvane.OUT", update_scenario::PathvanePositionFile(kOffered));
    entry.deflate = true;
    Serve("quillon/Pathvane.zip", test_zip::Make({entry}));
    OpenWithServers(Plugged());
    ASSERT_TRUE(ShowPage(kPage));
    AnswerConfirmations(true);
  }
};

TEST_F(PathvaneDatabasesPageTest, InstallsWithThePersonalPositionKeptAndTheUnitsSettings) {
  const std::vector<uint8_t> before = unit_->Model().FlashRange(0, 16);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasen installerades")),
            "Enheten sparar inte installationsdagen");
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Kontrollera installerade områden")));
  EXPECT_FALSE(On<QSpinBox>(kPage, kReserve)->isEnabled());
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  const QListWidget* list = On<QListWidget>(kPage, QStringLiteral("Databaser"));
  ASSERT_EQ(Items(list).size(), 1U);
  EXPECT_EQ(Items(list)[0].rfind("Pathvane databas daterad", 0), 0U) << Items(list)[0];
  RecordProgress();
  ClickAndWait(kPage, QStringLiteral("Installera"));
  const DatabaseListStruct& entry = window_->Unit().DatabaseList.at(0);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")),
            "Databasen är installerad: " + entry.Description + ", 1 egen position behölls.");
  ASSERT_EQ(questions_.size(), 1U);
  EXPECT_EQ(questions_[0].find("reserveras"), std::string::npos) << questions_[0];

  // The offered positions, then the personal one; the header is the unit's own but for the
  // record count and the image's version byte.
  const std::vector<uint8_t> flash = unit_->Model().FlashRange(0, 16 + (kOffered + 1) * 10);
  EXPECT_EQ(GetLeU16(&flash[0]), kOffered + 1);
  EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 2, flash.begin() + 15),
            std::vector<uint8_t>(before.begin() + 2, before.begin() + 15));
  for (std::size_t k = 0; k < kOffered; ++k) {
    Pic32 lat{};
    std::memcpy(&lat, &flash[16 + k * 10], sizeof lat);
    EXPECT_NEAR(TPathvaneSivrek::Pic32ToFloat(lat), 58.0f + 0.1f * static_cast<float>(k), 1e-4)
        << k;
  }
  Pic32 kept{};
  std::memcpy(&kept, &flash[16 + kOffered * 10], sizeof kept);
  EXPECT_NEAR(TPathvaneSivrek::Pic32ToFloat(kept), 59.33f, 1e-4);
  EXPECT_EQ(flash[16 + kOffered * 10 + 8] & 0x20, 0x20);  // still personal
  EXPECT_FALSE(progress_.empty());
  EXPECT_EQ(window_->Bar().Value(), window_->Bar().Maximum());
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installerade områden")),
            "De installerade områdena stämmer med katalogen.");
}

// An older unit behind the FTDI bridge, whose position memory the library cannot read: it takes
// the database all the same, as tripbook-unit installs it, and the page says that no personal
// positions were kept.
class FtdiDatabasesPageTest : public PathvaneDatabasesPageTest {
 protected:
  ue::UnitDescription Plugged() const override {
    return ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600);
  }
};

TEST_F(FtdiDatabasesPageTest, InstallsWithoutThePositionsItCannotRead) {
  ClickAndWait(kPage, QStringLiteral("Hämta databaslistan"));
  ASSERT_EQ(Items(On<QListWidget>(kPage, QStringLiteral("Databaser"))).size(), 1U);
  ClickAndWait(kPage, QStringLiteral("Installera"), 120);
  const DatabaseListStruct& entry = window_->Unit().DatabaseList.at(0);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Databasbesked")),
            "Databasen är installerad: " + entry.Description +
                ", inga egna positioner behölls (enhetens positionsminne passar inte enheten).");
  EXPECT_EQ(GetLeU16(unit_->Model().FlashRange(0, 2).data()), kOffered);
}

}  // namespace
}  // namespace unit_window_test
