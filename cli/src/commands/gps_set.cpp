// gps-set: changes the GPS receiver's line speed and update interval.
#include <algorithm>
#include <iterator>

#include "command.h"
#include "errors.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

// The speeds a MediaTek receiver takes with PMTK251, the sentence the change is made with.
constexpr uint32_t kReceiverSpeeds[] = {4800, 9600, 14400, 19200, 38400, 57600, 115200};

class GpsSetCommand : public Command {
 public:
  std::string Name() const override { return "gps-set"; }
  std::string Summary() const override {
    return "set the GPS receiver's line speed (baud) and update interval (ms)";
  }
  void Setup(CLI::App& command) override {
    command.add_option("BAUD", baud_, "new line speed, e.g. 38400")->required();
    command.add_option("RATE", rate_, "new update interval in ms, e.g. 200")->required();
  }
  void Run(Session& session) override {
    const uint32_t baud = ParseUnsigned(baud_, "BAUD");
    const uint32_t rate = ParseUnsigned(rate_, "RATE");
    // Refused here, before anything reaches the unit, rather than by the receiver's silence.
    if (std::find(std::begin(kReceiverSpeeds), std::end(kReceiverSpeeds), baud) ==
        std::end(kReceiverSpeeds)) {
      throw UsageError("BAUD " + baud_ +
                       " is not a speed the GPS receiver takes (4800, 9600, 14400, 19200, 38400, "
                       "57600 or 115200)");
    }
    if (rate == 0 || rate > 10000) throw UsageError("RATE must lie between 1 and 10000 ms");
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    if (!d.IsSivrek) throw CommandFailure("only the receivers of Sivrek units can be set");
    if (!d.IsGPSTalkCapable)
      throw CommandFailure("this unit cannot pass its link to the GPS receiver");
    // The change starts from the receiver's present speed and interval.
    if (!session.Run([&d] { return d.GetGpsUpdateRate(true); })) {
      session.Fail("no position sentences from the GPS receiver");
    }
    const bool ok = session.Run([&d, baud, rate] {
      return d.ChangeBaudAndRate(static_cast<int32_t>(baud), static_cast<int32_t>(rate), true);
    });
    if (!ok) session.Fail("the GPS receiver did not take the new settings");
    session.Result() = {{"ok", true}, {"rate", d.GpsUpdateRate}, {"baud", d.GPSbaud}};
    session.Print("rate: " + std::to_string(d.GpsUpdateRate) +
                  " ms, baud: " + std::to_string(d.GPSbaud));
  }

 private:
  std::string baud_;
  std::string rate_;
};

const bool gps_set_registered = RegisterCommand<GpsSetCommand>();

}  // namespace
}  // namespace cli
