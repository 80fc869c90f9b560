// gps-rate: the time between the receiver's position fixes.
#include "command.h"
#include "session.h"

namespace cli {
namespace {

class GpsRateCommand : public Command {
 public:
  std::string Name() const override { return "gps-rate"; }
  std::string Summary() const override {
    return "measure the GPS receiver's update interval (ms) and show its line speed";
  }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    // The library decides: a Pathvane unit has its fixed interval without the receiver.
    const bool ok = session.Run([&d] { return d.GetGpsUpdateRate(true); });
    if (!ok) {
      session.Fail(d.IsGPSTalkCapable ? "no position sentences from the GPS receiver"
                                      : "this unit cannot pass its link to the GPS receiver");
    }
    session.Result() = {{"ok", true}, {"rate", d.GpsUpdateRate}, {"baud", d.GPSbaud}};
    session.Print("rate: " + std::to_string(d.GpsUpdateRate) + " ms");
    if (d.GPSbaud != 0) session.Print("baud: " + std::to_string(d.GPSbaud));
  }
};

const bool gps_rate_registered = RegisterCommand<GpsRateCommand>();

}  // namespace
}  // namespace cli
