// Reading values from a Sivrek unit's working memory (command o).
#include <bit>
#include <chrono>

#include "protocol_fixture.h"

namespace protocol_test {
namespace {

class RamReadTest : public ProtocolTest {
 protected:
  // Each RAM cell holds its own address plus 0x10, so an expected value can be read off the
  // address: 0x20 holds 0x30 and 0x21 holds 0x31.
  void SetUp() override {
    ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kSivrek32Mbit);
    for (size_t i = 0; i < 256; ++i) description.ram[i] = static_cast<uint8_t>(0x10 + i);
    OpenUnit(std::move(description));
    device_->IsSivrek = true;
  }
};

TEST_F(RamReadTest, AssemblesValuesLeastSignificantByteFirst) {
  uint8_t byte = 0;
  ASSERT_TRUE(device_->ReadSivrekRamByte(0x20, byte));
  EXPECT_EQ(byte, 0x30);
  uint16_t word = 0;
  ASSERT_TRUE(device_->ReadSivrekRamWord(0x20, word));
  EXPECT_EQ(word, 0x3130);
  // Starting with all bits set shows that the three-byte read also clears the top byte: the result
  // is 0x00323130, not 0xFF323130.
  uint32_t long_short = 0xFFFFFFFF;
  ASSERT_TRUE(device_->ReadSivrekRamLongShort(0x20, long_short));
  EXPECT_EQ(long_short, 0x323130U);
  uint32_t value = 0;
  ASSERT_TRUE(device_->ReadSivrekRamLong(0x20, value));
  EXPECT_EQ(value, 0x33323130U);
  float f = 0;
  ASSERT_TRUE(device_->ReadSivrekRamFloat(0x20, f));
  // The bit patterns are compared, so no floating-point rounding or tolerance enters into it.
  EXPECT_EQ(std::bit_cast<uint32_t>(f), 0x33323130U);
  std::vector<uint8_t> buffer(100);
  ASSERT_TRUE(device_->ReadSivrekRamBuffer(0x10, buffer.data(), 100));
  EXPECT_EQ(buffer[0], 0x20);
  // Address 0x10 + 99 = 0x73 holds 0x83, which is 0x20 + 99.
  EXPECT_EQ(buffer[99], 0x20 + 99);

  std::vector<uint32_t> lengths;
  std::vector<uint32_t> addresses;
  for (const ue::HeardCommand& c : emulated_->Heard()) {
    EXPECT_EQ(c.letter, 'o');
    lengths.push_back(c.length);
    addresses.push_back(c.address);
  }
  // One command per read, in call order; the 100 bytes are asked for in one piece, not split.
  EXPECT_EQ(lengths, (std::vector<uint32_t>{1, 2, 3, 4, 4, 100}));
  EXPECT_EQ(addresses, (std::vector<uint32_t>{0x20, 0x20, 0x20, 0x20, 0x20, 0x10}));
}

TEST_F(RamReadTest, FailureLeavesTheValueUntouched) {
  UseShortTimeouts();
  emulated_->Inject(ue::Fault::Flags(0x10).On('o'));
  uint32_t value = 0xDEADBEEF;
  EXPECT_FALSE(device_->ReadSivrekRamLong(0x20, value));
  EXPECT_EQ(device_->Error, -8);
  // Callers may keep a default in the variable, because a failed read must not write part of a
  // value.
  EXPECT_EQ(value, 0xDEADBEEFU);

  emulated_->Inject(ue::Fault::Short(2).On('o'));
  uint16_t word = 0xABCD;
  EXPECT_FALSE(device_->ReadSivrekRamWord(0x20, word));
  EXPECT_EQ(device_->Error, -5);
  EXPECT_EQ(word, 0xABCD);
}

}  // namespace
}  // namespace protocol_test
