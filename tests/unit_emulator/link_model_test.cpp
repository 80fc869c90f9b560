// The bridges' link models on a made-up clock: when each byte reaches the other side.
#include "unit_emulator/link_model.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace ue = tools::unit_emulator;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Every call passes its time explicitly, so no test sleeps and a microsecond either side of a
// limit can be probed exactly.
class LinkModelTest : public ::testing::Test {
 protected:
  static ue::LinkModel Model(ue::LinkKind kind, milliseconds latency = milliseconds(16)) {
    return ue::LinkModel({kind, latency}, kEpoch);
  }
  static ue::LinkModel::Time At(microseconds t) { return kEpoch + t; }
  // Bytes handed to the host between the last call and `t`.
  static std::vector<uint8_t> HostGets(ue::LinkModel& model, microseconds t) {
    std::vector<uint8_t> out;
    // The vector is new for each call, so the sizes compared below are what one call handed over,
    // not a running total.
    model.TakeForHost(At(t), out);
    return out;
  }
  // The braces pick the vector's iterator constructor, because string iterators do not convert to
  // uint8_t elements.
  static std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

  // Start of the models' time: the USB frame boundaries in these tests fall on whole milliseconds
  // counted from here.
  static inline const ue::LinkModel::Time kEpoch{std::chrono::hours(1)};
};

TEST_F(LinkModelTest, CdcHandsTheUnitsBytesOverAtFrameBoundariesNineteenPacketsAFrame) {
  ue::LinkModel model = Model(ue::LinkKind::kCdc);
  // 3000 bytes make 47 packets of up to 64 bytes, which leave as 19, 19 and 9 at 1, 2 and 3 ms.
  // The rate is 0 because frames, not a line speed, set the pace here.
  model.UnitSent(std::vector<uint8_t>(3000, 0x55), At(microseconds(300)), 0);
  EXPECT_TRUE(HostGets(model, microseconds(999)).empty());
  EXPECT_EQ(model.NextEvent(), At(milliseconds(1)));
  EXPECT_EQ(HostGets(model, microseconds(1000)).size(), 19u * 64u);
  // Only the boundary at 2 ms lies between the last call and 2.5 ms, so one more frame's worth
  // comes.
  EXPECT_EQ(HostGets(model, microseconds(2500)).size(), 19u * 64u);
  EXPECT_EQ(HostGets(model, microseconds(3000)).size(), 3000u - 2u * 19u * 64u);
  EXPECT_TRUE(model.HostSideIdle());
  // With nothing under way there is no next event, so a caller waiting for one has to accept an
  // empty value.
  EXPECT_FALSE(model.NextEvent().has_value());
}

TEST_F(LinkModelTest, CdcCarriesTheHostsWriteAtOnceWhileTheFrameHasRoom) {
  ue::LinkModel model = Model(ue::LinkKind::kCdc);
  model.HostWrote(std::vector<uint8_t>(9, 1), At(microseconds(200)), 9600);
  EXPECT_EQ(model.TakeForUnit(At(microseconds(200))).size(), 1u);
  // 20 packets: 19 fit this frame, the last goes in the next.
  model.HostWrote(std::vector<uint8_t>(20 * 64, 2), At(microseconds(500)), 9600);
  // A write is handed over whole: the packets that fit this frame are held back until the last one
  // has crossed at 1 ms.
  EXPECT_TRUE(model.TakeForUnit(At(microseconds(999))).empty());
  const std::vector<ue::LinkModel::ForUnit> arrived = model.TakeForUnit(At(milliseconds(1)));
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].bytes.size(), 20u * 64u);
}

TEST_F(LinkModelTest, FtdiHandsAPartialPacketOverOnlyWhenTheLatencyTimerRunsOut) {
  ue::LinkModel model = Model(ue::LinkKind::kFtdi, milliseconds(16));
  // The four bytes need only 160 us on the line, yet they come at exactly 16 ms: the timer counts
  // from the model's start, not from the bytes' arrival.
  model.UnitSent(Bytes("00\r\n"), At(microseconds(0)), 250000);
  EXPECT_TRUE(HostGets(model, microseconds(15999)).empty());
  EXPECT_EQ(HostGets(model, microseconds(16000)), Bytes("00\r\n"));
}

TEST_F(LinkModelTest, FtdiHandsAFullPacketOverAtOnce) {
  ue::LinkModel model = Model(ue::LinkKind::kFtdi, milliseconds(16));
  // 40 us a byte at 250000 baud; the 62nd byte is in the chip within 0.3 + 62 * 0.04 ms.
  model.UnitSent(std::vector<uint8_t>(100, 0x30), At(microseconds(0)), 250000);
  // 62 bytes take 2480 us, and up to 0.3 ms of lead puts the packet at 2780 us at the latest, so
  // the two probes enclose it.
  EXPECT_TRUE(HostGets(model, microseconds(2570)).empty());
  EXPECT_EQ(HostGets(model, microseconds(2790)).size(), 62u);
  // The rest waits for the timer, which started again with that packet.
  EXPECT_TRUE(HostGets(model, microseconds(18000)).empty());
  // 16 ms after a packet that left by 2.78 ms is 18.78 ms at the latest; the 38 bytes left over
  // are 100 - 62.
  EXPECT_EQ(HostGets(model, microseconds(18800)).size(), 38u);
}

