// Two tripbook-unit processes on one unit: the first claims the port for its session, the second
// is refused at once with the busy line naming the first, and the first reads on unharmed. As
// root, who gets past TIOCEXCL (the claim's flock holds), and as nobody. A program killed while it
// has the unit blocks nobody after it.
#include "device/link/port_claim.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "unit_fixture.h"

namespace cli_test {
namespace {

struct UserCase {
  const char* name;
  bool unprivileged;  // both programs as nobody (when this test runs as root)
};

class TwoProgramsTest : public UnitTest, public ::testing::WithParamInterface<UserCase> {
 protected:
  // tripbook-unit's command line for this case's user, program first.
  std::vector<std::string> Command(const std::vector<std::string>& args) const {
    if (GetParam().unprivileged) return UnprivilegedCommand(TRIPBOOK_UNIT, args);
    std::vector<std::string> all = {TRIPBOOK_UNIT};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
};

// Bytes that differ from page to page, so that a chunk read twice or out of place shows.
std::vector<uint8_t> Filler(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 4093);
  return bytes;
}

TEST_P(TwoProgramsTest, TheSecondIsRefusedAtOnceAndTheFirstReadsOn) {
  if (!GetParam().unprivileged && geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr std::size_t kLength = 64 * 4096;
  ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kSivrekPic32);
  const std::vector<uint8_t> content = Filler(kLength);
  std::copy(content.begin(), content.end(), description.flash.begin());
  ue::EmulatedUnit& unit = Plug(std::move(description));
  // The unit's own link sits in a folder of this user's; nobody reaches the terminal itself.
  const std::string port = unit.SlavePath();
  ASSERT_EQ(chmod(port.c_str(), 0666), 0);
  ASSERT_EQ(chmod(folder_.Path().c_str(), 0777), 0);
  const std::string output = folder_.File("flash.bin");

  // The second program runs while the unit holds back its answer to the first one's first read,
  // well inside the first one's allowance for it.
  std::promise<Finished> second;
  std::future<Finished> second_done = second.get_future();
  unit.Model().SetHeardHandler([&, started = false](const ue::HeardCommand& heard) mutable {
    if (heard.letter != 'e' || started) return;
    started = true;
    const std::vector<std::string> command = Command({"--port", port, "--no-progress", "identify"});
    ChildProcess child({command.begin() + 1, command.end()}, false, command.front());
    second.set_value(child.Wait());
  });
  const std::vector<std::string> command = Command(
      {"--port", port, "--no-progress", "read-flash", "0", std::to_string(kLength), "-o", output});
  ASSERT_FALSE(command.empty()) << "setpriv (util-linux) is needed to drop root";
  ChildProcess first({command.begin() + 1, command.end()}, false, command.front());
  const Finished first_run = first.Wait();

  EXPECT_EQ(first_run.status, 0) << first_run.err;
  EXPECT_EQ(folder_.Read("flash.bin"), content);
  ASSERT_EQ(second_done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  const Finished second_run = second_done.get();
  EXPECT_EQ(second_run.status, 1) << second_run.err;
  EXPECT_EQ(second_run.out, "");
  EXPECT_EQ(LineCount(second_run.err), 1) << second_run.err;
  EXPECT_EQ(second_run.err, "tripbook-unit identify: " + port +
                                " is busy: tripbook-unit (process " + std::to_string(first.Pid()) +
                                ") holds it; close that program and try again\n");
  // The second program never spoke to the unit: no identification came after the first read.
  const std::vector<ue::HeardCommand> heard = unit.Heard();
  const auto first_read = std::find_if(heard.begin(), heard.end(),
                                       [](const ue::HeardCommand& c) { return c.letter == 'e'; });
  EXPECT_TRUE(std::none_of(first_read, heard.end(),
                           [](const ue::HeardCommand& c) { return c.letter == 'a'; }));
}

INSTANTIATE_TEST_SUITE_P(Users, TwoProgramsTest,
                         ::testing::Values(UserCase{"Root", false}, UserCase{"Nobody", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

bool Exists(const std::string& file) {
  struct stat node {};
  return lstat(file.c_str(), &node) == 0;
}

class KilledHolderTest : public UnitTest {};

// The unit's claim file stays behind a program that could not remove it, with nothing locking it.
TEST_F(KilledHolderTest, TheNextProgramHasTheUnit) {
  constexpr std::size_t kLength = 64 * 4096;
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kSivrekPic32);
  const std::string path = unit.Path();
  const std::string claim = PortClaimFile(PortClaimKey(path));
  // The unit holds back its answer to the first read until the program has been killed.
  std::atomic<bool> reading{false};
  std::promise<void> killed;
  std::future<void> killed_done = killed.get_future();
  unit.Model().SetHeardHandler([&](const ue::HeardCommand& heard) {
    if (heard.letter != 'e' || reading.exchange(true)) return;
    killed_done.wait_for(std::chrono::seconds(60));
  });
  ChildProcess holder({"--port", path, "--no-progress", "read-flash", "0", std::to_string(kLength),
                       "-o", folder_.File("flash.bin")});
  const bool started = holder.ReadUntil([&reading] { return reading.load(); }, 60000);
  EXPECT_TRUE(Exists(claim));
  holder.Signal(SIGKILL);
  const Finished run = holder.Wait();
  killed.set_value();
  ASSERT_TRUE(started) << run.err;
  EXPECT_EQ(run.status, -1) << "killed";
  EXPECT_TRUE(Exists(claim)) << "removed by a program that was killed";
  // The unit starts afresh, without the answer it held back.
  unit.Unplug();
  unit.PlugIn();

  const Finished next = RunOnUnit({"--no-progress", "identify"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_FALSE(Exists(claim)) << "left by the program that took it over";
}

}  // namespace
}  // namespace cli_test
