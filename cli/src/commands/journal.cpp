// journal: downloads the journal and shows its trips as a table, CSV, GPX or JSON.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "errors.h"
#include "host/journal_export.h"
#include "host/text_format.h"
#include "session.h"

namespace cli {
namespace {

std::string Number(double value, int decimals) {
  return host::FixedNumber(value, decimals);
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
    const host::JournalRecords journal = host::CollectJournal(d, result, session.Status().lines);
    const std::vector<TripbookDataStruct>& accepted = journal.trips;
    nlohmann::ordered_json& r = session.Result();
    const nlohmann::ordered_json fields = host::JournalJson(journal);
    for (const auto& [key, value] : fields.items()) r[key] = value;
    if (result < 0)
      session.Fail("the journal could not be read (code " + std::to_string(result) + ")");
    if (json && !session.Json()) {
      std::fputs((r.dump(2) + "\n").c_str(), stdout);
    } else if (format_ == "gpx") {
      std::fputs(host::JournalGpx(accepted).c_str(), stdout);
    } else if (format_ == "csv") {
      const std::string csv = host::JournalCsv(accepted);
      // Every line of the text ends with a newline.
      for (std::size_t begin = 0, end = 0; (end = csv.find('\n', begin)) != std::string::npos;
           begin = end + 1) {
        session.Print(csv.substr(begin, end - begin));
      }
    } else if (!session.Json()) {
      for (const TripbookDataStruct& t : accepted) {
        session.Print(host::IsoWithOffset(t.StartTid, t.StartUtc) + "  " + Number(t.StartLat, 5) +
                      " " + Number(t.StartLon, 5) + "  ->  " +
                      host::IsoWithOffset(t.SlutTid, t.SlutUtc) + "  " + Number(t.SlutLat, 5) +
                      " " + Number(t.SlutLon, 5) + "  " + Number(t.Distance / 1000.0, 1) +
                      " km  type " + std::to_string(t.TravelType) +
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
