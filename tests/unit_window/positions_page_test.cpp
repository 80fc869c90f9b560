// Egna positioner: the personal positions of emulated units of both families in the table, and
// the KML export through the file dialog, read back by GPSBabel.
#include <QFileDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gpsbabel_reader.h"
#include "pages_fixture.h"
#include "position_images.h"
#include "sivrek_image.h"
#include "test_files.h"
#include "unit_store_files.h"

namespace unit_window_test {
namespace {

using namespace position_images;

const QString kPage = QStringLiteral("Egna positioner");

// Five cameras, then three personal slots: Stockholm (bearing bits 12), an erased slot, the
// Faroe Islands.
ue::UnitDescription SivrekUnit() {
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
  SivrekImage image(0x2000, 0xFF);
  image.Area(FlashAreaType::Cam, 0x400, 0x400 + 30 * 10 - 1, 5);
  PutCamerasAndPositions(
      image.bytes, 0x400, CameraRow(5, 57.7f, 11.9f, 0, 0.01f),
      {Kamera{59.33f, 18.07f, 50, 12}, std::nullopt, Kamera{62.0f, -6.8f, 90, 2}});
  std::copy(image.bytes.begin(), image.bytes.end(), d.flash.begin());
  d.eeprom = SivrekEeprom(3);
  return d;
}

// Four records: two personal ones with good coordinates, one camera, one personal position
// next to 0, 0.
ue::UnitDescription PathvaneUnit() {
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  std::vector<uint8_t> flash(16 + 4 * 10, 0xFF);
  PutPathvaneConfig(flash, 4);
  PutMemPos(flash, 16, 59.33f, 18.07f, 0x20 | 1, 30);
  PutMemPos(flash, 26, 59.40f, 18.10f, 0x01, 50);
  PutMemPos(flash, 36, 60.1f, 24.9f, 0x20 | 6, 70);
  PutMemPos(flash, 46, 0.2f, 0.3f, 0x20, 70);
  std::copy(flash.begin(), flash.end(), d.flash.begin());
  return d;
}

struct Row {
  std::string lat, lon, speed, country;
  double latitude, longitude;  // as a KML reader reads them
};

struct PositionsCase {
  const char* name;
  std::function<ue::UnitDescription()> unit;
  std::vector<Row> rows;
  std::string counts;
};

void PrintTo(const PositionsCase& c, std::ostream* os) {
  *os << c.name;
}

class PositionsPageTest : public PagesTest, public ::testing::WithParamInterface<PositionsCase> {
 protected:
  QTableWidget* Table() const { return On<QTableWidget>(kPage, QStringLiteral("Positioner")); }

