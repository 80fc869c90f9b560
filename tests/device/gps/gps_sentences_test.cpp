// Checksums, fields, interval rounding and standard line speeds, without a line.
#include "device/gps/gps_sentences.h"

#include <gtest/gtest.h>

#include "device/pathvane_sivrek.h"

namespace {

// The checksum is the XOR of the characters after the dollar sign, written as two hexadecimal
// digits. For "PMTK605" the letters give 02, then 6, 0 and 5 turn it into 34, 04 and 31.
TEST(GpsSentences, FramedSentencesCarryChecksumAndLineEnd) {
  EXPECT_EQ(gps_sentences::Framed("$PMTK220,200"), "$PMTK220,200*2C\r\n");
  EXPECT_EQ(gps_sentences::Framed("$PMTK605"), "$PMTK605*31\r\n");
  EXPECT_EQ(gps_sentences::Framed("$PNMRX111,HOT"), "$PNMRX111,HOT*17\r\n");
}

struct ChecksumCase {
  const char* sentence;
  bool matches;
};

class ChecksumVerdict : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumVerdict, JudgesTheFieldAfterTheStar) {
  EXPECT_EQ(gps_sentences::ChecksumMatches(GetParam().sentence), GetParam().matches)
      << GetParam().sentence;
}

// The verdict needs two hexadecimal digits right after the star, in either letter case. A third
// character is ignored, as in "2C7", while a single digit, a digit followed by a space, a
// non-hexadecimal letter or a missing star gives false.
INSTANTIATE_TEST_SUITE_P(
    Sentences, ChecksumVerdict,
    ::testing::Values(ChecksumCase{"$PMTK220,200*2C", true}, ChecksumCase{"$PMTK220,200*2c", true},
                      ChecksumCase{"$PMTK220,200*2C7", true},
                      ChecksumCase{"$PMTK220,200*2D", false}, ChecksumCase{"$PMTK220,200*", false},
                      ChecksumCase{"$PMTK220,200*2", false}, ChecksumCase{"$PMTK220,200*G1", false},
                      ChecksumCase{"$PMTK220,200*2 ", false}, ChecksumCase{"$PMTK220,200", false}));

struct RateCase {
  int32_t measured;
  int32_t rounded;
};

class UpdateRateRounding : public ::testing::TestWithParam<RateCase> {};

TEST_P(UpdateRateRounding, SnapsToStandardIntervals) {
  EXPECT_EQ(gps_sentences::RoundedUpdateRate(GetParam().measured), GetParam().rounded);
}

// The rows sit on both sides of the borders. Up to 50 the value stays as it is, and 51 already
// becomes 100. Above that the borders are the midpoints between standard intervals, with the
// midpoint itself going up: 149 gives 100 but 150 gives 200, and 1499 gives 1000 but 1500 gives
// 2000. Larger values such as 9000 stay at 2000.
INSTANTIATE_TEST_SUITE_P(Intervals, UpdateRateRounding,
                         ::testing::Values(RateCase{0, 0}, RateCase{40, 40}, RateCase{50, 50},
                                           RateCase{51, 100}, RateCase{149, 100},
                                           RateCase{150, 200}, RateCase{349, 200},
                                           RateCase{350, 500}, RateCase{749, 500},
                                           RateCase{750, 1000}, RateCase{990, 1000},
                                           RateCase{1499, 1000}, RateCase{1500, 2000},
                                           RateCase{9000, 2000}));

struct FieldCase {
  const char* sentence;
  int32_t field;
  const char* text;
};

class NmeaFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(NmeaFields, CountsCommasFromTheName) {
  EXPECT_EQ(TPathvaneSivrek::GetNMEA(GetParam().sentence, GetParam().field), GetParam().text);
}

// The last field ends at the star, so field 3 is "PA6H" without its checksum. An empty field and a
// field beyond the end both read as "", so a caller cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Sentences, NmeaFields,
    ::testing::Values(FieldCase{"$PMTK705,AXN_2.31,0005,PA6H*3B", 0, "$PMTK705"},
                      FieldCase{"$PMTK705,AXN_2.31,0005,PA6H*3B", 1, "AXN_2.31"},
                      FieldCase{"$PMTK705,AXN_2.31,0005,PA6H*3B", 2, "0005"},
                      FieldCase{"$PMTK705,AXN_2.31,0005,PA6H*3B", 3, "PA6H"},
                      FieldCase{"$GPGGA,1,2", 5, ""}, FieldCase{"$GPGGA,1,2", 3, ""},
                      FieldCase{"$GPGGA,1,2", 2, "2"}, FieldCase{"$GPGGA,,2", 1, ""},
                      FieldCase{"", 0, ""}));

TEST(GpsSentences, ModelIdMustBeDecimal) {
  EXPECT_EQ(gps_sentences::DecimalField("0005"), 5U);
  // This is the largest 32-bit unsigned value. One more, below, is refused instead of wrapping
  // round to 0.
  EXPECT_EQ(gps_sentences::DecimalField("4294967295"), 4294967295U);
  EXPECT_FALSE(gps_sentences::DecimalField(""));
  EXPECT_FALSE(gps_sentences::DecimalField("PA6H"));
  EXPECT_FALSE(gps_sentences::DecimalField("-5"));
  EXPECT_FALSE(gps_sentences::DecimalField("$1F"));
  EXPECT_FALSE(gps_sentences::DecimalField("4294967296"));
}

TEST(GpsSentences, EightBitCharactersBecomeUtf8) {
  EXPECT_EQ(gps_sentences::Latin1ToUtf8("OK"), "OK");
  // The hexadecimal escape ends at the n, which is not a hexadecimal digit, so the input holds the
  // single byte E4. In UTF-8 that character takes two bytes, C3 A4.
  EXPECT_EQ(gps_sentences::Latin1ToUtf8("Ok\xE4nd"), "Okänd");
}

}  // namespace
