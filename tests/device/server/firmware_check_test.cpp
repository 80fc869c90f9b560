// CheckSivrekFirmwareVersion: the text sent to the service and its answers.
#include <gtest/gtest.h>

#include <string>

#include "firmware_fixture.h"

namespace firmware_test {
namespace {

// Checks the hardware and version texts CheckSivrekFirmwareVersion sends to OkSivrekFirmware, and
// how the outcome becomes its return value: 1 for accepted, 0 for refused, negative when no answer
// is obtained. Tests connect an emulated unit, then alter the device object's fields, and read the
// sent texts back from the web server's call log.
class FirmwareCheckTest : public FirmwareTest {
 protected:
  // The (hw, version) of the last OkSivrekFirmware call.
  std::pair<std::string, std::string> LastQuestion() const {
    // Stays a pair of empty strings if no matching call was logged.
    std::pair<std::string, std::string> last;
    for (const auto& call : web_->Calls()) {
      if (call.server_method == "OkSivrekFirmware" && call.arguments.size() == 2) {
        last = {call.arguments[0], call.arguments[1]};
      }
    }
    return last;
  }
};

TEST_F(FirmwareCheckTest, AcceptedAndRefusedVersions) {
  Connect(SivrekUnit(1));
  const std::string hw = LastQuestion().first;  // nothing asked yet
  EXPECT_TRUE(hw.empty());
  device_->VersionType.clear();
  // An entry that matches nothing is needed to get a refusal, since the next test is accepted with
  // an empty list.
  web_->SetFirmwareAnswers("[]", {"NONE 0.0"});
  EXPECT_EQ(device_->CheckSivrekFirmwareVersion(), 0);
  const auto [sent_hw, sent_version] = LastQuestion();
  EXPECT_EQ(sent_version, "1.9c0");
  ASSERT_EQ(sent_hw.size(), 6u);
  // Accepted entries are the hardware text, a space and the version.
  web_->SetFirmwareAnswers("[]", {sent_hw + " 1.9c0"});
  EXPECT_EQ(device_->CheckSivrekFirmwareVersion(), 1);
}

TEST_F(FirmwareCheckTest, BuildKindFromTheEeprom) {
  Connect(SivrekUnit(1));
  device_->VersionType = " beta 3";
  // With VersionType set, the suffix is this letter and number, "b3"; with it empty it was "c0".
  device_->SivrekEE.BV_char = 'b';
  device_->SivrekEE.BV_subversion = 3;
  web_->SetFirmwareAnswers("[]", {});
  EXPECT_EQ(device_->CheckSivrekFirmwareVersion(), 1);
  std::string version;
  for (const auto& call : web_->Calls()) {
    if (call.server_method == "OkSivrekFirmware") version = call.arguments.at(1);
  }
  EXPECT_EQ(version, "1.9b3");
}

TEST_F(FirmwareCheckTest, HardwareVersionZeroSetsBitZeroOfConfigLo) {
  Connect(SivrekUnit(0));
  device_->Sivrek_Type.config_hi.Data = 0x40;
  device_->Sivrek_Type.config_lo.Data = 0x10;
  device_->Sivrek_Type.software_config.Data = 0x0A;
  EXPECT_EQ(device_->CheckSivrekFirmwareVersion(), 1);
  std::string hw;
  for (const auto& call : web_->Calls()) {
    if (call.server_method == "OkSivrekFirmware") hw = call.arguments.at(0);
  }
  // 0x10 with bit 0 set is 0x11, sent between 40 and 0A.
  EXPECT_EQ(hw, "40110A");
}

TEST_F(FirmwareCheckTest, Failures) {
  Connect(SivrekUnit(1));
  web_loopback::sup::FailurePlan plan;
  plan.answer = web_loopback::sup::AnswerFault::Http500;
  web_->SetPlan(plan);
  EXPECT_EQ(device_->CheckSivrekFirmwareVersion(), -3);
  // The faults pile up, so the codes also show the order of the checks: unit kind, then Rest, then
  // the call.
  device_->Rest.reset();
  EXPECT_EQ(device_->CheckSivrekFirmwareVersion(), -2);
  device_->IsSivrek = false;
  EXPECT_EQ(device_->CheckSivrekFirmwareVersion(), -1);
}

}  // namespace
}  // namespace firmware_test
