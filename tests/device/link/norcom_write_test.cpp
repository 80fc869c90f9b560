// Writes, and a descriptor closed under the port, over a real pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "open_port_fixture.h"

namespace serial_test {
namespace {

struct WriteCase {
  const char* name;
  uint32_t count;
  bool expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteTest : public OpenPortTest, public ::testing::WithParamInterface<WriteCase> {};

// A count up to the buffer size is sent completely, and a larger one is refused as a whole instead
// of being cut down. Neither outcome closes the port.
TEST_P(WriteTest, SendsWholeBuffersOnly) {
  const WriteCase& c = GetParam();
  const std::vector<uint8_t> bytes = Pattern(c.count);
  // For MoreThanTheBuffer the pattern is one byte longer than TX_Buffer, so the copy is limited to
  // the buffer's size to avoid writing past its end.
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), port_.TX_Buffer.size()),
              port_.TX_Buffer.begin());
  EXPECT_EQ(port_.Write(c.count), c.expected);
  EXPECT_TRUE(port_.PortOpen);
  if (c.expected && c.count > 0) {
    EXPECT_TRUE(port_.FlushWriteBuffer());
    ASSERT_TRUE(unit_.WaitForReceived(c.count, std::chrono::seconds(5)));
    EXPECT_EQ(unit_.Received(), bytes);
  } else {
    // Covers both the empty write, which succeeds, and the refused one: not a single byte may
    // reach the unit within 100 ms.
    EXPECT_FALSE(unit_.WaitForReceived(1, std::chrono::milliseconds(100)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, WriteTest,
    ::testing::Values(WriteCase{"Nothing", 0, true}, WriteCase{"OneByte", 1, true},
                      WriteCase{"WholeBuffer", TNorcom::kBufferSize, true},
                      WriteCase{"MoreThanTheBuffer", TNorcom::kBufferSize + 1, false}),
    [](const ::testing::TestParamInfo<WriteCase>& param_info) { return param_info.param.name; });

using WriteToGoneUnitTest = OpenPortTest;

// The failing write itself has to notice the loss and close the port, without a read before it.
// ClosePort then returns false because nothing is left to close.
TEST_F(WriteToGoneUnitTest, WriteAfterUnplugClosesThePort) {
  unit_.Vanish();
  port_.TX_Buffer[0] = 0x55;
  EXPECT_FALSE(port_.Write(1));
  EXPECT_FALSE(port_.PortOpen);
  EXPECT_EQ(port_.handle, -1);
  EXPECT_FALSE(port_.ClosePort());
}

// What happens to the descriptor number after someone else closed it.
enum class Afterwards { kLeftClosed, kReusedBySomeoneElse };

// Each way of losing the descriptor is combined with each way of noticing it, which gives the four
// cases below.
struct ClosedUnderCase {
  const char* name;
  Afterwards afterwards;
  bool use_rx_que;  // notice through RxQue instead of Read
};

void PrintTo(const ClosedUnderCase& c, std::ostream* os) {
  *os << c.name;
}

class ClosedUnderThePortTest : public OpenPortTest,
                               public ::testing::WithParamInterface<ClosedUnderCase> {};

TEST_P(ClosedUnderThePortTest, PortNoticesAndLeavesOtherFilesAlone) {
  const ClosedUnderCase& c = GetParam();
  const int number = port_.handle;
  // Closes the descriptor behind the port's back, so the port still holds a number that no longer
  // refers to its terminal.
  ASSERT_EQ(close(number), 0);
  int other = -1;
  if (c.afterwards == Afterwards::kReusedBySomeoneElse) {
    // open hands out the lowest free number, which is usually the one just closed. If it is
    // another, dup2 puts the file on the wanted number and the spare descriptor is closed.
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null_fd, 0);
    if (null_fd != number) {
      ASSERT_EQ(dup2(null_fd, number), number);
      close(null_fd);
    }
    other = number;
  }
  // The long constant makes a port that merely waits on the wrong descriptor exceed the 2500 ms
  // checked below.
  ASSERT_TRUE(port_.SetTimeouts(0, 0, 5000, 0, 5000));
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  if (c.use_rx_que) {
    EXPECT_EQ(port_.RxQue(), 0u);
  } else {
    EXPECT_EQ(port_.Read(10), 0u);
  }
  EXPECT_LT(stopwatch.ElapsedMs(), 2500);
  EXPECT_FALSE(port_.PortOpen);
  EXPECT_EQ(port_.handle, -1);
  EXPECT_FALSE(port_.ClosePort());
  if (other >= 0) {
    // F_GETFD fails on a closed descriptor, so it reveals whether the port closed the number after
    // it had passed to another file.
    EXPECT_NE(fcntl(other, F_GETFD), -1) << "the port closed a file it did not open";
    close(other);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedUnderThePortTest,
    ::testing::Values(ClosedUnderCase{"ReadLeftClosed", Afterwards::kLeftClosed, false},
                      ClosedUnderCase{"RxQueLeftClosed", Afterwards::kLeftClosed, true},
                      ClosedUnderCase{"ReadReused", Afterwards::kReusedBySomeoneElse, false},
                      ClosedUnderCase{"RxQueReused", Afterwards::kReusedBySomeoneElse, true}),
    [](const ::testing::TestParamInfo<ClosedUnderCase>& param_info) {
      return param_info.param.name;
    });

}  // namespace
}  // namespace serial_test
