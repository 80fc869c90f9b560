// The window's command-line options, as tripbook-unit takes them: --port instead of the bus,
// the maker's servers (the build's by default), and refusals that end the start (with the
// window's Swedish line).
#include <memory>
#include <string>

#include "build_settings.h"
#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "host/errors.h"
#include "unit_window_fixture.h"
#include "usage_text.h"

namespace unit_window_test {
namespace {

class WindowOptionsTest : public UnitWindowTest {};

// With --port the window connects to the unit there; nothing is installed on the "bus".
TEST_F(WindowOptionsTest, TheUnitAtTheGivenPortIsConnected) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrekPic32);
  unit_window::WindowOptions options;
  options.connection.port = unit.Path();
  Open(options);
  ASSERT_TRUE(WaitFor([this] { return window_->HasUnit(); })) << Text("Anslutning");
  EXPECT_EQ(Text("Minne"), "128Mbit");
  EXPECT_NE(Text("Anslutning").find(unit.Path()), std::string::npos);
  window_.reset();
}

TEST_F(WindowOptionsTest, WithoutOptionsTheServersOfTheBuildAreUsed) {
  SearchFinds("/nonexistent/ttyACM0");
  Open();
  EXPECT_EQ(window_->Unit().WebServer, std::string(build_settings::kWebServerUrl));
  EXPECT_NE(window_->Unit().Http, nullptr);
  EXPECT_NE(window_->Unit().Rest, nullptr);
}

TEST_F(WindowOptionsTest, AnotherWebServerOfTheBuildsHostIsUsed) {
  SearchFinds("/nonexistent/ttyACM0");
  unit_window::WindowOptions options;
  const std::string host(build_settings::kRestHost);
  options.connection.web_server = "https://" + host + ":9443/test";
  options.connection.service = host + ":9444";
  Open(options);
  EXPECT_EQ(window_->Unit().WebServer, "https://" + host + ":9443/test/");
}

struct RefusedCase {
  const char* name;
  const char* port;
  const char* web_server;
  const char* says;     // in tripbook-unit's line
  const char* swedish;  // the window's line begins so
};

class RefusedOptionsTest : public UnitWindowTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

using unit_window_test::PrintTo;

TEST_P(RefusedOptionsTest, TheWindowIsNotMadeAndTheLineSaysWhy) {
  const RefusedCase& c = GetParam();
  // A port that is there, for the cases refused for something else.
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  unit_window::WindowOptions options;
  options.connection.port = c.port == nullptr ? unit.Path() : c.port;
  options.connection.web_server = c.web_server;
  try {
    Open(options);
    ADD_FAILURE() << "the window was made";
  } catch (const host::UsageError& error) {
    EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    EXPECT_EQ(unit_window::UsageErrorText(error).rfind(c.swedish, 0), 0U)
        << unit_window::UsageErrorText(error);
  }
  // The refused window left no search for its port behind.
  EXPECT_EQ(dynamic_cast<const FixedUsbSerialSearch*>(&CurrentUsbSerialSearch()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Options, RefusedOptionsTest,
    ::testing::Values(RefusedCase{"MissingPort", "/nonexistent/ttyACM0", "", "no such device",
                                  "--port /nonexistent/ttyACM0: ingen sådan enhet finns"},
                      RefusedCase{"PortNotADevice", "/tmp", "", "not a serial device",
                                  "--port /tmp: inte en serieport"},
                      RefusedCase{"ForeignServer", nullptr, "https://example.org/", "--web-server",
                                  "--web-server: bara de värdar som programmet byggdes för "
                                  "godtas ("}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace unit_window_test