TEST_F(LinkModelTest, FtdiCountsALineEndLeftForTheNextPacket) {
  ue::LinkModel model = Model(ue::LinkKind::kFtdi, milliseconds(1));
  model.UnitSent(Bytes("00"), At(microseconds(0)), 250000);
  // Told to the model before the first take but dated 1.5 ms, so the line end misses the timer's
  // run at 1 ms and goes with the one at 2 ms.
  model.UnitSent(Bytes("\r\n"), At(microseconds(1500)), 250000);
  EXPECT_EQ(HostGets(model, microseconds(1000)), Bytes("00"));
  EXPECT_EQ(model.LateLineEnds(), 1u);
  EXPECT_EQ(HostGets(model, microseconds(2000)), Bytes("\r\n"));
  // Delivering the line end does not count it again: one split answer counts once.
  EXPECT_EQ(model.LateLineEnds(), 1u);
}

TEST_F(LinkModelTest, FtdiCarriesTheHostsBytesAtTheLineSpeedTheyWereWrittenAt) {
  ue::LinkModel model = Model(ue::LinkKind::kFtdi);
  // 4 bytes at 9600 baud: 4.17 ms on the UART.
  model.HostWrote(Bytes("&A\r\n"), At(microseconds(0)), 9600);
  // Three bytes would be through after 3.13 ms, but nothing is handed over until the whole write
  // has passed.
  EXPECT_TRUE(model.TakeForUnit(At(microseconds(4100))).empty());
  const std::vector<ue::LinkModel::ForUnit> arrived = model.TakeForUnit(At(microseconds(4200)));
  ASSERT_EQ(arrived.size(), 1u);
  EXPECT_EQ(arrived[0].bytes, Bytes("&A\r\n"));
  EXPECT_EQ(arrived[0].rate, 9600u);
}

TEST_F(LinkModelTest, APageWriteDelaysTheAnswer) {
  ue::LinkModel model = Model(ue::LinkKind::kCdc);
  // Reported before the answer it holds back. Without it the byte sent at 100 us would leave at
  // the 1 ms boundary.
  model.UnitBusy(milliseconds(2), At(microseconds(100)));
  model.UnitSent(Bytes("\x06"), At(microseconds(100)), 0);
  // At least 1.5 ms of page write, then the next frame boundary.
  EXPECT_TRUE(HostGets(model, microseconds(1999)).empty());
  // 100 us plus 1.5 ms ends before the 2 ms boundary, 100 us plus the full 2 ms only before the
  // one at 3 ms, so either is accepted.
  EXPECT_EQ(HostGets(model, microseconds(3000)).size(), 1u);
}

TEST(LinkFromEnvironmentTest, AModelAppliesOnlyToUnitsBehindItsOwnBridge) {
  setenv("TBF_UNIT_LINK", "cdc", 1);
  // The argument tells whether the unit sits behind an FTDI bridge; a model named for the other
  // bridge leaves the plain pseudo-terminal.
  EXPECT_EQ(ue::LinkFromEnvironment(false).kind, ue::LinkKind::kCdc);
  EXPECT_EQ(ue::LinkFromEnvironment(true).kind, ue::LinkKind::kPty);
  setenv("TBF_UNIT_LINK", "ftdi", 1);
  setenv("TBF_UNIT_LINK_LATENCY_MS", "1", 1);
  EXPECT_EQ(ue::LinkFromEnvironment(false).kind, ue::LinkKind::kPty);
  const ue::LinkSettings ftdi = ue::LinkFromEnvironment(true);
  EXPECT_EQ(ftdi.kind, ue::LinkKind::kFtdi);
  EXPECT_EQ(ftdi.latency_timer, milliseconds(1));
  // The variables belong to the whole process, so both are removed before the test ends. Without a
  // latency the timer falls back to 16 ms.
  unsetenv("TBF_UNIT_LINK_LATENCY_MS");
  EXPECT_EQ(ue::LinkFromEnvironment(true).latency_timer, milliseconds(16));
  // An unknown name is treated like no name at all.
  setenv("TBF_UNIT_LINK", "usb", 1);
  EXPECT_EQ(ue::LinkFromEnvironment(true).kind, ue::LinkKind::kPty);
  unsetenv("TBF_UNIT_LINK");
  EXPECT_EQ(ue::LinkFromEnvironment(false).kind, ue::LinkKind::kPty);
}

}  // namespace
