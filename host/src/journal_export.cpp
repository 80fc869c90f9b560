/*
 * Turns the trips read from a unit into CSV, GPX or JSON text and writes it to a file.
 * CollectJournal copies what is needed out of the device object, so the later steps work on a
 * JournalRecords and no longer touch the device. JournalText picks the format, and WriteJournal
 * passes its text on to the file writer. CSV and GPX hold the trips alone; JSON also carries the
 * read's result, the status lines and the date flag.
 */
#include "host/journal_export.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <sstream>
#include <utility>

#include "host/text_format.h"

namespace host {

namespace {

// Readers recognize GPX elements by this namespace; it belongs to the version "1.1" set on the
// root and has to change together with it.
constexpr const char* kGpxNamespace = "http://www.topografix.com/GPX/1/1";

// `utc` must be UTC already: the "Z" is put on without converting anything. Six decimals of a
// degree are steps of about 0.1 m in latitude.
void AddTrackPoint(pugi::xml_node segment, float lat, float lon, TDateTime utc) {
  pugi::xml_node point = segment.append_child("trkpt");
  point.append_attribute("lat").set_value(FixedNumber(lat, 6).c_str());
  point.append_attribute("lon").set_value(FixedNumber(lon, 6).c_str());
  point.append_child("time").text().set((IsoDateTime(utc) + "Z").c_str());
}

}  // namespace

JournalRecords CollectJournal(const TPathvaneSivrek& device, int32_t result,
                              std::vector<std::string> status) {
  JournalRecords journal;
  journal.result = result;
  // The result serves as the trip count but may be an error or exceed the list, so it is clamped:
  // with 3 entries, 5 copies 3 and -1 copies none. `journal.result` keeps the raw value.
  journal.trips.assign(
      device.LogData.begin(),
      device.LogData.begin() + std::clamp<std::ptrdiff_t>(result, 0, std::ssize(device.LogData)));
  journal.status = std::move(status);
  journal.date7168bug = device.Date7168Bug;
  return journal;
}

void BuildJournalGpx(const std::vector<TripbookDataStruct>& trips, pugi::xml_document& gpx,
                     const std::string& creator) {
  // Clears what the caller's document held, which would otherwise end up beside the new root.
  gpx.reset();
  pugi::xml_node declaration = gpx.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  pugi::xml_node root = gpx.append_child("gpx");
  root.append_attribute("version").set_value("1.1");
  root.append_attribute("creator").set_value(creator.c_str());
  root.append_attribute("xmlns").set_value(kGpxNamespace);
  for (std::size_t i = 0; i < trips.size(); ++i) {
    const TripbookDataStruct& t = trips[i];
    pugi::xml_node track = root.append_child("trk");
    // Trips are numbered from 1 by their place in the list, so the first is "Trip 1".
    track.append_child("name").text().set(("Trip " + std::to_string(i + 1)).c_str());
    // A trip has two recorded positions, its start and its end, so its segment is one straight
    // line.
    pugi::xml_node segment = track.append_child("trkseg");
    // GPX times are UTC: the recorded moments, since a local time in the hour that repeats when
    // summer time ends names two moments.
    AddTrackPoint(segment, t.StartLat, t.StartLon, t.StartUtc);
    AddTrackPoint(segment, t.SlutLat, t.SlutLon, t.SlutUtc);
  }
}

std::string JournalGpx(const std::vector<TripbookDataStruct>& trips, const std::string& creator) {
  pugi::xml_document gpx;
  BuildJournalGpx(trips, gpx, creator);
  std::ostringstream text;
  // The document brings its own XML declaration, so save adds none. The encoding here has to agree
  // with the "UTF-8" written there.
  gpx.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

// The fields must keep the order of the header line. Nothing is quoted, so a new column holding
// free text would need quoting first. Without trips the header alone is returned.
std::string JournalCsv(const std::vector<TripbookDataStruct>& trips) {
  std::string csv =
      "start_time,start_lat,start_lon,end_time,end_lat,end_lon,distance,travel_type,"
      "button_point,user_id\n";
  for (const TripbookDataStruct& t : trips) {
    csv += IsoWithOffset(t.StartTid, t.StartUtc) + "," + FixedNumber(t.StartLat, 6) + "," +
           FixedNumber(t.StartLon, 6) + "," + IsoWithOffset(t.SlutTid, t.SlutUtc) + "," +
           FixedNumber(t.SlutLat, 6) + "," + FixedNumber(t.SlutLon, 6) + "," +
           FixedNumber(t.Distance, 0) + "," + std::to_string(t.TravelType) + "," +
           (t.KnappPunkt ? "1" : "0") + "," + std::to_string(t.UserID) + "\n";
  }
  return csv;
}

nlohmann::ordered_json TripJson(const TripbookDataStruct& t) {
  // ordered_json keeps the keys in this order, where plain nlohmann::json would sort them.
  return {{"start_lat", t.StartLat},
          {"start_lon", t.StartLon},
          {"start_time", IsoWithOffset(t.StartTid, t.StartUtc)},
          {"end_lat", t.SlutLat},
          {"end_lon", t.SlutLon},
          {"end_time", IsoWithOffset(t.SlutTid, t.SlutUtc)},
          {"distance", t.Distance},
          {"travel_type", t.TravelType},
          {"button_point", t.KnappPunkt},
          {"user_id", t.UserID}};
}

nlohmann::ordered_json JournalJson(const JournalRecords& journal) {
  // Made an array explicitly: a default value is null, and a journal without trips should show [].
  nlohmann::ordered_json trips = nlohmann::ordered_json::array();
  for (const TripbookDataStruct& t : journal.trips) trips.push_back(TripJson(t));
  return {{"result", journal.result},
          {"trips", trips},
          {"status", journal.status},
          {"date7168bug", journal.date7168bug}};
}

std::string JournalText(const JournalRecords& journal, JournalFormat format) {
  switch (format) {
    case JournalFormat::kCsv:
      return JournalCsv(journal.trips);
    case JournalFormat::kGpx:
      return JournalGpx(journal.trips);
    case JournalFormat::kJson:
      break;
  }
  // JSON leaves the switch by `break`, so the function ends in a return for an unlisted value too.
  // dump throws on strings that are not valid UTF-8, which the status lines therefore must be.
  return JournalJson(journal).dump(2) + "\n";
}

ExportResult WriteJournal(const std::string& path, const JournalRecords& journal,
                          JournalFormat format) {
  return WriteTextFile(path, JournalText(journal, format));
}

}  // namespace host
