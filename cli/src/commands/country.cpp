// country: the country a position lies in, from the built-in country outlines.
#include "command.h"
#include "errors.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

class CountryCommand : public Command {
 public:
  std::string Name() const override { return "country"; }
  std::string Summary() const override { return "the country of a position (decimal degrees)"; }
  void Setup(CLI::App& command) override {
    command.add_option("LAT", lat_, "latitude, north positive")->required();
    command.add_option("LON", lon_, "longitude, east positive")->required();
  }
  void Run(Session& session) override {
    const double lat = ParseDecimal(lat_, "LAT");
    const double lon = ParseDecimal(lon_, "LON");
    // Written so that NaN, which fails every comparison, fails them too.
    if (!(lat >= -90 && lat <= 90)) throw UsageError("LAT must lie between -90 and 90");
    if (!(lon >= -180 && lon <= 180)) throw UsageError("LON must lie between -180 and 180");
    const std::string country =
        TPathvaneSivrek::GetCountry(static_cast<float>(lat), static_cast<float>(lon));
    session.Result()["country"] = country;
    session.Print(country);
  }

 private:
  std::string lat_;
  std::string lon_;
};

const bool country_registered = RegisterCommand<CountryCommand>();

}  // namespace
}  // namespace cli
