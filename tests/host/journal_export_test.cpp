// The journal exports, written to files and read back: trips from flash and EEPROM images
// opened as a host opens them, around the autumn clock change of 2025 in Europe/Stockholm
// (26 October, 01:00 UTC), when 02:00 to 03:00 local time comes twice.
#include "host/journal_export.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/offline_images.h"
#include "host_fixture.h"
#include "journal_images.h"
#include "unit_emulator/unit_description.h"

namespace host_test {
namespace {

using namespace journal_images;
namespace ue = tools::unit_emulator;

// Builds Sivrek flash and EEPROM images in memory, saves them in the test's folder, lets the
// device download the journal from them, and checks what the exporters make of the collected
// records. The GPX and CSV/JSON tests take their trips from AutumnJournal, which goes through
// JournalOf; the negative-result test fills the device's LogData by hand instead. Exported files
// are read back before they are compared, so the checks cover the writing as well as the text. The
// parameterized test at the end writes empty records to unusable paths and looks only at the
// error.
constexpr uint32_t kJournalStart = 0x20000;
// The area's last address, not one past it, so JournalOf adds one where it makes the flash:
// 0x2FFFF + 1 = 0x30000.
constexpr uint32_t kJournalStop = 0x2FFFF;
constexpr uint8_t kStartCode = 0x10;  // start point, travel type 1
constexpr uint8_t kEndCode = 0x06;    // end point

class JournalExportTest : public HostTest {
 protected:
  // A Sivrek journal unit's images holding `points` (19-byte points), all counted, opened as
  // "Open image" opens them, and the journal read from them.
  host::JournalRecords JournalOf(const std::vector<Point>& points, const Utc& last) {
    ue::UnitDescription unit =
        ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true}, 1, 9);
    SivrekFlash flash(kJournalStop + 1, kJournalStart, kJournalStop, 100);
    flash.Points(points, false);
    // The last point supplies the position and meter reading for the EEPROM, so `points` must not
    // be empty: back() on an empty vector is undefined.
    const Point& end = points.back();
    // `last` comes separately from the points, so a caller has to keep it equal to the final
    // point's time, as AutumnJournal does with 01:40. The count is narrowed to 16 bits: 65536
    // points would be recorded as 0.
    SetSivrekJournal(unit.eeprom, end.lat, end.lon, last, end.meter,
                     static_cast<uint16_t>(points.size()));
    host::OfflineUnitOptions options;
    options.sivrek_type = HexDigits(unit.identification);
    // The options carry paths, not bytes, so both files must exist before OpenImages runs.
    options.flash_file = Write("unit.flash", flash.bytes);
    options.eeprom_file = Write("unit.eeprom", unit.eeprom);
    // This also sets up device_ for the described unit, so it has to come before the download.
    const host::OfflineImages images = host::OpenImages(*device_, options);
    const int32_t result = device_->DownloadTripbook(false, 1, images.flash, images.eeprom);
    return host::CollectJournal(*device_, result, status_.lines);
  }

  // Two trips on 26 October 2025: 00:20 to 00:50 UTC (02:20 to 02:50 summer time) and 01:05 to
  // 01:40 UTC (02:05 to 02:40 winter time). Both end in the hour that comes twice.
  host::JournalRecords AutumnJournal() {
    // The meter readings give the distances the exports must show: 9000 - 1000 = 8000 and 19000 -
    // 9000 = 10000. The second trip starts at the place and reading where the first ended. It ends
    // 50 minutes after the first, yet its local end time, 02:40, is lower than the first one's
    // 02:50.
    return JournalOf({{57.70f, 11.97f, {2025, 10, 26, 0, 20, 0}, 1000.0f, kStartCode},
                      {57.75f, 12.00f, {2025, 10, 26, 0, 50, 0}, 9000.0f, kEndCode},
                      {57.75f, 12.00f, {2025, 10, 26, 1, 5, 0}, 9000.0f, kStartCode},
                      {57.80f, 12.10f, {2025, 10, 26, 1, 40, 0}, 19000.0f, kEndCode}},
                     {2025, 10, 26, 1, 40, 0});
  }
};

// Values stay as text, so the tests compare the exact digits and time format in the file, not a
// parsed number.
struct GpxPoint {
  std::string lat, lon, time;
};

