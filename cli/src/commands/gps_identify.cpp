// gps-identify: make and firmware of the unit's GPS receiver.
#include "command.h"
#include "errors.h"
#include "session.h"

namespace cli {
namespace {

// Opens the unit and asks its GPS receiver for its identity through the unit's own link, which is
// why units that cannot pass that link on are refused first.
class GpsIdentifyCommand : public Command {
 public:
  std::string Name() const override { return "gps-identify"; }
  std::string Summary() const override { return "identify the unit's GPS receiver"; }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    if (!d.IsGPSTalkCapable)
      throw CommandFailure("this unit cannot pass its link to the GPS receiver");
    const bool ok = session.Run([&d] { return d.IdentifyGPS(); });
    // GPSInfoString is reported on failure too, so the user sees what was received from a receiver
    // that was not recognised.
    session.Result() = {{"ok", ok}, {"info", d.GPSInfoString}};
    if (!ok) session.Fail("the GPS receiver was not recognised (" + d.GPSInfoString + ")");
    session.Print(d.GPSInfoString);
  }
};

const bool gps_identify_registered = RegisterCommand<GpsIdentifyCommand>();

}  // namespace
}  // namespace cli
