// The personal positions of a Sivrek unit's images written as KML and read back, and as JSON
// values.
#include "host/positions_export.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "host/offline_images.h"
#include "host_fixture.h"
#include "position_images.h"
#include "unit_emulator/unit_description.h"

namespace host_test {
namespace {

using namespace position_images;
namespace ue = tools::unit_emulator;

// Puts cameras and personal positions into a Sivrek flash image, has the device read them back,
// and checks the KML file and JSON values made from them. Each test calls ReadPositions first,
// because the exporters work on what it leaves in the device.
constexpr uint32_t kCamStart = 0x400;
constexpr uint32_t kCamRecords = 5;

class PositionsExportTest : public HostTest {
 protected:
  // Five cameras, then three personal slots: Stockholm, an erased slot, the Faroe Islands.
  void ReadPositions() {
    SivrekImage image(0x2000, 0xFF);
    // The end address is inclusive: 0x400 + 300 - 1 = 0x52B. The rest of the image keeps its 0xFF
    // fill.
    image.Area(FlashAreaType::Cam, kCamStart, kCamStart + 30 * 10 - 1, kCamRecords);
    PutCamerasAndPositions(
        image.bytes, kCamStart, CameraRow(kCamRecords, 57.7f, 11.9f, 0, 0.01f),
        {Kamera{59.33f, 18.07f, 50, 12}, std::nullopt, Kamera{62.0f, -6.8f, 90, 2}});
    host::OfflineUnitOptions options;
    options.sivrek_type =
        HexDigits(ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {}, 1, 9));
    options.flash_file = Write("flash.bin", image.bytes);
    // Three slots are reserved, counting the erased one, yet only two positions are expected from
    // the read.
    options.eeprom_file = Write("eeprom.bin", SivrekEeprom(3));
    const host::OfflineImages images = host::OpenImages(*device_, options);
    // A failed ASSERT ends only this function, not the test that called it.
    ASSERT_TRUE(device_->GetPersonalCams(1, images.flash, images.eeprom)) << device_->ErrorString;
    ASSERT_EQ(device_->NumPC, 2);
  }
};

TEST_F(PositionsExportTest, KmlHoldsOnePlacemarkPerPosition) {
  ReadPositions();
  const std::string file = File("positions.kml");
  const host::ExportResult written = host::WritePositionsKml(*device_, file);
  ASSERT_TRUE(written) << written.error;
  pugi::xml_document kml;
  const pugi::xml_parse_result parsed = kml.load_file(file.c_str());
  ASSERT_TRUE(parsed) << parsed.description();
  std::vector<std::string> names;
  std::vector<std::string> coordinates;
  for (pugi::xml_node placemark : kml.child("kml").child("Document").children("Placemark")) {
    names.push_back(placemark.child_value("name"));
    coordinates.push_back(placemark.child("Point").child_value("coordinates"));
  }
  // Numbers follow the positions that were read, not their slots: the Faroe Islands lie in the
  // third slot but become number 2.
  EXPECT_EQ(names, (std::vector<std::string>{"Egen position nr: 1", "Egen position nr: 2"}));
  ASSERT_EQ(coordinates.size(), 2u);
  // KML puts longitude before latitude. Only the leading digits are compared, as a value kept as a
  // float may carry further decimals.
  EXPECT_EQ(coordinates[0].rfind("18.07", 0), 0u) << coordinates[0];
  EXPECT_NE(coordinates[0].find(",59.33"), std::string::npos) << coordinates[0];
  EXPECT_EQ(coordinates[1].rfind("-6.8", 0), 0u) << coordinates[1];
}

TEST_F(PositionsExportTest, KmlToAMissingFolderSaysSo) {
  ReadPositions();
  const std::string file = File("missing/positions.kml");
  const host::ExportResult written = host::WritePositionsKml(*device_, file);
  EXPECT_FALSE(written);
  EXPECT_EQ(written.error, "cannot write " + file + ": No such file or directory");
  ASSERT_TRUE(written.problem.has_value());
  // The problem is also given in structured form, so a host can act on the kind and errno without
  // parsing the line.
  EXPECT_EQ(written.problem->kind, host::FileProblem::Kind::kCannotWrite);
  EXPECT_EQ(written.problem->error, ENOENT);
}

TEST_F(PositionsExportTest, JsonValuesOfThePositions) {
  ReadPositions();
  // The indexing below rests on this check, since a failure inside ReadPositions would not stop
  // the test.
  ASSERT_GE(device_->PersonalCamList.size(), 2u);
  const nlohmann::ordered_json first = host::PositionJson(device_->PersonalCamList[0]);
  // The tolerance covers the rounding of 59.33 to a 32-bit float.
  EXPECT_NEAR(first["lat"].get<double>(), 59.33, 1e-4);
  EXPECT_NEAR(first["lon"].get<double>(), 18.07, 1e-4);
  EXPECT_EQ(first["bearing"], 12);
  EXPECT_EQ(first["country"], "se");
  EXPECT_EQ(first["text"], TPathvaneSivrek::DisplayCam(device_->PersonalCamList[0]));
  EXPECT_EQ(host::PositionJson(device_->PersonalCamList[1])["country"], "fo");

  // A coordinate that is not a number is null, not a made-up value.
  FileRecord bad = device_->PersonalCamList[0];
  // Four 0xFF bytes are a NaN in either byte order: all exponent bits are set and the fraction is
  // not zero. JSON has no such number. The record is a copy, so the device's list stays as it was.
  bad.Latitude = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(host::PositionJson(bad)["lat"].is_null());
}

}  // namespace
}  // namespace host_test
