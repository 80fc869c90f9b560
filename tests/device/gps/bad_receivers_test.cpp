// Receivers and modules that misbehave: every wait ends within its time-out, or at once when
// the host cancels, with false.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gps_fixture.h"

namespace gps_test {
namespace {

enum class Misbehaviour { kBabble, kEndlessLine, kWrongSpeed, kVanish };

struct BadCase {
  const char* name;
  Misbehaviour what;
};

class BadReceiver : public GpsTest, public ::testing::WithParamInterface<BadCase> {
 protected:
  void SetUp() override {
    // A wrong-speed receiver runs at 4800 while the unit reports 9600.
    const bool wrong_speed = GetParam().what == Misbehaviour::kWrongSpeed;
    StartSivrek(MediaTek(wrong_speed ? 4800 : 9600, 100), ue::UnitKind::kSivrek32Mbit, 9600);
    ASSERT_TRUE(device_->EnableGPS(true));
    switch (GetParam().what) {
      case Misbehaviour::kBabble:
        receiver_->Babble(true);
        break;
      case Misbehaviour::kEndlessLine:
        receiver_->NeverEndLine(true);
        break;
      case Misbehaviour::kWrongSpeed:
        break;
      case Misbehaviour::kVanish:
        // Gone before the waits start, with nothing of the receiver's left on the line.
        receiver_->Silence(true);
        unit_->UnplugFor(std::chrono::seconds(30));
        ASSERT_TRUE(unit_->WaitPresent(false, std::chrono::seconds(5)));
        device_->ClearReceiveBuffer();
        break;
    }
    if (GetParam().what == Misbehaviour::kBabble || GetParam().what == Misbehaviour::kEndlessLine) {
      // Good sentences sent before the switch may still be on the line: let them arrive, then
      // drop them, so the waits below only see the misbehaviour.
      platform::SleepMs(300);
      device_->ClearReceiveBuffer();
    }
  }
};

TEST_P(BadReceiver, ReceiveEndsWithinItsTimeOut) {
  std::string sentence;
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  EXPECT_FALSE(device_->ReceiveGPS("$GPGGA", sentence, 800, true));
  EXPECT_LT(stopwatch.ElapsedMs(), 800 + 1000);
  if (GetParam().what != Misbehaviour::kVanish) {
    EXPECT_GE(stopwatch.ElapsedMs(), 790);
  }
}

TEST_P(BadReceiver, AtResponseEndsWithinItsTimeOut) {
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  EXPECT_FALSE(device_->GetATResponse("OK", 800));
  EXPECT_LT(stopwatch.ElapsedMs(), 800 + 1000);
}

TEST_P(BadReceiver, IntervalMeasurementGivesUp) {
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  EXPECT_FALSE(device_->GetGpsUpdateRate(false));
  EXPECT_LT(stopwatch.ElapsedMs(), 3000 + 1500);
}

TEST_P(BadReceiver, CancelEndsTheWaitAtOnce) {
  std::atomic<int64_t> returned_after{-1};
  std::thread waiter([&] {
    std::string sentence;
    const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
    const bool got = device_->ReceiveGPS("$GPGGA", sentence, 20000, true);
    const bool at = device_->GetATResponse("OK", 20000);
    returned_after = got || at ? -2 : stopwatch.ElapsedMs();
  });
  platform::SleepMs(200);
  const platform::Stopwatch since_cancel = platform::Stopwatch::StartNew();
  device_->Cancelled = true;
  waiter.join();
  EXPECT_LT(since_cancel.ElapsedMs(), 1000);
  EXPECT_GE(returned_after.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Receivers, BadReceiver,
                         ::testing::Values(BadCase{"Babbling", Misbehaviour::kBabble},
                                           BadCase{"NeverEndingLine", Misbehaviour::kEndlessLine},
                                           BadCase{"WrongSpeed", Misbehaviour::kWrongSpeed},
                                           BadCase{"Vanishing", Misbehaviour::kVanish}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(GpsTest, BabblingReceiverDoesNotHoldUpEnteringGpsTalk) {
  StartSivrek(MediaTek(115200, 100), ue::UnitKind::kSivrekPic32);
  receiver_->Babble(true);
  // Babbling from the moment the link is handed over.
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  EXPECT_TRUE(device_->EnableGPS(true));
  EXPECT_LT(stopwatch.ElapsedMs(), 3000);
  EXPECT_FALSE(device_->IdentifyGPS() && device_->GPSInfoString != "Okänd");
}

}  // namespace
}  // namespace gps_test
