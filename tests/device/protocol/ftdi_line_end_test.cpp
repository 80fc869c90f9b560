// Pathvane answers behind the FTDI bridge with a short latency timer: the chip hands an answer's
// line end over in a later packet than its last digits often enough that, over a few hundred
// exchanges, it happens every run. Such a line end arrives after the next command was sent and
// must not be taken as part of the next answer.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "connect_fixture.h"

namespace connect_test {
namespace {

constexpr int kLatencyMs = 1;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed + (i >> 8));
  return bytes;
}

class FtdiLineEndTest : public ConnectTest {
 protected:
  ue::EmulatedUnit& PlugBehindFtdi(std::chrono::milliseconds latency) {
    ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600);
    const std::vector<uint8_t> pattern = Pattern(description.flash.size() - 1024, 3);
    std::copy(pattern.begin(), pattern.end(), description.flash.begin() + 1024);
    unit_ = std::make_unique<ue::EmulatedUnit>(std::move(description),
                                               ue::LinkSettings{ue::LinkKind::kFtdi, latency});
    SearchFinds(unit_->Path(), true);
    return *unit_;
  }
};

TEST_F(FtdiLineEndTest, ReadAndVerifiedWriteSurviveLateLineEnds) {
  ue::EmulatedUnit& unit = PlugBehindFtdi(std::chrono::milliseconds(kLatencyMs));
  ASSERT_TRUE(Device().Connect(false, true, true, false)) << Device().ErrorString;
  ASSERT_EQ(Device().MemoryTypeString, "24FC512");

  constexpr uint32_t kRegion = 4096;
  for (uint8_t round = 0; round < 2; ++round) {
    const uint32_t read_at = 0x2000 + round * kRegion;
    std::vector<uint8_t> read(kRegion);
    ASSERT_TRUE(Device().ReadFlash(read_at, kRegion, read.data()))
        << "round " << int{round} << ": " << Device().ErrorString;
    const std::vector<uint8_t> flash = unit.Model().FlashRange(read_at, kRegion);
    ASSERT_EQ(read, flash) << "round " << int{round};

    const uint32_t write_at = 0x8000 + round * kRegion;
    const std::vector<uint8_t> data = Pattern(kRegion, static_cast<uint8_t>(100 + round));
    ASSERT_TRUE(Device().ProgramFlash(static_cast<int32_t>(write_at), kRegion, data.data(), true))
        << "round " << int{round} << ": " << Device().ErrorString;
    ASSERT_EQ(unit.Model().FlashRange(write_at, kRegion), data) << "round " << int{round};
  }
  RecordProperty("late_line_ends", static_cast<int>(unit.LateLineEnds()));
  // The point of the test: the race did happen.
  EXPECT_GT(unit.LateLineEnds(), 0u);
  ASSERT_TRUE(Device().Disconnect());
}

}  // namespace
}  // namespace connect_test
