// journal: downloads the journal and shows its trips as a table, CSV, GPX or JSON.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "errors.h"
#include "platform/datetime.h"
#include "session.h"

namespace cli {
namespace {

std::string Number(double value, int decimals) {
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(text, end) : std::string();
}

// GPX times are UTC.
std::string UtcIso(TDateTime local) {
  return LocalIso(platform::LocalToUtc(local)) + "Z";
}

std::string Gpx(const std::vector<TripbookDataStruct>& trips) {
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"tripbook-unit\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (std::size_t i = 0; i < trips.size(); ++i) {
    const TripbookDataStruct& t = trips[i];
    gpx += "  <trk>\n    <name>Trip " + std::to_string(i + 1) + "</name>\n    <trkseg>\n";
    gpx += "      <trkpt lat=\"" + Number(t.StartLat, 6) + "\" lon=\"" + Number(t.StartLon, 6) +
           "\"><time>" + UtcIso(t.StartTid) + "</time></trkpt>\n";
    gpx += "      <trkpt lat=\"" + Number(t.SlutLat, 6) + "\" lon=\"" + Number(t.SlutLon, 6) +
           "\"><time>" + UtcIso(t.SlutTid) + "</time></trkpt>\n";
    gpx += "    </trkseg>\n  </trk>\n";
  }
  return gpx + "</gpx>\n";
}

class JournalCommand : public Command {
 public:
  std::string Name() const override { return "journal"; }
  std::string Summary() const override { return "download the journal and show its trips"; }
  bool WorksOffline() const override { return true; }
  void Setup(CLI::App& command) override {
    command.add_flag("--all", all_, "every point slot of a Sivrek journal, deleted ones included");
    command.add_option("--format", format_, "text, csv, gpx or json (default text)")
        ->check(CLI::IsMember({"text", "csv", "gpx", "json"}));
  }
  void Run(Session& session) override {
    const bool json = session.Json() || format_ == "json";
    session.OpenUnit(true);
    TPathvaneSivrek& d = session.Device();
    std::vector<uint8_t> flash;
    std::vector<uint8_t> eeprom;
    if (session.Offline()) {
      flash = session.FlashFile();
      // A unit without EEPROM access has no image to give: the library answers for it.
      if (d.eepromsize != 0) eeprom = session.EepromFile();
    }
    const uint8_t source = session.Offline() ? 1 : 0;
    const bool all = all_;
    session.Status().SendToStderr(format_ != "text");
    int32_t result = 0;
    session.Run([&] {
      result = d.DownloadTripbook(all, source, flash, eeprom);
      return result >= 0;
    });
    // LogData is as long as the points examined; only the first `result` entries are trips.
    const std::vector<TripbookDataStruct> accepted(
        d.LogData.begin(),
        d.LogData.begin() + std::clamp<std::ptrdiff_t>(result, 0, std::ssize(d.LogData)));
    nlohmann::ordered_json& r = session.Result();
    r["result"] = result;
    nlohmann::ordered_json trips = nlohmann::ordered_json::array();
    for (const TripbookDataStruct& t : accepted) {
      trips.push_back({{"start_lat", t.StartLat},
                       {"start_lon", t.StartLon},
                       {"start_time", LocalIso(t.StartTid)},
                       {"end_lat", t.SlutLat},
                       {"end_lon", t.SlutLon},
                       {"end_time", LocalIso(t.SlutTid)},
                       {"distance", t.Distance},
                       {"travel_type", t.TravelType},
                       {"button_point", t.KnappPunkt},
                       {"user_id", t.UserID}});
    }
    r["trips"] = trips;
    r["status"] = session.Status().lines;
    r["date7168bug"] = d.Date7168Bug;
    if (result < 0)
      session.Fail("the journal could not be read (code " + std::to_string(result) + ")");
    if (json && !session.Json()) {
      std::fputs((r.dump(2) + "\n").c_str(), stdout);
    } else if (format_ == "gpx") {
      std::fputs(Gpx(accepted).c_str(), stdout);
    } else if (format_ == "csv") {
      session.Print(
          "start_time,start_lat,start_lon,end_time,end_lat,end_lon,distance,travel_type,"
          "button_point,user_id");
      for (const TripbookDataStruct& t : accepted) {
        session.Print(LocalIso(t.StartTid) + "," + Number(t.StartLat, 6) + "," +
                      Number(t.StartLon, 6) + "," + LocalIso(t.SlutTid) + "," +
                      Number(t.SlutLat, 6) + "," + Number(t.SlutLon, 6) + "," +
                      Number(t.Distance, 0) + "," + std::to_string(t.TravelType) + "," +
                      (t.KnappPunkt ? "1" : "0") + "," + std::to_string(t.UserID));
      }
    } else if (!session.Json()) {
      for (const TripbookDataStruct& t : accepted) {
        session.Print(LocalIso(t.StartTid) + "  " + Number(t.StartLat, 5) + " " +
                      Number(t.StartLon, 5) + "  ->  " + LocalIso(t.SlutTid) + "  " +
                      Number(t.SlutLat, 5) + " " + Number(t.SlutLon, 5) + "  " +
                      Number(t.Distance / 1000.0, 1) + " km  type " + std::to_string(t.TravelType) +
                      (t.KnappPunkt ? "  button" : "") + "  driver " + std::to_string(t.UserID));
      }
      session.Print(std::to_string(accepted.size()) + " trips");
    }
  }

 private:
  bool all_ = false;
  std::string format_ = "text";
};

const bool journal_registered = RegisterCommand<JournalCommand>();

}  // namespace
}  // namespace cli
