// What the builders put on the wire, checked at the unit's end of a pseudo-terminal.
#include <chrono>
#include <functional>
#include <ostream>

#include "protocol_fixture.h"

namespace protocol_test {
namespace {

using namespace std::chrono_literals;

struct BuildCase {
  const char* name;
  std::function<void(TPathvaneSivrek&)> build;
  // Everything the unit should receive, including the CR LF that ends a Pathvane command.
  std::vector<uint8_t> wire;
};

void PrintTo(const BuildCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandBuildingTest : public ProtocolTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(CommandBuildingTest, SendsExactlyTheBuiltBytes) {
  Open(nullptr);
  const BuildCase& c = GetParam();
  c.build(*device_);
  // The line end is added when sending, not when building, so a Pathvane command is two bytes
  // shorter in the buffer: "&E123456\r\n" is 10 bytes on the wire and 8 here. A final 0x0A is
  // taken as the sign of a line end, so a Sivrek case must not end in that byte.
  EXPECT_EQ(device_->UtBufferPtr, c.wire.size() - (c.wire.back() == 0x0A ? 2 : 0));
  // The first byte tells the two protocols apart, '&' for Pathvane and '*' for Sivrek, and each
  // has its own send method.
  const bool pathvane = c.wire[0] == '&';
  ASSERT_TRUE(pathvane ? device_->SendPathvaneCommand() : device_->SendCommand());
  // Bytes cross the pseudo-terminal with some delay, so the test waits for the expected count
  // before it compares.
  ASSERT_TRUE(unit_->WaitForReceived(c.wire.size(), 2s));
  EXPECT_EQ(unit_->Received(), c.wire);
}

// Starts with a zero byte, so a builder that treated the data as a terminated string would send
// none of it. Sivrek sends these as three raw bytes, Pathvane as the six characters 00ABFF.
const uint8_t kData[3] = {0x00, 0xAB, 0xFF};

// The protocols order multi-byte values differently. Sivrek sends raw bytes with the lowest first,
// so 0x123456 becomes 56 34 12. Pathvane sends upper-case hex digits with the highest first, so
// the same value becomes the text 123456.
INSTANTIATE_TEST_SUITE_P(Builders, CommandBuildingTest,
                         ::testing::Values(BuildCase{"Sivrek24",
                                                     [](TPathvaneSivrek& d) {
                                                       d.AddSivrekCommand('e');
                                                       d.AddSivrek24int(0x123456);
                                                     },
                                                     {'*', 'e', 0x56, 0x34, 0x12}},
                                           BuildCase{"Sivrek24DropsTopByte",
                                                     [](TPathvaneSivrek& d) {
                                                       d.AddSivrekCommand('s');
                                                       // Only the low 24 bits are sent; the 0xFF on top
                                                       // disappears without an error.
                                                       d.AddSivrek24int(0xFF010203);
                                                     },
                                                     {'*', 's', 0x03, 0x02, 0x01}},
                                           BuildCase{"Sivrek16CharData",
                                                     [](TPathvaneSivrek& d) {
                                                       d.AddSivrekCommand('o');
                                                       d.AddSivrek16int(0xBEEF);
                                                       d.AddSivrekChar(7);
                                                       d.AddSivrekData(kData, 3);
                                                     },
                                                     {'*', 'o', 0xEF, 0xBE, 7, 0x00, 0xAB, 0xFF}},
                                           BuildCase{"NewCommandDiscardsOld",
                                                     [](TPathvaneSivrek& d) {
                                                       d.AddPathvaneCommand('B');
                                                       d.AddPathvaneByte(1);
                                                       // Starting a command rewinds the buffer, even across
                                                       // protocols, so nothing of the Pathvane command
                                                       // built before it may remain.
                                                       d.AddSivrekCommand('a');
                                                     },
                                                     {'*', 'a'}},
                                           BuildCase{"Pathvane24",
                                                     [](TPathvaneSivrek& d) {
                                                       d.AddPathvaneCommand('E');
                                                       d.AddPathvane24(0x123456);
                                                     },
                                                     Bytes("&E123456\r\n")},
                                           BuildCase{"Pathvane16ByteData",
                                                     [](TPathvaneSivrek& d) {
                                                       d.AddPathvaneCommand('G');
                                                       d.AddPathvane16(0x0A0B);
                                                       d.AddPathvaneByte(0xC5);
                                                       d.AddPathvaneData(kData, 3);
                                                     },
                                                     Bytes("&G0A0BC500ABFF\r\n")}),
                         [](const ::testing::TestParamInfo<BuildCase>& param_info) {
                           // GoogleTest builds the test name from this, so case names must be
                           // unique and made of letters, digits and underscores.
                           return param_info.param.name;
                         });

TEST_F(ProtocolTest, CommandThatDoesNotFitTheBufferIsRefusedUnsent) {
  Open(nullptr);
  // Each byte becomes two hex digits, so with the start, the letter and the address the command
  // would need 2 + 6 + 18000 = 18008 characters.
  const std::vector<uint8_t> page(9000, 0x5A);
  device_->AddPathvaneCommand('G');
  device_->AddPathvane24(0);
  device_->AddPathvaneData(page.data(), static_cast<uint16_t>(page.size()));
  // The overflow is reported here and not by the Add calls, so a caller has to check the result of
  // sending.
  EXPECT_FALSE(device_->SendPathvaneCommand());
  EXPECT_EQ(device_->Error, -6);
  EXPECT_EQ(device_->ErrorString, "Kommandot ryms inte i sändbufferten");

  // The next command starts afresh and goes out.
  device_->AddSivrekCommand('a');
  EXPECT_TRUE(device_->SendCommand());
  ASSERT_TRUE(unit_->WaitForReceived(2, 2s));
  // An exact match with the two new bytes also proves that no part of the refused command had gone
  // out.
  EXPECT_EQ(unit_->Received(), (std::vector<uint8_t>{'*', 'a'}));
}

TEST_F(ProtocolTest, SendCommandOnAClosedPortFailsWithWriteText) {
  // Open is not called, so the port is closed. The code is the same -6 as for a command that is
  // too long, and the text alone separates the two.
  device_->AddSivrekCommand('a');
  EXPECT_FALSE(device_->SendCommand());
  EXPECT_EQ(device_->Error, -6);
  EXPECT_EQ(device_->ErrorString, "Kunde ej skriva data till enhet");
}

TEST_F(ProtocolTest, SendCommandDropsInputThatArrivedBefore) {
  auto script = OpenScripted();
  unit_->Send(Bytes("stale"));
  // The stale bytes must have reached the port before the command is sent. Otherwise they could
  // arrive after the input was cleared and be read as the answer.
  ASSERT_TRUE(WaitForWaiting(5));
  script->AddAnswer({'*', 'a'}, {1, 2, 3});
  device_->AddSivrekCommand('a');
  ASSERT_TRUE(device_->SendCommand());
  ASSERT_EQ(device_->ReceiveData(3), 3U);
  // A 1 in first place, not 's', shows that SendCommand emptied the input before the answer came.
  EXPECT_EQ(device_->InBuffer[0], 1);
  EXPECT_EQ(device_->InBuffer[2], 3);
}

TEST_F(ProtocolTest, SendBufferSendsLargeBuffersInPiecesWithoutClearingInput) {
  Open(nullptr);
  const std::vector<uint8_t> data = Pattern(40000);
  unit_->Send(Bytes("kept"));
  // Makes sure the four bytes are already waiting, so that a SendBuffer that cleared input would
  // be noticed below.
  ASSERT_TRUE(WaitForWaiting(4));
  EXPECT_TRUE(device_->SendBuffer(data.data(), static_cast<uint32_t>(data.size())));
  ASSERT_TRUE(unit_->WaitForReceived(data.size(), 5s));
  EXPECT_EQ(unit_->Received(), data);
  EXPECT_TRUE(WaitForWaiting(4));
  // A length of zero counts as failure, even with a valid pointer.
  EXPECT_FALSE(device_->SendBuffer(data.data(), 0));
}

TEST_F(ProtocolTest, IsHexAcceptsBothLetterCases) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  // It also makes a failure print the code as a number.
  for (int ch = 0; ch < 256; ++ch) {
    const bool hex =
        (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    EXPECT_EQ(TPathvaneSivrek::IsHex(static_cast<uint8_t>(ch)), hex) << ch;
  }
}

}  // namespace
}  // namespace protocol_test
