// Journal commands against an emulated Sivrek unit whose flash and EEPROM hold two trips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpsbabel_reader.h"
#include "journal_images.h"
#include "journal_scenarios.h"
#include "time_zone.h"
#include "unit_fixture.h"

namespace cli_test {
namespace {

using namespace journal_images;

constexpr uint32_t kJournalStart = 0x20000;
constexpr uint32_t kJournalStop = 0x2FFFF;
constexpr uint32_t kJournalRecords = 100;

class JournalCommandTest : public UnitTest {
 protected:
  // A journal unit with the two trips' points from slot 0, `count` of them counted.
  void PlugJournalUnit(uint16_t count) {
    ue::UnitDescription unit =
        ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true}, 1, 9);
    SivrekFlash flash(kJournalStop + 1, kJournalStart, kJournalStop, kJournalRecords);
    flash.Points(points_, false);
    std::copy(flash.bytes.begin(), flash.bytes.end(), unit.flash.begin());
    SetSivrekJournal(unit.eeprom, kLastLat, kLastLon, kLastTime, kLastMeter, count, 3);
    Plug(unit);
  }
  const std::vector<Point> points_ = TwoTrips(false);
};

TEST_F(JournalCommandTest, JsonHoldsTheTripsAndStatusLines) {
  PlugJournalUnit(static_cast<uint16_t>(points_.size()));
  const nlohmann::json result = JsonOnUnit({"journal"});
  const std::vector<TripbookDataStruct> expected = TwoTripsExpected(false);
  EXPECT_EQ(result["result"], expected.size());
  ASSERT_EQ(result["trips"].size(), expected.size());
  EXPECT_NEAR(result["trips"][0]["start_lat"].get<double>(), expected[0].StartLat, 1e-4);
  EXPECT_EQ(result["trips"][0]["user_id"], expected[0].UserID);
  EXPECT_EQ(result["status"],
            nlohmann::json::array({"Backup-slutpunkt, kontrollera körjournal på post 1"}));
  EXPECT_EQ(result["date7168bug"], false);
}