// The track points of each track, and the track names, as a GPX reader sees them.
std::vector<std::vector<GpxPoint>> ReadTracks(const pugi::xml_document& gpx,
                                              std::vector<std::string>& names) {
  std::vector<std::vector<GpxPoint>> tracks;
  for (pugi::xml_node track : gpx.child("gpx").children("trk")) {
    // Names are appended without clearing the vector, so the caller passes an empty one. A track
    // without a name adds an empty string, which keeps names and tracks at the same length.
    names.push_back(track.child_value("name"));
    // The reference holds only until the next emplace_back, so it is taken anew for each track.
    std::vector<GpxPoint>& points = tracks.emplace_back();
    // Only the first trkseg of a track is read. If there is none, pugixml gives a null node with
    // no children and the track stays in the list with no points.
    for (pugi::xml_node point : track.child("trkseg").children("trkpt")) {
      points.push_back({point.attribute("lat").value(), point.attribute("lon").value(),
                        point.child_value("time")});
    }
  }
  return tracks;
}

TEST_F(JournalExportTest, GpxTimesAreTheMomentsTheUnitRecordedAcrossTheAutumnChange) {
  const host::JournalRecords journal = AutumnJournal();
  // The download's result is the number of trips here; on a mismatch the collected status lines
  // are printed to show why.
  ASSERT_EQ(journal.result, 2) << ::testing::PrintToString(journal.status);
  ASSERT_EQ(journal.trips.size(), 2u);
  // The table shows local times; both ends lie in the repeated hour.
  EXPECT_DOUBLE_EQ(journal.trips[0].SlutTid, platform::EncodeDateTime(2025, 10, 26, 2, 50, 0));
  // Local time alone puts this end before the first trip's, so the UTC times expected below cannot
  // be had by converting these values without knowing which 02:40 is meant.
  EXPECT_DOUBLE_EQ(journal.trips[1].SlutTid, platform::EncodeDateTime(2025, 10, 26, 2, 40, 0));

  const std::string file = File("journal.gpx");
  const host::ExportResult written = host::WriteJournal(file, journal, host::JournalFormat::kGpx);
  ASSERT_TRUE(written) << written.error;
  pugi::xml_document gpx;
  const pugi::xml_parse_result parsed = gpx.load_file(file.c_str());
  ASSERT_TRUE(parsed) << parsed.description();
  const pugi::xml_node root = gpx.child("gpx");
  EXPECT_STREQ(root.attribute("version").value(), "1.1");
  EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.topografix.com/GPX/1/1");
  std::vector<std::string> names;
  const std::vector<std::vector<GpxPoint>> tracks = ReadTracks(gpx, names);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(names, (std::vector<std::string>{"Trip 1", "Trip 2"}));
  // These are the UTC times given to AutumnJournal. Local 02:50 at +02:00 is 00:50Z, and local
  // 02:40 at +01:00 is 01:40Z; using one offset for both would move one of them by an hour.
  const std::vector<std::vector<std::string>> times = {
      {"2025-10-26T00:20:00Z", "2025-10-26T00:50:00Z"},
      {"2025-10-26T01:05:00Z", "2025-10-26T01:40:00Z"}};
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(tracks[t].size(), 2u);
    EXPECT_EQ(tracks[t][0].time, times[t][0]);
    EXPECT_EQ(tracks[t][1].time, times[t][1]);
  }
  // Coordinates are stored as 32-bit floats and written with six decimals. The float nearest 57.70
  // is about 57.7000008, hence 57.700001, and the one nearest 57.80 is about 57.7999992, hence
  // 57.799999.
  EXPECT_EQ(tracks[0][0].lat, "57.700001");
  EXPECT_EQ(tracks[0][0].lon, "11.970000");
  EXPECT_EQ(tracks[1][1].lat, "57.799999");
  EXPECT_EQ(tracks[1][1].lon, "12.100000");
}

