// The emulator's scripted answers, heard through the serial port.
#include <gtest/gtest.h>

#include <memory>

#include "device/link/norcom.h"
#include "unit_emulator/hex.h"
#include "unit_emulator/pty_unit.h"
#include "unit_emulator/scripted_behaviour.h"

namespace {

using tools::unit_emulator::FormatHex;
using tools::unit_emulator::ParseHex;

TEST(UnitEmulator, AnswersWhenTheHostsBytesEndWithATrigger) {
  auto script = std::make_shared<tools::unit_emulator::ScriptedBehaviour>();
  // The trigger is CR LF and the answer is "OK" followed by CR LF, which is why exactly 4 bytes
  // are read back below.
  script->AddAnswer(*ParseHex("0D0A"), *ParseHex("4F4B0D0A"));
  tools::unit_emulator::PtyUnit unit(script);
  TNorcom port;
  ASSERT_TRUE(port.DirectOpen(unit.SlavePath(), 115200));

  const std::vector<uint8_t> command = *ParseHex("41540D0A");  // "AT\r\n"
  std::copy(command.begin(), command.end(), port.TX_Buffer.begin());
  ASSERT_TRUE(port.Write(static_cast<uint32_t>(command.size())));
  ASSERT_EQ(port.Read(4), 4u);
  EXPECT_EQ(FormatHex({port.RX_Buffer.data(), 4}), "4F4B0D0A");
  EXPECT_EQ(unit.Received(), command);

  // Nothing is answered to bytes without the trigger.
  port.TX_Buffer[0] = 0x41;
  ASSERT_TRUE(port.Write(1));
  // Nothing may arrive for the lone 0x41, so this call uses up its 200 ms and returns 0.
  EXPECT_EQ(port.ReadAvailable(10, 200), 0u);
  EXPECT_TRUE(port.ClosePort());
}

// Parsing accepts both letter cases while formatting writes capitals. An odd number of digits or a
// non-hex character gives no value, but an empty text is valid and gives an empty list.
TEST(UnitEmulator, HexTextsRoundTripAndRejectMalformedInput) {
  EXPECT_EQ(FormatHex(*ParseHex("00ff7fA0")), "00FF7FA0");
  EXPECT_FALSE(ParseHex("0").has_value());
  EXPECT_FALSE(ParseHex("0G").has_value());
  EXPECT_TRUE(ParseHex("")->empty());
}

}  // namespace
