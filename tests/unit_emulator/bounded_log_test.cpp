// What an emulated unit keeps of what it heard stays within a fixed size however long it runs,
// and still gives the entries of the last operation.
#include "unit_emulator/bounded_log.h"

#include <gtest/gtest.h>

#include <numeric>

#include "host_end.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/pty_unit.h"

namespace unit_emulator_test {
namespace {

namespace ue = tools::unit_emulator;

struct SinceCase {
  const char* name;
  uint64_t total_before;
  std::vector<int> expected;
};

void PrintTo(const SinceCase& c, std::ostream* os) {
  *os << c.name;
}

class BoundedLogSinceTest : public ::testing::TestWithParam<SinceCase> {};

// Five entries added to a log that keeps three.
TEST_P(BoundedLogSinceTest, GivesWhatWasAddedAfterTheCountAsFarAsItIsKept) {
  ue::BoundedLog<int> log(3);
  for (int i = 1; i <= 5; ++i) log.Add(i);
  EXPECT_EQ(log.Entries(), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(log.Total(), 5u);
  EXPECT_EQ(log.Since(GetParam().total_before), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, BoundedLogSinceTest,
                         ::testing::Values(SinceCase{"Nothing", 5, {}},
                                           SinceCase{"LastTwo", 3, {4, 5}},
                                           SinceCase{"MoreThanKept", 0, {3, 4, 5}},
                                           SinceCase{"CountFromTheFuture", 9, {}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BoundedLogTest, ARangeKeepsItsTailAndClearingKeepsTheTotal) {
  ue::BoundedLog<uint8_t> log(4);
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
  log.Add(bytes.begin(), bytes.end());
  EXPECT_EQ(log.Entries(), (std::vector<uint8_t>{3, 4, 5, 6}));
  log.Clear();
  EXPECT_TRUE(log.Empty());
  log.Add(7);
  EXPECT_EQ(log.Total(), 7u);
  EXPECT_EQ(log.Since(6), (std::vector<uint8_t>{7}));
}

// A Sivrek unit asked to play more sounds than it keeps commands: it answers every one, keeps the
// last ones and counts them all.
TEST(UnitLogTest, AUnitKeepsItsLastCommandsAndCountsThemAll) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  const size_t commands = ue::kHeardCommandsKept + 1000;
  Bytes all;
  for (size_t i = 0; i < commands; ++i) {
    const Bytes one = Sivrek('m', {static_cast<uint8_t>(i % 251)});
    all.insert(all.end(), one.begin(), one.end());
  }
  ASSERT_TRUE(host.Write(all));
  EXPECT_EQ(host.Read(commands, std::chrono::milliseconds(60000)).size(), commands);
  const std::vector<ue::HeardCommand> heard = unit.Heard();
  ASSERT_EQ(heard.size(), ue::kHeardCommandsKept);
  EXPECT_EQ(unit.Model().HeardTotal(), commands);
  EXPECT_EQ(heard.back().address, (commands - 1) % 251);
  const std::vector<ue::HeardCommand> last = unit.Model().HeardSince(commands - 2);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[0].address, (commands - 2) % 251);
  EXPECT_EQ(unit.Model().SoundsPlayed().size(), ue::kHeardEventsKept);
}

TEST(UnitLogTest, APseudoTerminalKeepsTheLastBytesItReceivedAndCountsThemAll) {
  ue::PtyUnit unit;
  HostEnd host(unit.SlavePath());
  ASSERT_TRUE(host.Open());
  Bytes sent(3 * ue::kHeardBytesKept + 17);
  std::iota(sent.begin(), sent.end(), uint8_t{0});
  ASSERT_TRUE(host.Write(sent));
  ASSERT_TRUE(unit.WaitForReceived(sent.size(), std::chrono::milliseconds(30000)));
  EXPECT_EQ(unit.Received(),
            Bytes(sent.end() - static_cast<std::ptrdiff_t>(ue::kHeardBytesKept), sent.end()));
}

}  // namespace
}  // namespace unit_emulator_test
