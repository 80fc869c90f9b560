// Reads through the receive cache, over a real pseudo-terminal.
#include <gtest/gtest.h>

#include "open_port_fixture.h"

namespace serial_test {
namespace {

using ReadTest = OpenPortTest;

// Traces the two cache counters through one batch of 10 bytes: 10/0 after the fetch, 10/4 after
// handing out 4, then back to 0/0 once the last 6 are gone.
TEST_F(ReadTest, SurplusBytesStayCachedAndAreHandedOutWithoutTheDescriptor) {
  const std::vector<uint8_t> sent = Pattern(10);
  unit_.Send(sent);
  ASSERT_TRUE(WaitForRxQue(10));

  // Asking for 4 bytes still moves all 10 waiting ones into the cache. RxCacheLen therefore keeps
  // the total fetched, and RxCachePos points at the next byte to hand out.
  ASSERT_EQ(port_.Read(4), 4u);
  EXPECT_EQ(Received(4), std::vector<uint8_t>(sent.begin(), sent.begin() + 4));
  EXPECT_EQ(port_.RxCacheLen, 10);
  EXPECT_EQ(port_.RxCachePos, 4);

  // With the unit gone, any look at the descriptor would notice it and close the port.
  unit_.Vanish();
  // Asks for exactly the 10 - 4 = 6 bytes left, so the cache alone can satisfy the read.
  ASSERT_EQ(port_.Read(6), 6u);
  EXPECT_EQ(Received(6), std::vector<uint8_t>(sent.begin() + 4, sent.end()));
  EXPECT_TRUE(port_.PortOpen);
  EXPECT_EQ(port_.RxCacheLen, 0);
  EXPECT_EQ(port_.RxCachePos, 0);

  // The cache is empty now, so this read has to go to the descriptor, and that is where the loss
  // of the unit shows.
  EXPECT_EQ(port_.Read(1), 0u);
  EXPECT_FALSE(port_.PortOpen);
}

TEST_F(ReadTest, ReadOfNothingReturnsAtOnceAndLeavesTheBytes) {
  unit_.Send(Pattern(5));
  ASSERT_TRUE(WaitForRxQue(5));
  // With a constant of 5000 ms, a read that waited would go far past the 2500 ms limit below.
  ASSERT_TRUE(port_.SetTimeouts(0, 0, 5000, 2, 1000));
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  EXPECT_EQ(port_.Read(0), 0u);
  EXPECT_LT(stopwatch.ElapsedMs(), 2500);
  EXPECT_EQ(port_.RxQue(), 5u);
}

TEST_F(ReadTest, ReadIsClippedToTheBufferSize) {
  // The size must lie between kBufferSize and twice that value: the first read has to be clipped,
  // while the rest must still fit into one read.
  const std::vector<uint8_t> sent = Pattern(20000);
  unit_.Send(sent);
  ASSERT_EQ(port_.Read(20000), TNorcom::kBufferSize);
  EXPECT_EQ(Received(TNorcom::kBufferSize),
            std::vector<uint8_t>(sent.begin(), sent.begin() + TNorcom::kBufferSize));
  const uint32_t rest = 20000 - TNorcom::kBufferSize;
  ASSERT_EQ(port_.Read(rest), rest);
  EXPECT_EQ(Received(rest), std::vector<uint8_t>(sent.begin() + TNorcom::kBufferSize, sent.end()));
}

struct AllowanceCase {
  const char* name;
  // Milliseconds, in the order SetTimeouts takes them: the longest gap between bytes, the time per
  // wanted byte and the fixed part. An interval of 0 means no gap limit.
  uint32_t interval, multiplier, constant;
  uint32_t wanted;
  size_t sent;             // bytes the unit sends before the read
  uint32_t expected;       // bytes the read returns
  int64_t min_ms, max_ms;  // generous range around the allowance
};

void PrintTo(const AllowanceCase& c, std::ostream* os) {
  *os << c.name;
}

// OpenPortTest is already a gtest Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class ReadAllowanceTest : public OpenPortTest,
                          public ::testing::WithParamInterface<AllowanceCase> {};

TEST_P(ReadAllowanceTest, ReturnsWhatArrivedWithinTheAllowance) {
  const AllowanceCase& c = GetParam();
  ASSERT_TRUE(port_.SetTimeouts(c.interval, c.multiplier, c.constant, 2, 1000));
  if (c.sent > 0) {
    unit_.Send(Pattern(c.sent));
    // The bytes must be waiting before the stopwatch starts, so that the measured time is only
    // what the read spends after the data is there.
    ASSERT_TRUE(WaitForRxQue(static_cast<uint32_t>(c.sent)));
  }
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  EXPECT_EQ(port_.Read(c.wanted), c.expected);
  const int64_t elapsed = stopwatch.ElapsedMs();
  EXPECT_GE(elapsed, c.min_ms);
  EXPECT_LE(elapsed, c.max_ms);
  // Running out of time is a normal end of a read, with or without data, and must not close the
  // port.
  EXPECT_TRUE(port_.PortOpen);
}

// The lower bounds sit slightly under the computed allowance: 1100 for 1200 ms, 250 for 300 ms and
// 350 for 400 ms. GapLimitAfterData has an upper bound of 3000 ms, half its 6000 ms constant, so
// it passes only if the 50 ms gap limit ends the read.
INSTANTIATE_TEST_SUITE_P(
    Allowances, ReadAllowanceTest,
    ::testing::Values(
        // The times set by opening: 100 bytes x 2 ms + 1000 ms.
        AllowanceCase{"NoDataOpeningTimes", 0, 2, 1000, 100, 0, 0, 1100, 3500},
        AllowanceCase{"NoDataConstantOnly", 0, 0, 300, 100, 0, 0, 250, 2500},
        // A gap limit ends the read soon after the last bytes instead of at the allowance.
        AllowanceCase{"GapLimitAfterData", 50, 0, 6000, 10, 3, 3, 0, 3000},
        AllowanceCase{"PartialWithoutGapLimit", 0, 0, 400, 10, 3, 3, 350, 2500}),
    [](const ::testing::TestParamInfo<AllowanceCase>& param_info) {
      return param_info.param.name;
    });

TEST_F(ReadTest, ReadAvailableNeverWaitsForASecondBlock) {
  const std::vector<uint8_t> sent = Pattern(10);
  unit_.Send(sent);
  ASSERT_TRUE(WaitForRxQue(10));
  ASSERT_EQ(port_.ReadAvailable(4, 1000), 4u);
  EXPECT_EQ(Received(4), std::vector<uint8_t>(sent.begin(), sent.begin() + 4));
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  // 100 bytes are wanted but 6 are left over from the first call. They must come back at once
  // instead of after the 5000 ms timeout.
  ASSERT_EQ(port_.ReadAvailable(100, 5000), 6u);
  EXPECT_LT(stopwatch.ElapsedMs(), 2500);
  EXPECT_EQ(Received(6), std::vector<uint8_t>(sent.begin() + 4, sent.end()));
  EXPECT_EQ(port_.ReadAvailable(0, 1000), 0u);
}

TEST_F(ReadTest, ReadAvailableWaitsForFirstDataAtMostItsTimeout) {
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  EXPECT_EQ(port_.ReadAvailable(10, 300), 0u);
  const int64_t elapsed = stopwatch.ElapsedMs();
  EXPECT_GE(elapsed, 250);
  EXPECT_LE(elapsed, 2500);
}

TEST_F(ReadTest, RxQueCountsCacheAndDriver) {
  unit_.Send(Pattern(10));
  ASSERT_TRUE(WaitForRxQue(10));
  ASSERT_EQ(port_.Read(4), 4u);
  EXPECT_EQ(port_.RxQue(), 6u);
  unit_.Send(Pattern(5));
  // 6 bytes still in the cache plus 5 new ones in the driver make 11. WaitForRxQue returns false
  // if the sum overshoots, so a byte counted twice fails here.
  EXPECT_TRUE(WaitForRxQue(11));
}

TEST_F(ReadTest, ClearBuffersEmptiesCacheAndDriver) {
  unit_.Send(Pattern(10));
  ASSERT_TRUE(WaitForRxQue(10));
  ASSERT_EQ(port_.Read(4), 4u);
  unit_.Send(Pattern(5));
  // At this point 6 bytes are in the cache and 5 in the driver, so ClearBuffers has something to
  // drop in both places.
  ASSERT_TRUE(WaitForRxQue(11));
  port_.ClearBuffers();
  EXPECT_EQ(port_.RxCacheLen, 0);
  EXPECT_EQ(port_.RxCachePos, 0);
  EXPECT_EQ(port_.RxQue(), 0u);
}

TEST_F(ReadTest, UnpluggingDuringAReadReturnsWhatArrivedAndClosesThePort) {
  const std::vector<uint8_t> sent = Pattern(3);
  unit_.Send(sent);
  ASSERT_TRUE(WaitForRxQue(3));
  // The read below may take 10 x 2 + 1000 = 1020 ms with the opening times, so the unit disappears
  // at 300 ms while the read is still waiting for 7 more bytes.
  unit_.VanishAfter(std::chrono::milliseconds(300));
  ASSERT_EQ(port_.Read(10), 3u);
  EXPECT_EQ(Received(3), sent);
  EXPECT_FALSE(port_.PortOpen);
  EXPECT_EQ(port_.handle, -1);
  EXPECT_EQ(port_.RxQue(), 0u);
  EXPECT_FALSE(port_.Write(1));
  EXPECT_EQ(port_.Read(1), 0u);
  EXPECT_FALSE(port_.ClosePort());
  // The buffers stay until the next open replaces them.
  EXPECT_EQ(port_.RX_Buffer.size(), TNorcom::kBufferSize);
}

TEST_F(ReadTest, ReopeningAfterUnplugAllocatesAnew) {
  unit_.Vanish();
  // The port learns of the loss only when it uses the descriptor, so this read is what closes it
  // before the reopening.
  EXPECT_EQ(port_.Read(1), 0u);
  ASSERT_FALSE(port_.PortOpen);
  tools::unit_emulator::PtyUnit replugged;
  ASSERT_TRUE(port_.DirectOpen(replugged.SlavePath(), 9600));
  EXPECT_TRUE(port_.PortOpen);
  EXPECT_EQ(port_.RxCacheLen, 0);
  replugged.Send(Pattern(2));
  EXPECT_EQ(port_.Read(2), 2u);
  // Closed here because replugged is destroyed at the end of the test body, before TearDown runs.
  // TearDown then calls ClosePort again and ignores the result.
  EXPECT_TRUE(port_.ClosePort());
}

}  // namespace
}  // namespace serial_test
