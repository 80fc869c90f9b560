// flash-map: the Sivrek flash index, listed area by area as the device object lists it.
#include <vector>

#include "command.h"
#include "errors.h"
#include "session.h"

namespace cli {
namespace {

// Has the device object load the flash index, from the unit or from an image file, and reports it
// twice: as the memo lines written during loading and as structured areas taken from the decoded
// map. With JSON output the memo lines stay off stdout and appear only inside the result.
class FlashMapCommand : public Command {
 public:
  std::string Name() const override { return "flash-map"; }
  std::string Summary() const override { return "list the areas of the Sivrek flash index"; }
  bool WorksOffline() const override { return true; }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    session.OpenUnit(true);
    TPathvaneSivrek& d = session.Device();
    if (!d.IsSivrek) throw CommandFailure("only Sivrek units have a flash index");
    std::vector<uint8_t> image;
    // Online the image stays empty, and source 0 tells the loader to read the unit instead.
    if (session.Offline()) image = session.FlashFile();
    const uint8_t source = session.Offline() ? 1 : 0;
    // The listing is this command's output.
    session.Memo().SendToStdout(!session.Json());
    const bool ok =
        session.Run([&d, &image, source] { return d.LoadSivrekFlashMap(source, image, true); });
    // Switched off as soon as loading ends, so later memo lines do not mix with the listing.
    session.Memo().SendToStdout(false);

    nlohmann::ordered_json& r = session.Result();
    r["ok"] = ok;
    r["message"] = ok ? "" : d.ErrorString;
    r["records"] = d.SivrekFlashRecords;
    r["first_free"] = d.SivrekFlashFirstFree;
    r["free"] = d.SivrekFlashFreeMemory;
    nlohmann::ordered_json areas = nlohmann::ordered_json::array();
    // Testing ok in the condition keeps the array empty after a failed load, when the map entries
    // cannot be relied on. With 3 records, entries 0 to 2 are copied.
    for (std::size_t i = 0; ok && i < d.SivrekFlashRecords; ++i) {
      const FlashMapEntry& entry = d.SivrekFlashMap[i];
      areas.push_back({{"type", entry.AreaType},
                       {"start", entry.MapData.Start},
                       {"stop", entry.MapData.Stop},
                       {"records", entry.MapData.Records},
                       {"index", entry.MapData.Index}});
    }
    r["areas"] = areas;
    r["lines"] = session.Memo().lines;
    if (!ok) session.Fail("the flash index is not valid");
  }
};

const bool flash_map_registered = RegisterCommand<FlashMapCommand>();

}  // namespace
}  // namespace cli
