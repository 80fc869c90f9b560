/*
 * Checks how archive names are formed and drawn. A fixed clock stands in for the real one, since
 * each draw is seeded from the clock reading: the tests set a moment, draw a set of names and read
 * the numbers back out of them. The results therefore repeat from run to run.
 */
#include "packing/archive_names.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "platform/clock.h"
#include "platform/datetime.h"

namespace app {
namespace {

class ArchiveNamesTest : public ::testing::Test {
 protected:
  // The platform keeps a pointer to clock_, so it must be cleared before the fixture is destroyed.
  void TearDown() override { platform::SetClock(nullptr); }

  std::vector<std::string> DrawAt(TDateTime local_now) {
    clock_.Set(local_now);
    platform::SetClock(&clock_);
    return DrawArchiveNames();
  }

  platform::FixedClock clock_{platform::EncodeDateTime(2026, 12, 14, 15, 30, 0)};
};

// Accepts 0 or up to five digits without a leading zero, so stoi cannot overflow. The range is
// left to the caller, as 99999 would match; -1 marks a bad name.
int32_t NumberOf(const std::string& name) {
  static const std::regex kShape("TripbookSite_Folder_MacOS_(0|[1-9][0-9]{0,4})\\.zip");
  std::smatch match;
  if (!std::regex_match(name, match, kShape)) {
    ADD_FAILURE() << "unexpected archive name " << name;
    return -1;
  }
  return std::stoi(match[1]);
}

TEST(ArchiveNameTest, JoinsBaseNameAndNumberWithoutLeadingZeros) {
  EXPECT_STREQ(ArchiveBaseName, "TripbookSite_Folder_MacOS");
  EXPECT_EQ(ArchiveName(40213), "TripbookSite_Folder_MacOS_40213.zip");
  EXPECT_EQ(ArchiveName(7), "TripbookSite_Folder_MacOS_7.zip");
  EXPECT_EQ(ArchiveName(0), "TripbookSite_Folder_MacOS_0.zip");
  EXPECT_EQ(ArchiveName(65535), "TripbookSite_Folder_MacOS_65535.zip");
}

TEST_F(ArchiveNamesTest, OneNamePerAttemptSeededFromTheClockOnEveryDraw) {
  const TDateTime moment = platform::EncodeDateTime(2026, 12, 14, 15, 30, 0, 125);
  const auto first = DrawAt(moment);
  ASSERT_EQ(first.size(), static_cast<size_t>(UploadAttempts));
  EXPECT_EQ(UploadAttempts, 3);
  for (const auto& name : first) NumberOf(name);
  // Seeded anew from the same reading: the same names, however often drawn.
  EXPECT_EQ(DrawAt(moment), first);
  EXPECT_EQ(DrawAt(moment), first);
  // A millisecond later the clock gives another seed.
  EXPECT_NE(DrawAt(moment + 1.0 / 86'400'000.0), first);
}

TEST_F(ArchiveNamesTest, NumbersCoverZeroTo65535) {
  std::set<int32_t> numbers;
  TDateTime moment = platform::EncodeDateTime(2026, 1, 1, 0, 0, 0);
  for (int i = 0; i < 2000; ++i) {
    // One millisecond as a fraction of a day, giving each round a new seed.
    moment += 1.0 / 86'400'000.0;
    for (const auto& name : DrawAt(moment)) numbers.insert(NumberOf(name));
  }
  ASSERT_FALSE(numbers.empty());
  EXPECT_GE(*numbers.begin(), 0);
  EXPECT_LE(*numbers.rbegin(), 65535);
  // 6000 draws spread over the whole range, not only its lower half.
  EXPECT_LT(*numbers.begin(), 100);
  // An even spread puts about nine of the 6000 draws in the top hundred numbers.
  EXPECT_GT(*numbers.rbegin(), 65435);
  EXPECT_GT(numbers.size(), 5000u);
}

}  // namespace
}  // namespace app
