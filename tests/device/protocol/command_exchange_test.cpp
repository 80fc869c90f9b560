// Receiving answers: Sivrek raw bytes, Pathvane hex pairs, settling the input.
#include <chrono>
#include <ostream>
#include <thread>

#include "protocol_fixture.h"

namespace protocol_test {
namespace {

using namespace std::chrono_literals;

// Sends "*a" and lets the unit answer `answer`.
void Ask(TPathvaneSivrek& device, tools::unit_emulator::ScriptedBehaviour& script,
         std::vector<uint8_t> answer) {
  // The answer is registered before the command goes out, since the unit may reply as soon as it
  // has read the command.
  script.AddAnswer({'*', 'a'}, std::move(answer));
  device.AddSivrekCommand('a');
  // A failing ASSERT in a helper leaves just the helper, and the calling test goes on.
  ASSERT_TRUE(device.SendCommand());
}

TEST_F(ProtocolTest, ReceiveDataCopiesACompleteAnswer) {
  auto script = OpenScripted();
  Ask(*device_, *script, {9, 8, 7, 6});
  EXPECT_EQ(device_->ReceiveData(4), 4U);
  EXPECT_EQ(std::vector<uint8_t>(device_->InBuffer.begin(), device_->InBuffer.begin() + 4),
            (std::vector<uint8_t>{9, 8, 7, 6}));
  EXPECT_EQ(device_->Error, 0);
}

TEST_F(ProtocolTest, ReceiveDataOfTenWithFourArrivingIsShort) {
  auto script = OpenScripted();
  UseShortTimeouts();
  Ask(*device_, *script, {1, 2, 3, 4});
  // Too few bytes give 0, not the number received. The 4 that did arrive are mentioned in the
  // error text alone.
  EXPECT_EQ(device_->ReceiveData(10), 0U);
  EXPECT_EQ(device_->Error, -5);
  EXPECT_EQ(device_->ErrorString, "Timeout, för få tecken i inkommande buffer, 4 av önskade 10");
}

TEST_F(ProtocolTest, ReceiveDataWithNothingArrivingTimesOut) {
  OpenScripted();
  UseShortTimeouts();
  const auto start = std::chrono::steady_clock::now();
  // No command was sent, so nothing can arrive. An empty input has its own code, -4, as opposed to
  // -5 for a partial answer.
  EXPECT_EQ(device_->ReceiveData(6), 0U);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(device_->Error, -4);
  EXPECT_EQ(device_->ErrorString, "Timeout, ingen inkommande data");
}

struct HexCase {
  const char* name;
  std::string answer;
  // Number of decoded bytes asked for; each takes two characters of the answer.
  int32_t bytes;
  int32_t result;
  int32_t error;
  // Bytes expected at the start of InBuffer. When this is empty, the buffer is not checked.
  std::vector<uint8_t> decoded;
};

void PrintTo(const HexCase& c, std::ostream* os) {
  *os << c.name;
}

class PathvaneAnswerTest : public ProtocolTest, public ::testing::WithParamInterface<HexCase> {};

TEST_P(PathvaneAnswerTest, Decodes) {
  const HexCase& c = GetParam();
  auto script = OpenScripted();
  UseShortTimeouts();
  // The script matches the whole command with its line end, as it appears on the wire.
  script->AddAnswer(Bytes("&B\r\n"), Bytes(c.answer));
  device_->AddPathvaneCommand('B');
  ASSERT_TRUE(device_->SendPathvaneCommand());
  EXPECT_EQ(device_->GetPathvaneAnswer(c.bytes), c.result);
  EXPECT_EQ(device_->Error, c.error);
  for (size_t i = 0; i < c.decoded.size(); ++i) EXPECT_EQ(device_->InBuffer[i], c.decoded[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PathvaneAnswerTest,
    ::testing::Values(HexCase{"LowerCase", "0a", 1, 1, 0, {10}},
                      HexCase{"UpperCaseWithLineEnd", "FF7e\r\n", 2, 2, 0, {0xFF, 0x7E}},
                      HexCase{"NonHex", "0G", 1, -1, -9, {}},
                      HexCase{"NonHexInSecondByte", "00:1", 2, -1, -9, {}},
                      HexCase{"ShortGivesHalfTheCharacters", "0A1", 2, 1, 0, {}},
                      HexCase{"Nothing", "", 3, 0, 0, {}},
                      // The previous answer's line end, come late, in front of the digits.
                      HexCase{"LateLineEndSkipped", "\r\n0A1B", 2, 2, 0, {0x0A, 0x1B}},
                      HexCase{"LateLineFeedSkipped", "\n0A1B", 2, 2, 0, {0x0A, 0x1B}},
                      HexCase{"LateLineEndOfAWholeAnswerSkipped", "\r\n0A", 1, 1, 0, {0x0A}},
                      HexCase{"MoreThanOneLineEndIsNotADigit", "\r\n\r\n0A", 1, -1, -9, {}},
                      HexCase{"LineEndInsideTheDigitsIsNotSkipped", "0\r\nA", 1, -1, -9, {}},
                      HexCase{"LateLineEndThenTooFewDigits", "\r\n0A1", 2, 1, 0, {}}),
    [](const ::testing::TestParamInfo<HexCase>& param_info) { return param_info.param.name; });

struct SettleCase {
  const char* name;
  size_t waiting;
  bool result;
  int32_t error;
};

void PrintTo(const SettleCase& c, std::ostream* os) {
  *os << c.name;
}

class ClearRxBufferTest : public ProtocolTest, public ::testing::WithParamInterface<SettleCase> {};

TEST_P(ClearRxBufferTest, KeepsOnlyTheLastBytes) {
  const SettleCase& c = GetParam();
  auto script = OpenScripted();
  std::vector<uint8_t> answer;
  // Byte i has the value 0x30 + i, so a value read back reveals its position in the answer.
  for (size_t i = 0; i < c.waiting; ++i) answer.push_back(static_cast<uint8_t>(0x30 + i));
  // With nothing to wait for, the command gets no scripted answer and the input stays empty.
  if (!answer.empty()) script->AddAnswer({'*', 'a'}, answer);
  device_->AddSivrekCommand('a');
  ASSERT_TRUE(device_->SendCommand());
  EXPECT_EQ(device_->ClearRxBuffer(7), c.result);
  EXPECT_EQ(device_->Error, c.error);
  if (c.result) {
    EXPECT_EQ(device_->CharsInReceiveBuffer(), 7);
    ASSERT_EQ(device_->ReceiveData(7), 7U);
    // With 9 waiting and 7 kept, the two oldest go: the first byte left is 0x32 and the last is
    // 0x38.
    EXPECT_EQ(device_->InBuffer[0], 0x30 + (c.waiting - 7));
    EXPECT_EQ(device_->InBuffer[6], 0x30 + (c.waiting - 1));
  }
}

// Exactly seven bytes are enough and nothing is discarded. Below that the call fails with the same
// codes as ReceiveData, -5 for some bytes and -4 for none.
INSTANTIATE_TEST_SUITE_P(Settling, ClearRxBufferTest,
                         ::testing::Values(SettleCase{"NineWaiting", 9, true, 0},
                                           SettleCase{"SevenWaiting", 7, true, 0},
                                           SettleCase{"FiveWaiting", 5, false, -5},
                                           SettleCase{"NoneWaiting", 0, false, -4}),
                         [](const ::testing::TestParamInfo<SettleCase>& param_info) {
                           return param_info.param.name;
                         });

TEST_F(ProtocolTest, ClearRxBufferWaitsForATrickleToSettle) {
  auto script = OpenScripted();
  device_->AddSivrekCommand('a');
  ASSERT_TRUE(device_->SendCommand());
  // Sends ten bytes in five pairs 80 ms apart, so input keeps coming while ClearRxBuffer is
  // working.
  std::thread trickle([&] {
    for (uint8_t i = 0; i < 5; ++i) {
      unit_->Send(std::vector<uint8_t>{i, i});
      std::this_thread::sleep_for(80ms);
    }
  });
  // An EXPECT, so that a failure still reaches the join; destroying a thread that is not joined
  // ends the program.
  EXPECT_TRUE(device_->ClearRxBuffer(2));
  trickle.join();
  // Counted after the join. Had ClearRxBuffer returned during a gap in the trickle, later pairs
  // would make this more than 2.
  EXPECT_EQ(device_->CharsInReceiveBuffer(), 2);
}

TEST_F(ProtocolTest, CharsInReceiveBufferNoticesAVanishedUnit) {
  OpenScripted();
  // Set by hand so that the test can see it being emptied when the port closes.
  device_->Portname = unit_->SlavePath();
  unit_->Send(std::vector<uint8_t>{1, 2, 3});
  ASSERT_TRUE(WaitForWaiting(3));
  EXPECT_EQ(device_->CharsInReceiveBuffer(), 3);
  unit_->Vanish();
  // The next read notices the hang-up and the port closes itself.
  device_->ClearReceiveBuffer();
  // The return value has no meaning here; the call is made for its effect on the connection. The
  // buffer was emptied first so that no waiting byte could satisfy the read.
  device_->ReceiveChar();
  EXPECT_EQ(device_->CharsInReceiveBuffer(), 0);
  EXPECT_FALSE(device_->IsConnected);
  EXPECT_TRUE(device_->Portname.empty());
}

TEST_F(ProtocolTest, ReceiveCharReturnsTheNextByte) {
  OpenScripted();
  unit_->Send(std::vector<uint8_t>{0x42, 0x43});
  EXPECT_EQ(device_->ReceiveChar(), 0x42);
  EXPECT_EQ(device_->ReceiveChar(), 0x43);
}

}  // namespace
}  // namespace protocol_test
