// The checked trips of the journal as files for other programs: GPX for map programs (UTC, the
// moments the unit recorded), CSV for spreadsheets and JSON for programs (both in local time,
// as the trips are shown, each time with its offset from UTC: "2026-05-01T10:00:00+02:00").
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "host/export_result.h"

namespace host {

// What a journal export holds: the trips DownloadTripbook accepted and what it said of them.
struct JournalRecords {
  int32_t result = 0;  // DownloadTripbook's answer: the trip count, or a negative code
  std::vector<TripbookDataStruct> trips;
  std::vector<std::string> status;  // the check's status lines
  bool date7168bug = false;
};

// The first `result` entries of the device's LogData (none for a negative result; LogData is
// as long as the points examined), with its Date7168Bug.
JournalRecords CollectJournal(const TPathvaneSivrek& device, int32_t result,
                              std::vector<std::string> status);

enum class JournalFormat { kCsv, kGpx, kJson };

// One track per trip, its start and end as the two points of one segment, named "Trip N".
void BuildJournalGpx(const std::vector<TripbookDataStruct>& trips, pugi::xml_document& gpx,
                     const std::string& creator = "tripbook-unit");
std::string JournalGpx(const std::vector<TripbookDataStruct>& trips,
                       const std::string& creator = "tripbook-unit");
// A header line and one line per trip, each ended by "\n".
std::string JournalCsv(const std::vector<TripbookDataStruct>& trips);
nlohmann::ordered_json TripJson(const TripbookDataStruct& trip);
// {"result", "trips", "status", "date7168bug"}.
nlohmann::ordered_json JournalJson(const JournalRecords& journal);

// The whole file text of `format` (JSON indented by two, ended by "\n").
std::string JournalText(const JournalRecords& journal, JournalFormat format);
// Writes the journal to `path` in `format`, replacing what was there.
ExportResult WriteJournal(const std::string& path, const JournalRecords& journal,
                          JournalFormat format);

}  // namespace host
