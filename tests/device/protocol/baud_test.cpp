// Snapping measured line speeds to standard rates.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "device/pathvane_sivrek.h"

namespace {

struct GoodBaudCase {
  uint32_t measured;
  // An expected 0 means that no standard rate lies close enough.
  uint32_t expected;
};

void PrintTo(const GoodBaudCase& c, std::ostream* os) {
  *os << c.measured << " -> " << c.expected;
}

class GoodBaudTest : public ::testing::TestWithParam<GoodBaudCase> {};

TEST_P(GoodBaudTest, SnapsToFirstRateWithinFivePercent) {
  EXPECT_EQ(TPathvaneSivrek::GoodBaud(GetParam().measured), GetParam().expected);
}

// The tolerance is 5 percent of the standard rate. For 300 it is 15, so 285 still snaps and 284
// does not; for 230400 it is 11520, so 241920 is the last match. 72000 lies within 3744 of 74880.
// 100000 falls in the gap between 78624, the top of the range around 74880, and 109440, the bottom
// of the one around 115200.
INSTANTIATE_TEST_SUITE_P(Rates, GoodBaudTest,
                         ::testing::Values(GoodBaudCase{9900, 9600}, GoodBaudCase{72000, 74880},
                                           GoodBaudCase{100000, 0}, GoodBaudCase{300, 300},
                                           GoodBaudCase{285, 300}, GoodBaudCase{284, 0},
                                           GoodBaudCase{115200, 115200},
                                           GoodBaudCase{241920, 230400}, GoodBaudCase{241921, 0},
                                           GoodBaudCase{0, 0}, GoodBaudCase{4700, 4800},
                                           GoodBaudCase{250000, 0}));

// The two speeds are not interchangeable: the tolerance is taken from baud, not from test.
struct NearBaudCase {
  uint32_t test;
  uint32_t baud;
  bool near;
};

void PrintTo(const NearBaudCase& c, std::ostream* os) {
  *os << c.test << " near " << c.baud << ": " << c.near;
}

class NearBaudTest : public ::testing::TestWithParam<NearBaudCase> {};

TEST_P(NearBaudTest, IncludesBothEnds) {
  EXPECT_EQ(TPathvaneSivrek::NearBaud(GetParam().test, GetParam().baud), GetParam().near);
}

// Five percent of 9600 is 480, so the range runs from 9120 to 10080 with both ends included. For
// baud 0 the range has no width, and 0 alone is near it.
INSTANTIATE_TEST_SUITE_P(Ends, NearBaudTest,
                         ::testing::Values(NearBaudCase{10080, 9600, true},
                                           NearBaudCase{10081, 9600, false},
                                           NearBaudCase{9120, 9600, true},
                                           NearBaudCase{9119, 9600, false},
                                           NearBaudCase{9600, 9600, true}, NearBaudCase{0, 0, true},
                                           NearBaudCase{1, 0, false}));

}  // namespace
