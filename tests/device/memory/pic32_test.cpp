/*
 * Checks the conversion between float and the four-byte Pic32 in both directions. Tables of exact
 * bytes pin down the format and its special values, and round trips then cover a wide spread of
 * ordinary numbers. The two directions are not symmetric: encoding also gives bytes for infinity,
 * NaN and denormals, while decoding refuses them and yields NaN. Results are mostly compared as
 * bits or bytes, because a plain float comparison treats both zeros as equal and NaN as unequal to
 * itself.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "device/memory/position_pic32.h"

namespace {

// Lists the fields in the order the tables use, exponent first, so the comparison does not depend
// on how the struct is laid out.
std::array<uint8_t, 4> Bytes(const Pic32& p) {
  return {p.Exp, p.M0, p.M1, p.M2};
}

struct EncodeCase {
  float value;
  std::array<uint8_t, 4> bytes;
};

class FloatToPic32Test : public testing::TestWithParam<EncodeCase> {};

TEST_P(FloatToPic32Test, GivesTheUnitBytes) {
  EXPECT_EQ(Bytes(FloatToPic32(GetParam().value)), GetParam().bytes);
}

// The exponent gets a byte of its own and the sign moves to the top bit of M0. For -2.5f =
// 0xC0200000 the exponent is 0x80 and the mantissa 0x200000, so M0 is 0x80 | 0x20 = 0xA0. Negative
// zero loses its sign and becomes four zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Vectors, FloatToPic32Test,
    testing::Values(EncodeCase{1.0f, {0x7F, 0x00, 0x00, 0x00}},
                    EncodeCase{-2.5f, {0x80, 0xA0, 0x00, 0x00}},
                    EncodeCase{0.0f, {0x00, 0x00, 0x00, 0x00}},
                    EncodeCase{-0.0f, {0x00, 0x00, 0x00, 0x00}},
                    // 59.33f = 0x426D51EC
                    EncodeCase{59.33f, {0x84, 0x6D, 0x51, 0xEC}},
                    // -18.07f = 0xC1908F5C
                    EncodeCase{-18.07f, {0x83, 0x90, 0x8F, 0x5C}},
                    EncodeCase{std::numeric_limits<float>::infinity(), {0xFF, 0x00, 0x00, 0x00}},
                    EncodeCase{-std::numeric_limits<float>::infinity(), {0xFF, 0x80, 0x00, 0x00}},
                    EncodeCase{std::bit_cast<float>(0x7FC00000u), {0xFF, 0x40, 0x00, 0x00}}));

struct DecodeCase {
  std::array<uint8_t, 4> bytes;
  bool ok;
  float value;  // ignored when !ok (NaN expected)
};

class TryPic32ToFloatTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(TryPic32ToFloatTest, DecodesOrRefuses) {
  const auto& c = GetParam();
  const Pic32 p{c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]};
  // Starts with an ordinary number, so the NaN check below shows that a refusal overwrites the
  // output.
  float out = 123.0f;
  EXPECT_EQ(TryPic32ToFloat(p, out), c.ok);
  // Pic32ToFloat has no success flag; NaN is its sign of a refusal.
  const float plain = Pic32ToFloat(p);
  if (c.ok) {
    // Comparing bits is what tells +0.0 from -0.0.
    EXPECT_EQ(std::bit_cast<uint32_t>(out), std::bit_cast<uint32_t>(c.value));
    EXPECT_EQ(std::bit_cast<uint32_t>(plain), std::bit_cast<uint32_t>(c.value));
  } else {
    EXPECT_TRUE(std::isnan(out));
    EXPECT_TRUE(std::isnan(plain));
  }
}

// Apart from zero, the accepted exponents run from 1 to 254. The last two cases stand at the ends:
// the smallest normal float and the largest negative one.
INSTANTIATE_TEST_SUITE_P(
    Vectors, TryPic32ToFloatTest,
    testing::Values(DecodeCase{{0x7F, 0x00, 0x00, 0x00}, true, 1.0f},
                    DecodeCase{{0x80, 0xA0, 0x00, 0x00}, true, -2.5f},
                    DecodeCase{{0x00, 0x00, 0x00, 0x00}, true, 0.0f},
                    // The sign of a zero is dropped: +0.0, not -0.0.
                    DecodeCase{{0x00, 0x80, 0x00, 0x00}, true, 0.0f},
                    // Denormals are refused.
                    DecodeCase{{0x00, 0x00, 0x00, 0x01}, false, 0.0f},
                    DecodeCase{{0x00, 0x7F, 0x00, 0x00}, false, 0.0f},
                    DecodeCase{{0x00, 0x80, 0x01, 0x00}, false, 0.0f},
                    // Exponent 255 is refused whatever follows.
                    DecodeCase{{0xFF, 0x00, 0x00, 0x00}, false, 0.0f},
                    DecodeCase{{0xFF, 0x80, 0x00, 0x00}, false, 0.0f},
                    DecodeCase{{0xFF, 0x12, 0x34, 0x56}, false, 0.0f},
                    DecodeCase{{0xFF, 0xFF, 0xFF, 0xFF}, false, 0.0f},
                    DecodeCase{{0x84, 0x6D, 0x51, 0xEC}, true, 59.33f},
                    DecodeCase{{0x01, 0x00, 0x00, 0x00}, true, std::numeric_limits<float>::min()},
                    DecodeCase{
                        {0xFE, 0xFF, 0xFF, 0xFF}, true, -std::numeric_limits<float>::max()}));

TEST(Pic32RoundTrip, EveryNormalFloatComesBack) {
  // A walk through the normal range with a stride that visits every exponent and many
  // mantissas of both signs.
  int checked = 0;
  // One exponent spans 0x800000 values, so this stride hits each about 112 times.
  for (uint64_t bits = 0x00800000u; bits < 0x7F800000u; bits += 0x00012345u) {
    for (const uint32_t sign : {0u, 0x80000000u}) {
      const float value = std::bit_cast<float>(static_cast<uint32_t>(bits) | sign);
      float back = 0;
      ASSERT_TRUE(TryPic32ToFloat(FloatToPic32(value), back)) << value;
      ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(value));
      ++checked;
    }
  }
  // Guards against a loop that ends early and checks next to nothing.
  EXPECT_GT(checked, 10000);
}

TEST(Pic32RoundTrip, EveryAcceptedPic32ComesBack) {
  // Exponents run 1, 8, 15 up to 253, which avoids the refused 0 and 255. M0 values from 128
  // upwards are the negative numbers.
  for (unsigned exp = 1; exp < 255; exp += 7) {
    for (unsigned m0 = 0; m0 < 256; m0 += 5) {
      const Pic32 p{static_cast<uint8_t>(exp), static_cast<uint8_t>(m0), 0x5A, 0xC3};
      const Pic32 back = FloatToPic32(Pic32ToFloat(p));
      ASSERT_EQ(Bytes(back), Bytes(p));
    }
  }
}

// Encoding copies the bits of a denormal faithfully, but its exponent byte is 0, so decoding
// refuses it. Such a value does not survive a round trip.
TEST(Pic32RoundTrip, DenormalFloatsAreNotReadBack) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  const Pic32 p = FloatToPic32(tiny);
  EXPECT_EQ(Bytes(p), (std::array<uint8_t, 4>{0x00, 0x00, 0x00, 0x01}));
  float out = 0;
  EXPECT_FALSE(TryPic32ToFloat(p, out));
}

}  // namespace