// Each local time carries its offset, so the two ends in the repeated hour name one moment each.
TEST_F(JournalExportTest, CsvAndJsonGiveLocalTimesWithTheirOffsetAndEveryField) {
  const host::JournalRecords journal = AutumnJournal();
  ASSERT_EQ(journal.result, 2) << ::testing::PrintToString(journal.status);

  const std::string csv_file = File("journal.csv");
  ASSERT_TRUE(host::WriteJournal(csv_file, journal, host::JournalFormat::kCsv));
  std::istringstream csv(Read("journal.csv"));
  std::vector<std::string> lines;
  // getline drops the newline, so this comparison does not tell whether the last row ends with
  // one.
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "start_time,start_lat,start_lon,end_time,end_lat,end_lon,distance,"
                       "travel_type,button_point,user_id",
                       "2025-10-26T02:20:00+02:00,57.700001,11.970000,2025-10-26T02:50:00+02:00,"
                       "57.750000,12.000000,8000,1,0,0",
                       "2025-10-26T02:05:00+01:00,57.750000,12.000000,2025-10-26T02:40:00+01:00,"
                       "57.799999,12.100000,10000,1,0,0"}));

  ASSERT_TRUE(host::WriteJournal(File("journal.json"), journal, host::JournalFormat::kJson));
  // Text that is not valid JSON makes parse throw, which fails the test here.
  const nlohmann::json json = nlohmann::json::parse(Read("journal.json"));
  EXPECT_EQ(json["result"], 2);
  EXPECT_EQ(json["status"], nlohmann::json(journal.status));
  EXPECT_EQ(json["date7168bug"], false);
  ASSERT_EQ(json["trips"].size(), 2u);
  EXPECT_EQ(json["trips"][0]["start_time"], "2025-10-26T02:20:00+02:00");
  EXPECT_EQ(json["trips"][0]["end_time"], "2025-10-26T02:50:00+02:00");
  EXPECT_EQ(json["trips"][1]["start_time"], "2025-10-26T02:05:00+01:00");
  EXPECT_EQ(json["trips"][1]["end_time"], "2025-10-26T02:40:00+01:00");
  EXPECT_EQ(json["trips"][1]["distance"], 10000.0);
  EXPECT_EQ(json["trips"][1]["travel_type"], 1);
  // JSON gives the button point as a boolean, where the CSV row above has 0.
  EXPECT_EQ(json["trips"][1]["button_point"], false);
  EXPECT_EQ(json["trips"][1]["user_id"], 0);
}

TEST_F(JournalExportTest, ANegativeResultExportsNoTrips) {
  // Three records are left in the list so that it is the negative result, and not an empty list,
  // that keeps trips out of the export.
  device_->LogData.resize(3);
  const host::JournalRecords journal = host::CollectJournal(*device_, -4, {"line"});
  EXPECT_TRUE(journal.trips.empty());
  pugi::xml_document gpx;
  ASSERT_TRUE(gpx.load_string(host::JournalGpx(journal.trips).c_str()));
  // With no trips the document must still be well formed and have its root element.
  EXPECT_TRUE(gpx.child("gpx"));
  EXPECT_FALSE(gpx.child("gpx").child("trk"));
  // The index after the first newline equals the length of a CSV made from no trips, so the header
  // line is all there is.
  EXPECT_EQ(host::JournalCsv(journal.trips).find('\n') + 1, host::JournalCsv({}).size());
  const nlohmann::json json =
      nlohmann::json::parse(host::JournalText(journal, host::JournalFormat::kJson));
  EXPECT_EQ(json["result"], -4);
  EXPECT_TRUE(json["trips"].empty());
}

struct UnwritableCase {
  const char* name;
  host::JournalFormat format;
  const char* file;  // in the test's folder
};

class JournalUnwritableTest : public HostTest,
                              public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(JournalUnwritableTest, SaysWhichFileCouldNotBeWritten) {
  const UnwritableCase& c = GetParam();
  // Made for each case, though only the CSV case names it: a path that is a folder cannot be
  // opened for writing as a file.
  std::filesystem::create_directory(File("a-folder"));
  const std::string path = File(c.file);
  // Empty records suffice, since the failure must come from the path and not from the contents.
  const host::ExportResult written = host::WriteJournal(path, host::JournalRecords{}, c.format);
  EXPECT_FALSE(written);
  // rfind with position 0 matches only at the start, so this checks the prefix with the full path
  // and leaves the system's reason after it open.
  EXPECT_EQ(written.error.rfind("cannot write " + path, 0), 0u) << written.error;
  EXPECT_EQ(written.error.find('\n'), std::string::npos);
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, JournalUnwritableTest,
    ::testing::Values(UnwritableCase{"GpxInMissingFolder", host::JournalFormat::kGpx, "no/j.gpx"},
                      UnwritableCase{"CsvOnAFolder", host::JournalFormat::kCsv, "a-folder"},
                      UnwritableCase{"JsonInMissingFolder", host::JournalFormat::kJson,
                                     "no/j.json"}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace host_test