// Local times carry their offset from UTC; the unit's latest entry (its clock keeps UTC) is shown
// in local time, and as none when the journal is empty.
TEST_F(JournalCommandTest, TimesAreLocalWithTheirOffset) {
  const test_support::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  PlugJournalUnit(static_cast<uint16_t>(points_.size()));
  const nlohmann::json journal = JsonOnUnit({"journal"});
  ASSERT_FALSE(journal["trips"].empty());
  EXPECT_EQ(journal["trips"][0]["start_time"], "2026-05-01T10:00:00+02:00");
  EXPECT_EQ(journal["trips"][0]["end_time"], "2026-05-01T10:30:00+02:00");
  const Finished csv = RunOnUnit({"journal", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_NE(csv.out.find("\n2026-05-01T10:00:00+02:00,"), std::string::npos) << csv.out;
  EXPECT_EQ(JsonOnUnit({"identify"})["latest_log"], "2026-05-02T10:30:00+02:00");
}

TEST_F(JournalCommandTest, AnEmptyJournalHasNoLatestEntry) {
  PlugJournalUnit(0);
  EXPECT_TRUE(JsonOnUnit({"identify"})["latest_log"].is_null());
  const Finished text = RunOnUnit({"identify"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nlatest_log: none\n"), std::string::npos) << text.out;
}

TEST_F(JournalCommandTest, GpxAndCsvKeepStatusLinesOffStandardOutput) {
  PlugJournalUnit(static_cast<uint16_t>(points_.size()));
  const Finished gpx = RunOnUnit({"journal", "--format", "gpx"});
  ASSERT_EQ(gpx.status, 0) << gpx.err;
  EXPECT_EQ(gpx.out.rfind("<?xml", 0), 0U) << gpx.out;
  EXPECT_NE(gpx.out.find("</gpx>\n"), std::string::npos);
  EXPECT_NE(gpx.err.find("Backup-slutpunkt"), std::string::npos) << gpx.err;
  const Finished csv = RunOnUnit({"journal", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(LineCount(csv.out), 1 + static_cast<int>(TwoTripsExpected(false).size())) << csv.out;
}

// Each trip is one track of its start and end point, times in UTC.
TEST_F(JournalCommandTest, GpxFileIsReadByAGpxReader) {
  PlugJournalUnit(static_cast<uint16_t>(points_.size()));
  const Finished gpx = RunOnUnit({"journal", "--format", "gpx"});
  ASSERT_EQ(gpx.status, 0) << gpx.err;
  const std::string file = folder_.Write("journal.gpx", {gpx.out.begin(), gpx.out.end()});
  const std::vector<BabelRow> points = ReadWithGpsbabel("gpx", file, true);
  const std::vector<TripbookDataStruct> expected = TwoTripsExpected(false);
  ASSERT_EQ(points.size(), 2 * expected.size());
  // Trip 1: 08:00 to 08:30 UTC on 1 May; the last leg ends at the unit's last position.
  EXPECT_EQ(points[0].at("Latitude"), "57.700001");
  EXPECT_EQ(points[0].at("Longitude"), "11.970000");
  EXPECT_EQ(points[0].at("Date"), "2026/05/01");
  EXPECT_EQ(points[0].at("Time"), "08:00:00");
  EXPECT_EQ(points[1].at("Time"), "08:30:00");
  EXPECT_EQ(points.back().at("Latitude"), "58.200001");
  EXPECT_EQ(points.back().at("Longitude"), "12.500000");
  EXPECT_EQ(points.back().at("Date"), "2026/05/02");
  EXPECT_EQ(points.back().at("Time"), "08:30:00");
}

// The same journal read from the unit's memory images, with the unit described by its
// identification record, gives the same trips and status lines.
TEST_F(JournalCommandTest, ImagesGiveTheSameJournalAsTheUnit) {
  PlugJournalUnit(static_cast<uint16_t>(points_.size()));
  const nlohmann::json online = JsonOnUnit({"journal"});
  const std::string flash = folder_.Write("unit.flash", unit_->Flash());
  const std::string eeprom = folder_.Write("unit.eeprom", unit_->Eeprom());
  const std::string id = HexDigits(unit_->Model().Description().identification);
  const Finished offline = RunTripbookUnit(
      {"--json", "--sivrek-type", id, "--flash", flash, "--eeprom", eeprom, "journal"});
  ASSERT_EQ(offline.status, 0) << offline.err;
  EXPECT_EQ(Parse(offline.out), online);
  EXPECT_EQ(online["trips"].size(), TwoTripsExpected(false).size());

  // An EEPROM image cut short is refused with one line, not read past its end.
  const std::vector<uint8_t> whole = unit_->Eeprom();
  const std::string short_eeprom =
      folder_.Write("short.eeprom", std::vector<uint8_t>(whole.begin(), whole.begin() + 16));
  const Finished refused =
      RunTripbookUnit({"--sivrek-type", id, "--flash", flash, "--eeprom", short_eeprom, "journal"});
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(LineCount(refused.err), 1) << refused.err;
}

TEST_F(JournalCommandTest, UsageAndDelete) {
  PlugJournalUnit(5);
  const nlohmann::json usage = JsonOnUnit({"journal-usage"});
  EXPECT_FLOAT_EQ(usage["percent"].get<float>(), 5.0f);
  EXPECT_EQ(usage["trips"], 2);
  EXPECT_EQ(usage["days_left"], -1);
  EXPECT_TRUE(usage["first_trip"].is_null());

  const nlohmann::json deleted = JsonOnUnit({"journal-delete"});
  EXPECT_EQ(deleted["ok"], true);
  EXPECT_EQ(SivrekPointCount(unit_->Eeprom()), 0);
}

}  // namespace
}  // namespace cli_test
