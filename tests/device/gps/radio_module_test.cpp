// Radio-module talk on WiFi Sivrek units: AT commands, echoed lines and their answers.
#include <gtest/gtest.h>

#include "gps_fixture.h"

namespace gps_test {
namespace {

class RadioTest : public GpsTest {
 protected:
  // The unit must be started before its pass-through peer can be swapped from the GPS receiver to
  // the radio module. The scripted answer leaves out the closing "OK", which the module still
  // sends in the test below.
  void StartWifiUnit() {
    StartSivrek(MediaTek(), ue::UnitKind::kSivrekPic32);
    unit_->Model().SetPassThroughPeer(radio_);
    radio_->SetAnswer("AT+GMR", {"AT version:1.7.4.0", "SDK version:3.0.4"});
  }
};

TEST_F(RadioTest, EnterAskAndLeave) {
  StartWifiUnit();
  ASSERT_TRUE(device_->EnableWifi());
  EXPECT_EQ(device_->WIFIbaud, 115200);
  EXPECT_EQ(Norcom()->CurrentBaudrate, 115200U);
  EXPECT_TRUE(unit_->Model().InPassThrough());

  ASSERT_TRUE(device_->SendATcommand("AT+GMR", true));
  // AT_Result keeps the line that matched, not the whole answer; the other lines are found in the
  // memo, the echo first.
  EXPECT_EQ(device_->AT_Result, "OK");
  const std::vector<std::string> expected = {"AT+GMR", "AT version:1.7.4.0", "SDK version:3.0.4",
                                             "OK"};
  EXPECT_EQ(memo_.lines, expected);

  EXPECT_TRUE(device_->DisableWIFI());
  EXPECT_FALSE(unit_->Model().InPassThrough());
  // EnableWifi sends an "AT" of its own to see whether the module answers. That exchange does not
  // appear among the memo lines checked above.
  const std::vector<std::string> module_heard = {"AT", "AT+GMR"};
  EXPECT_EQ(radio_->HeardLines(), module_heard);
  const std::vector<ue::HeardCommand> heard = unit_->Heard();
  ASSERT_EQ(heard.size(), 3U);
  EXPECT_EQ(heard[0].letter, 'q');
  EXPECT_EQ(heard[1].letter, 'b');
  EXPECT_EQ(heard[2].letter, 'a');
}

TEST_F(RadioTest, EchoedCommandLineIsShownAndTheOkLineMatches) {
  StartWifiUnit();
  ASSERT_TRUE(device_->EnableWifi());
  // Without the second argument the call sends and returns, leaving the wait to GetATResponse. The
  // echoed "AT" must pass by without counting as the answer.
  ASSERT_TRUE(device_->SendATcommand("AT"));
  EXPECT_TRUE(device_->GetATResponse("OK", 1000));
  const std::vector<std::string> expected = {"AT", "OK"};
  EXPECT_EQ(memo_.lines, expected);
  EXPECT_EQ(device_->AT_Result, "OK");
}

TEST_F(RadioTest, AnswerThatNeverMatchesTimesOut) {
  StartWifiUnit();
  ASSERT_TRUE(device_->EnableWifi());
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  // "ERROR" is shown in the memo but does not end the wait, so the call runs its full 500 ms. The
  // lower bound of 450 leaves some slack for timers.
  EXPECT_FALSE(device_->SendATcommand("AT+NONSENSE", true, 500));
  EXPECT_GE(stopwatch.ElapsedMs(), 450);
  EXPECT_LT(stopwatch.ElapsedMs(), 2000);
  EXPECT_EQ(device_->AT_Result, "");
  const std::vector<std::string> expected = {"AT+NONSENSE", "ERROR"};
  EXPECT_EQ(memo_.lines, expected);
}

TEST_F(RadioTest, SendStringPassesBytesAsTheyAre) {
  StartWifiUnit();
  ASSERT_TRUE(device_->EnableWifi());
  // Two commands travel in one string, each with its own carriage return. The wait for "SDK" has
  // to pass over the echoes and the first answer's lines, and a partial match is enough.
  ASSERT_TRUE(device_->SendString(std::string("AT\rAT+GMR\r")));
  EXPECT_TRUE(device_->GetATResponse("SDK", 1000));
  EXPECT_EQ(device_->AT_Result, "SDK version:3.0.4");
  // One byte more than the buffer holds is refused, while an empty string counts as sent.
  EXPECT_FALSE(device_->SendString(std::string(TNorcom::kBufferSize + 1, 'A')));
  EXPECT_TRUE(device_->SendString(""));
}

struct RefusedCase {
  const char* name;
  bool wifi;
  bool pic32;
};

class RadioRefused : public GpsTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RadioRefused, OnlyWifiUnitsOfTheLargerPlatform) {
  // The unit started here does support the radio module. Each row then clears one flag on the
  // device object, so either condition alone must be enough to refuse.
  StartSivrek(MediaTek(), ue::UnitKind::kSivrekPic32);
  device_->IsWIFI = GetParam().wifi;
  device_->IsPic32 = GetParam().pic32;
  EXPECT_FALSE(device_->EnableWifi());
  platform::SleepMs(50);
  EXPECT_TRUE(unit_->Heard().empty());
}

// The generator returns the row's name for the test name, so names must be unique and hold
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Units, RadioRefused,
                         ::testing::Values(RefusedCase{"NoWifi", false, true},
                                           RefusedCase{"NotPic32", true, false}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(GpsTest, DisableWifiNeedsAWifiSivrek) {
  StartPathvane(MediaTek());
  // The WiFi flag alone is not enough: on a Pathvane unit the call fails before a command goes
  // out.
  device_->IsWIFI = true;
  EXPECT_FALSE(device_->DisableWIFI());
  EXPECT_TRUE(unit_->Heard().empty());
}

}  // namespace
}  // namespace gps_test