  cli_test::TestFolder folder_;
};

TEST_P(PositionsPageTest, TableShowsThePositionsAndTheKmlReadsBack) {
  const PositionsCase& c = GetParam();
  OpenOn(c.unit());
  ASSERT_TRUE(ShowPage(kPage));
  EXPECT_FALSE(EnabledOn(kPage, QStringLiteral("Exportera till KML…")));
  ClickAndWait(kPage, QStringLiteral("Läs egna positioner"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Positionsbesked")), "");
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Antal")), c.counts);
  QTableWidget* table = Table();
  ASSERT_EQ(table->rowCount(), static_cast<int>(c.rows.size()));
  for (int i = 0; i < table->rowCount(); ++i) {
    const Row& row = c.rows[static_cast<std::size_t>(i)];
    EXPECT_EQ(Cell(table, i, 0), std::to_string(i + 1));
    EXPECT_EQ(Cell(table, i, 1), row.lat) << i;
    EXPECT_EQ(Cell(table, i, 2), row.lon) << i;
    EXPECT_EQ(Cell(table, i, 3), row.speed) << i;
    EXPECT_EQ(Cell(table, i, 5), row.country) << i;
  }

  const std::string kml = folder_.File("egna.kml");
  WhenModal([kml](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Exportera egna positioner till KML"));
    // Typed into the name field, as a user does.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(kml));
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  });
  ClickAndWait(kPage, QStringLiteral("Exportera till KML…"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Positionsbesked")), "Exporterat till " + kml);
  const std::vector<cli_test::BabelRow> points = cli_test::ReadWithGpsbabel("kml", kml, false);
  ASSERT_EQ(points.size(), c.rows.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].at("Name"), "Egen position nr: " + std::to_string(i + 1));
    EXPECT_NEAR(std::stod(points[i].at("Latitude")), c.rows[i].latitude, 1e-4);
    EXPECT_NEAR(std::stod(points[i].at("Longitude")), c.rows[i].longitude, 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, PositionsPageTest,
    ::testing::Values(
        PositionsCase{"Sivrek",
                      SivrekUnit,
                      {{"59,33000° N", "18,07000° Ö", "50 km/h", "Sverige", 59.33, 18.07},
                       {"62,00000° N", "6,80000° V", "90 km/h", "Färöarna", 62.0, -6.8}},
                      "2 egna positioner, 1 utelämnad för felaktiga koordinater, 5 positioner i "
                      "enhetens minne"},
        PositionsCase{"Pathvane",
                      PathvaneUnit,
                      {{"59,33000° N", "18,07000° Ö", "30 km/h", "Sverige", 59.33, 18.07},
                       {"60,10000° N", "24,90000° Ö", "70 km/h", "Finland", 60.1, 24.9}},
                      "2 egna positioner, 1 utelämnad för felaktiga koordinater, 4 positioner i "
                      "enhetens minne"}),
    [](const auto& test) { return std::string(test.param.name); });

// A Pathvane block that does not fit the unit: reading resets it, behind a backup, and the page
// says so; without a store that can be written the reset is refused and nothing written.
TEST_F(PositionsPageTest, UnfitPathvaneBlockIsResetBehindABackup) {
  ue::UnitDescription d = PathvaneUnit();
  d.flash[5] = 7;
  OpenOn(d);
  const std::vector<uint8_t> before = unit_->Flash();
  ASSERT_TRUE(ShowPage(kPage));
  ClickAndWait(kPage, QStringLiteral("Läs egna positioner"));
  const std::vector<std::string> ids = cli_test::StoreBackupIds(Store());
  ASSERT_EQ(ids.size(), 1U);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Positionsbesked")),
            "Enhetens positionsminne passade inte enheten och tömdes. Säkerhetskopia " + ids[0] +
                " togs och kontrollerades före skrivningen.");
  EXPECT_EQ(Table()->rowCount(), 0);
  cli_test::ExpectBackupHolds(Store(), ids[0], before, {});
  const std::vector<nlohmann::json> history = cli_test::StoreHistory(Store());
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(history[0]["operation"], "positions-reset");
  EXPECT_EQ(history[0]["program"].get<std::string>().rfind("TripbookUnit ", 0), 0U);
  EXPECT_NE(unit_->Flash(), before);
}

TEST_F(PositionsPageTest, UnfitPathvaneBlockIsLeftWhenNoBackupCanBeMade) {
  ue::UnitDescription d = PathvaneUnit();
  d.flash[5] = 7;
  std::ofstream(Store()) << "in the way";
  OpenOn(d);
  const std::vector<uint8_t> before = unit_->Flash();
  ASSERT_TRUE(ShowPage(kPage));
  ClickAndWait(kPage, QStringLiteral("Läs egna positioner"));
  const std::string text = TextOn(kPage, QStringLiteral("Positionsbesked"));
  EXPECT_EQ(text.rfind("Ingen säkerhetskopia: " + Store(), 0), 0U) << text;
  EXPECT_NE(text.find("inget skrevs till enheten"), std::string::npos) << text;
  EXPECT_EQ(unit_->Flash(), before);
}

TEST_F(PositionsPageTest, CancelledFileDialogWritesNothing) {
  OpenOn(SivrekUnit());
  ASSERT_TRUE(ShowPage(kPage));
  ClickAndWait(kPage, QStringLiteral("Läs egna positioner"));
  WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  On<QAbstractButton>(kPage, QStringLiteral("Exportera till KML…"))->click();
  EXPECT_FALSE(window_->Runner().Busy());
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Positionsbesked")), "");
}

// An opened unit (images instead of a connection): the positions come from the flash and EEPROM
// images, and the Enhet page shows the EEPROM image file's fields.
TEST_F(PositionsPageTest, OpenedImagesGiveThePositionsAndTheEepromFields) {
  const ue::UnitDescription unit = SivrekUnit();
  std::vector<uint8_t> eeprom = unit.eeprom;
  SetPersonalCamPos(eeprom, 3);
  unit_window::WindowOptions options;
  options.offline.sivrek_type = cli_test::HexDigits(unit.identification);
  options.offline.flash_file = folder_.Write(
      "flash.bin", std::vector<uint8_t>(unit.flash.begin(), unit.flash.begin() + 0x2000));
  options.offline.eeprom_file = folder_.Write("eeprom.bin", eeprom);
  Open(options);
  ASSERT_TRUE(window_->HasUnit());
  ASSERT_FALSE(window_->Unit().IsConnected);
  ASSERT_TRUE(ShowPage(kPage));
  ClickAndWait(kPage, QStringLiteral("Läs egna positioner"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Antal")),
            "2 egna positioner, 1 utelämnad för felaktiga koordinater, 5 positioner i enhetens "
            "minne");
  EXPECT_EQ(Cell(Table(), 1, 5), "Färöarna");

  ASSERT_TRUE(ShowPage(QStringLiteral("Enhet")));
  ASSERT_TRUE(WaitFor(
      [this] {
        return TextOn(QStringLiteral("Enhet"), QStringLiteral("EEPROM-läsning")) ==
               "Läst ur avbilden.";
      },
      5))
      << TextOn(QStringLiteral("Enhet"), QStringLiteral("EEPROM-läsning"));
  EXPECT_EQ(ValueOf(On<QTableWidget>(QStringLiteral("Enhet"), QStringLiteral("EEPROM")),
                    "PersonalCamPos"),
            "3");
  EXPECT_FALSE(EnabledOn(QStringLiteral("Enhet"), QStringLiteral("Identifiera GPS-mottagaren")));
  // What needs the unit itself stays off.
  EXPECT_FALSE(Page(QStringLiteral("Databaser"))->Applies());
  EXPECT_FALSE(Page(QStringLiteral("Programvara"))->Applies());
}

}  // namespace
}  // namespace unit_window_test
