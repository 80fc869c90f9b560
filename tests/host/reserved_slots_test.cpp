// The reserved personal-position slots as both hosts read them: an unsigned 16-bit count.
#include "host/reserved_slots.h"

#include <gtest/gtest.h>

#include <string>

#include "host/errors.h"

namespace {

// Parses the reserved-slot count from option text and checks either the number or the refusal.
// Each case runs through one test, which picks its branch by the sign of `slots`. Refusals must be
// a UsageError whose line begins with the option's name.
struct SlotsCase {
  const char* name;
  std::string text;
  int slots;          // -1: refused
  std::string error;  // the refusal's line
};

class ReservedSlotsTest : public ::testing::TestWithParam<SlotsCase> {};

TEST_P(ReservedSlotsTest, ReadsTheCountOrRefusesIt) {
  const SlotsCase& c = GetParam();
  // Zero is a valid count, which empty text gives, so only a negative value marks a refusal.
  if (c.slots >= 0) {
    EXPECT_EQ(host::ParseReservedSlots(c.text, "--reserve"), c.slots);
    return;
  }
  try {
    host::ParseReservedSlots(c.text, "--reserve");
    ADD_FAILURE() << "accepted " << c.text;
  } catch (const host::UsageError& error) {
    EXPECT_EQ(std::string(error.what()), c.error);
  }
}

// The limit is tested on both sides: 65535 is taken and 65536 refused.
INSTANTIATE_TEST_SUITE_P(
    Counts, ReservedSlotsTest,
    ::testing::Values(SlotsCase{"Empty", "", 0, ""}, SlotsCase{"Ten", "10", 10, ""},
                      SlotsCase{"Hexadecimal", "0x20", 32, ""},
                      SlotsCase{"Largest", "65535", 65535, ""},
                      SlotsCase{"OneTooMany", "65536", -1,
                                "--reserve: at most 65535 slots, got 65536"},
                      SlotsCase{"Negative", "-1", -1, "--reserve: not a number: \"-1\""},
                      SlotsCase{"Word", "many", -1, "--reserve: not a number: \"many\""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ReservedSlotsLimitTest, IsTheInstallationsSixteenBitCount) {
  EXPECT_EQ(host::kMaxReservedSlots, 65535U);
}

}  // namespace
