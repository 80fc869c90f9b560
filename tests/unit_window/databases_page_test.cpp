// Databaser against an emulated Sivrek unit and the loopback web server: the list offered, the
// speed cameras per country, and the installation that keeps the unit's personal positions,
// with the progress bar and the emulated unit's flash and EEPROM checked afterwards.
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "database_scenario.h"
#include "device/base/little_endian.h"
#include "pages_fixture.h"
#include "position_images.h"
#include "sivrek_image.h"
#include "test_zip.h"

namespace unit_window_test {
namespace {

using namespace position_images;
using namespace database_scenario;

const QString kPage = QStringLiteral("Databaser");

constexpr std::size_t kDbDateOffset = 81;  // DB_Year, DB_Month, DB_Day of the Sivrek EEPROM

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

// A "DB" line for the unit: format 6.2, its configuration bytes and firmware 1.9, the image
// name, the areas it needs (cameras, stolen units) and the name id.
std::string CatalogueFor(const ue::UnitDescription& unit) {
  const std::vector<uint8_t>& id = unit.identification;  // Ver_Hi, Ver_Lo, HW_Ver, config
  return "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\nDB 0602" + Hex({id[3], id[4], id[5], id[0], id[1]}) +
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
  }
  QListWidget* List(const char* name) const {
    return On<QListWidget>(kPage, QString::fromUtf8(name));
  }
};

TEST_F(DatabasesPageTest, ListsTheOfferedDatabaseAndItsCamerasPerCountry) {
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installerad databas")), "Ingen uppgift i enheten");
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
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Installerad databas")), date);
  // The Enhet page shows the image as the installation left it.
  EXPECT_EQ(ValueOf(On<QTableWidget>(QStringLiteral("Enhet"), QStringLiteral("EEPROM")),
                    "PersonalCamPos"),
            "2");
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
  EXPECT_EQ(
      TextOn(kPage, QStringLiteral("Databasbesked")).rfind("Databasen kunde inte installeras.", 0),
      0U)
      << TextOn(kPage, QStringLiteral("Databasbesked"));
  ASSERT_TRUE(WaitFor([this] { return !window_->HasUnit(); }));
  EXPECT_EQ(Text("Anslutning"), unit_window::UnitPanel::kNoUnitText);
  EXPECT_FALSE(Page(kPage)->Applies());
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Installera")));
}

}  // namespace
}  // namespace unit_window_test
