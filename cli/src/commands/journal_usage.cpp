// journal-usage: how full the unit's journal memory is.
#include "command.h"
#include "errors.h"
#include "session.h"

namespace cli {
namespace {

// A TDateTime of 0 stands for no date and becomes JSON null, so a reader does not take it for a
// real day.
nlohmann::ordered_json DateOrNull(TDateTime value) {
  return value == 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(LocalIso(value));
}

class JournalUsageCommand : public Command {
 public:
  std::string Name() const override { return "journal-usage"; }
  std::string Summary() const override {
    return "how full the journal memory is, trips and days left";
  }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    if (!d.IsTripbook) throw CommandFailure("this unit keeps no journal");
    // The start value is negative, the same range that the lambda below treats as failure. A usage
    // of 0 percent is therefore a success, and only a value below 0 makes the operation fail.
    float percent = -1;
    if (!session.Run([&d, &percent] {
          percent = d.TripbookUsage();
          return percent >= 0;
        })) {
      session.Fail("the journal memory could not be measured");
    }
    nlohmann::ordered_json& r = session.Result();
    r["percent"] = percent;
    // The trip fields are read from the device only after TripbookUsage has run inside
    // session.Run; keep that order.
    r["trips"] = d.TripbookTrips;
    r["first_trip"] = DateOrNull(d.TripbookFirstTrip);
    r["last_trip"] = DateOrNull(d.TripbookLastTrip);
    r["days_left"] = d.TripbookDaysLeft;
    session.PrintFields(r);
  }
};

const bool journal_usage_registered = RegisterCommand<JournalUsageCommand>();

}  // namespace
}  // namespace cli
