// Enhet: the EEPROM fields of emulated units of both families as the unit holds them, read
// again on request, and the GPS receiver's identification, update interval and line speed.
#include <QTableWidget>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "device/base/little_endian.h"
#include "pages_fixture.h"
#include "position_images.h"
#include "unit_emulator/gps_receivers.h"

namespace unit_window_test {
namespace {

const QString kPage = QStringLiteral("Enhet");

class UnitInfoPageTest : public PagesTest {
 protected:
  QTableWidget* Eeprom() const { return On<QTableWidget>(kPage, QStringLiteral("EEPROM")); }
};

TEST_F(UnitInfoPageTest, SivrekFieldsAreThoseOfTheUnitsEeprom) {
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.cam = true}, 1, 9);
  PutLeFloat(&d.eeprom[0], 57.5f);  // lat
  d.eeprom[32] = 3;                 // DisplayMode
  position_images::SetPersonalCamPos(d.eeprom, 7);
  OpenOn(d);
  ASSERT_TRUE(ShowPage(kPage));
  QTableWidget* table = Eeprom();
  EXPECT_EQ(ValueOf(table, "lat"), "57,5");  // the decimal comma of every number shown
  EXPECT_EQ(ValueOf(table, "DisplayMode"), "3");
  EXPECT_EQ(ValueOf(table, "PersonalCamPos"), "7");
  EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);

  // Changed in the unit: shown once the page reads it again.
  std::vector<uint8_t> eeprom = unit_->Eeprom();
  position_images::SetPersonalCamPos(eeprom, 12);
  unit_->Model().SetEeprom(eeprom);
  EXPECT_EQ(ValueOf(table, "PersonalCamPos"), "7");
  ClickAndWait(kPage, QStringLiteral("Läs EEPROM igen"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("EEPROM-läsning")), "Läst från enheten.");
  EXPECT_EQ(ValueOf(table, "PersonalCamPos"), "12");

  // A broken check byte: the library refuses the image and the page keeps the one it had.
  eeprom[31] ^= 0x01;
  unit_->Model().SetEeprom(eeprom);
  ClickAndWait(kPage, QStringLiteral("Läs EEPROM igen"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("EEPROM-läsning")).rfind("EEPROM kunde inte läsas", 0),
            0U);
  EXPECT_EQ(ValueOf(table, "PersonalCamPos"), "12");
}

TEST_F(UnitInfoPageTest, PathvaneFieldsAreThoseOfTheUnitsEeprom) {
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  PutLeU16(&d.eeprom[20], 321);  // NumLog
  OpenOn(d);
  ASSERT_TRUE(ShowPage(kPage));
  QTableWidget* table = Eeprom();
  EXPECT_EQ(ValueOf(table, "ID_Num"), "12345");
  EXPECT_EQ(ValueOf(table, "Year"), "2024");  // stored most significant byte first
  EXPECT_EQ(ValueOf(table, "NumLog"), "321");
  EXPECT_EQ(ValueOf(table, "MaxLog"), "1000");
  EXPECT_EQ(ValueOf(table, "LastLat"), "57,419315");
  EXPECT_EQ(table->rowCount(), 21);
}

struct GpsCase {
  const char* name;
  bool pathvane;
  ue::ReceiverMake make;
  uint32_t update_ms;
  std::string receiver;
  std::string rate;  // Pathvane units have their fixed interval
};

void PrintTo(const GpsCase& c, std::ostream* os) {
  *os << c.name;
}

class GpsReceiverTest : public UnitInfoPageTest, public ::testing::WithParamInterface<GpsCase> {};

TEST_P(GpsReceiverTest, IdentifiesTheReceiverAndItsInterval) {
  const GpsCase& c = GetParam();
  ue::UnitDescription d = c.pathvane ? ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent)
                                     : ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
  OpenOn(d);
  ue::ReceiverSettings settings;
  settings.make = c.make;
  settings.update_ms = c.update_ms;
  unit_->Model().SetPassThroughPeer(std::make_shared<ue::GpsReceiver>(settings));
  ASSERT_TRUE(ShowPage(kPage));
  ClickAndWait(kPage, QStringLiteral("Identifiera GPS-mottagaren"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Mottagare")), c.receiver);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Uppdateringsintervall")), c.rate);
  EXPECT_EQ(TextOn(kPage, QStringLiteral("Linjehastighet")), "9600 baud");
  // The unit is back in command mode: the EEPROM can be read again.
  ClickAndWait(kPage, QStringLiteral("Läs EEPROM igen"));
  EXPECT_EQ(TextOn(kPage, QStringLiteral("EEPROM-läsning")), "Läst från enheten.");
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, GpsReceiverTest,
    ::testing::Values(GpsCase{"SivrekMediaTek", false, ue::ReceiverMake::kMediaTek, 500,
                              "MediaTek Firmware Release AXN_2.31_3339_13101700 Model ID 5",
                              "500 ms"},
                      GpsCase{"PathvaneNemeriX", true, ue::ReceiverMake::kNemeriX, 1000,
                              "NemeriX NJ1030A,FW 3.12", "1000 ms"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace unit_window_test
