// The window and tripbook-unit on one unit, in both orders: whichever comes first has the port
// for its session and finishes with the right bytes, the second is refused at once with the busy
// line naming the first. Built into both window test programs: as root in one, as nobody in the
// other, which gives up root before the tests run.
#include <errno.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_files.h"
#include "unit_window_fixture.h"

#ifndef PORT_CLAIM_USER
#define PORT_CLAIM_USER "SuiteUser"
#endif

namespace unit_window_test {
namespace {

constexpr std::size_t kLength = 64 * 4096;

// Bytes that differ from page to page, so that a chunk read twice or out of place shows.
std::vector<uint8_t> Filler(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 4093);
  return bytes;
}

class WindowBesideCommandLineTest : public UnitWindowTest,
                                    public ::testing::WithParamInterface<int> {
 protected:
  ue::EmulatedUnit& PlugFilledUnit() {
    ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kSivrekPic32);
    std::copy(content_.begin(), content_.end(), description.flash.begin());
    return Plug(std::move(description));
  }

  const std::vector<uint8_t> content_ = Filler(kLength);
  cli_test::TestFolder folder_;
};

TEST_P(WindowBesideCommandLineTest, TheCommandLineIsRefusedWhileTheWindowHasTheUnit) {
  PlugFilledUnit();
  Open();
  ASSERT_TRUE(WaitFor([this] { return window_->HasUnit() && !window_->Runner().Busy(); }))
      << Text("Anslutning");
  const std::string path = unit_->Path();

  // tripbook-unit runs while the unit holds back its answer to the window's first read.
  std::promise<cli_test::Finished> cli;
  std::future<cli_test::Finished> cli_done = cli.get_future();
  unit_->Model().SetHeardHandler([&, started = false](const ue::HeardCommand& heard) mutable {
    if (heard.letter != 'e' || started) return;
    started = true;
    cli.set_value(cli_test::RunTripbookUnit({"--port", path, "--no-progress", "identify"}));
  });
  std::vector<uint8_t> read(kLength);
  bool read_ok = false;
  bool done = false;
  TPathvaneSivrek& unit = window_->Unit();
  ASSERT_TRUE(window_->Runner().Run(
      [&unit, &read, &read_ok] {
        read_ok = unit.ReadFlash(0, static_cast<uint32_t>(read.size()), read.data());
      },
      [&done] { done = true; }));
  ASSERT_TRUE(WaitFor([&done] { return done; }));

  EXPECT_TRUE(read_ok) << window_->Unit().ErrorString;
  EXPECT_EQ(read, content_);
  EXPECT_TRUE(window_->HasUnit());
  ASSERT_EQ(cli_done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const cli_test::Finished run = cli_done.get();
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "tripbook-unit identify: " + path + " is busy: " +
                         program_invocation_short_name + " (process " + std::to_string(getpid()) +
                         ") holds it; close that program and try again\n");
}

TEST_P(WindowBesideCommandLineTest, TheWindowIsRefusedWhileTheCommandLineReadsAndConnectsAfter) {
  PlugFilledUnit();
  const std::string path = unit_->Path();
  // The unit holds back its answer to tripbook-unit's first read until the window has tried
  // (well inside tripbook-unit's allowance for the answer).
  std::atomic<bool> reading{false};
  std::promise<void> window_tried;
  std::future<void> window_done = window_tried.get_future();
  unit_->Model().SetHeardHandler([&](const ue::HeardCommand& heard) {
    if (heard.letter != 'e' || reading.exchange(true)) return;
    window_done.wait_for(std::chrono::seconds(5));
  });
  cli_test::ChildProcess cli({"--port", path, "--no-progress", "read-flash", "0",
                              std::to_string(kLength), "-o", folder_.File("flash.bin")});
  ASSERT_TRUE(WaitFor([&reading] { return reading.load(); }));

  Open();
  const std::string line = "Porten kan inte öppnas: " + path +
                           " är upptagen: tripbook-unit (process " + std::to_string(cli.Pid()) +
                           ") håller porten; stäng det programmet och försök igen";
  const bool refused = WaitFor([&] { return Text("Anslutning") == line; });
  window_tried.set_value();
  EXPECT_TRUE(refused) << Text("Anslutning");
  EXPECT_FALSE(window_->HasUnit());

  const cli_test::Finished run = cli.Wait();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder_.Read("flash.bin"), content_);
  // The window keeps trying, and has the unit once tripbook-unit has let go.
  EXPECT_TRUE(WaitFor([this] { return window_->HasUnit() && !window_->Runner().Busy(); }))
      << Text("Anslutning");
  EXPECT_TRUE(window_->Unit().IsSivrek);
}

// One case a program, named after the user the program runs the cases as.
INSTANTIATE_TEST_SUITE_P(Users, WindowBesideCommandLineTest, ::testing::Values(0),
                         [](const auto&) { return std::string(PORT_CLAIM_USER); });

}  // namespace
}  // namespace unit_window_test
