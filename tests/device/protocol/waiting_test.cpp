// Waits: cancellable pauses, hunting for a byte or for the start of a message.
#include <chrono>
#include <thread>

#include "protocol_fixture.h"

namespace protocol_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sets Cancelled after `delay` from another thread, as a host would.
class CancelLater {
 public:
  // The thread keeps a reference to the device, so the device must outlive this object. The delay
  // is copied, since the parameter is gone by the time the thread sleeps.
  CancelLater(TPathvaneSivrek& device, std::chrono::milliseconds delay)
      : thread_([&device, delay] {
          std::this_thread::sleep_for(delay);
          device.Cancelled = true;
        }) {}
  // Destroying a std::thread that is still joinable ends the program, so leaving the scope waits
  // until Cancelled has been set.
  ~CancelLater() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST_F(ProtocolTest, WaitMsWaitsTheWholeTime) {
  for (uint32_t ms : {0U, 10U, 120U}) {
    const auto start = Clock::now();
    device_->WaitMs(ms);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(ms));
  }
}

TEST_F(ProtocolTest, CancelledWaitMsReturnsSoonAfterCancel) {
  const auto start = Clock::now();
  {
    CancelLater cancel(*device_, 200ms);
    // The clock starts before the cancelling thread does, so the wait cannot look shorter than the
    // 200 ms delay; 190 ms leaves room for timer granularity.
    device_->WaitMs(1000);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 190ms);
    // Cancelled is polled every 25 ms at most; the rest is allowance for a busy machine, still
    // well short of the full second.
    EXPECT_LT(waited, 200ms + 500ms);
  }
}

TEST_F(ProtocolTest, WaitMsAlreadyCancelledReturnsAtOnce) {
  device_->Cancelled = true;
  const auto start = Clock::now();
  device_->WaitMs(5000);
  EXPECT_LT(Clock::now() - start, 1000ms);
}

TEST_F(ProtocolTest, WaitForCharSkipsOtherBytes) {
  OpenScripted();
  unit_->Send(Bytes("noise$rest"));
  EXPECT_TRUE(device_->WaitForChar('$'));
  // The wanted byte itself is consumed; the next read returns the one after it.
  EXPECT_EQ(device_->ReceiveChar(), 'r');
}

TEST_F(ProtocolTest, WaitForCharGivesUpWhenTheLineIsQuiet) {
  OpenScripted();
  UseShortTimeouts();
  unit_->Send(Bytes("abc"));
  const auto start = Clock::now();
  EXPECT_FALSE(device_->WaitForChar('$'));
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST_F(ProtocolTest, WaitForCharStopsWhenCancelled) {
  OpenScripted();
  // Atomic because the chatter thread reads it while the test thread writes it.
  std::atomic<bool> stop{false};
  // A unit that chatters without ever sending the wanted byte.
  std::thread chatter([&] {
    while (!stop) {
      unit_->Send(Bytes("xxxx"));
      std::this_thread::sleep_for(5ms);
    }
  });
  const auto start = Clock::now();
  {
    CancelLater cancel(*device_, 150ms);
    // An EXPECT rather than an ASSERT: an early return here would skip the join below and end the
    // program.
    EXPECT_FALSE(device_->WaitForChar('$'));
  }
  EXPECT_LT(Clock::now() - start, 1s);
  stop = true;
  chatter.join();
}

TEST_F(ProtocolTest, CatchMessageFindsTheStartAndLeavesTheRest) {
  OpenScripted();
  unit_->Send(Bytes("..garbage$GPGGA,1*tail"));
  // Nine bytes, counting the start byte: "$GPGGA,1*".
  std::vector<uint8_t> message(9);
  EXPECT_TRUE(device_->CatchMessage('$', 9, message.data(), 2000));
  EXPECT_EQ(message, Bytes("$GPGGA,1*"));
  EXPECT_EQ(device_->ReceiveChar(), 't');
}

TEST_F(ProtocolTest, CatchMessageTimesOutOnAnIncompleteMessage) {
  OpenScripted();
  unit_->Send(Bytes("$GP"));
  std::vector<uint8_t> message(9);
  const auto start = Clock::now();
  // Three of nine bytes have arrived, so the call has to use up its 300 ms before giving up.
  EXPECT_FALSE(device_->CatchMessage('$', 9, message.data(), 300));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, 290ms);
  EXPECT_LT(waited, 1500ms);
}

TEST_F(ProtocolTest, CatchMessageStopsWhenTheUnitVanishes) {
  OpenScripted();
  unit_->VanishAfter(100ms);
  std::vector<uint8_t> message(9);
  const auto start = Clock::now();
  EXPECT_FALSE(device_->CatchMessage('$', 9, message.data(), 5000));
  // Far below the 5000 ms limit, so it was the lost unit and not the timeout that ended the wait.
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST_F(ProtocolTest, CatchMessageStopsWhenCancelled) {
  OpenScripted();
  std::vector<uint8_t> message(9);
  const auto start = Clock::now();
  {
    CancelLater cancel(*device_, 100ms);
    EXPECT_FALSE(device_->CatchMessage('$', 9, message.data(), 5000));
  }
  // The block's end joins the cancelling thread first, so the 100 ms delay is part of the measured
  // time.
  EXPECT_LT(Clock::now() - start, 2s);
}

}  // namespace
}  // namespace protocol_test
