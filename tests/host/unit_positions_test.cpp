// Reading the personal positions from emulated Pathvane units as both hosts do: a configuration
// block that does not fit the unit is reset only behind a verified backup, with its history
// line; one that fits is only read.
#include "host/unit_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "connected_unit.h"
#include "host/unit_store.h"
#include "position_images.h"
#include "scratch_folder.h"

namespace host_test {
namespace {

using Result = host::UnitPositionsRead::Result;
using Kind = host::StoreProblem::Kind;
using position_images::PutMemPos;
using position_images::PutPathvaneConfig;
using unit_test_support::ConnectedUnitTest;
namespace ue = tools::unit_emulator;

struct ReadCase {
  const char* name;
  ue::UnitKind kind;
  std::size_t memory;   // the older models' memory size; 0: the kind's own
  uint8_t memory_type;  // in the unit's configuration block
  bool backup;          // false: declined
  bool store_blocked;   // a file where the store's folder would be
  Result result;
  std::optional<Kind> refusal;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

class UnitPositionsTest : public ConnectedUnitTest, public ::testing::WithParamInterface<ReadCase> {
 protected:
  std::string Store() const { return folder_.File("store"); }

  test_support::ScratchFolder folder_;
};

// Two personal positions after the block, so that a read that is no reset finds them.
ue::UnitDescription PathvaneWithBlock(const ReadCase& c) {
  ue::UnitDescription d = ue::DescribeUnit(c.kind);
  if (c.memory != 0) d.flash.assign(c.memory, 0x33);
  std::vector<uint8_t> start(16 + 2 * 10);
  PutPathvaneConfig(start, 2, c.memory_type);
  PutMemPos(start, 16, 59.33f, 18.07f, 0x20 | 1, 30);
  PutMemPos(start, 26, 60.1f, 19.9f, 0x20 | 6, 70);
  std::copy(start.begin(), start.end(), d.flash.begin());
  return d;
}

TEST_P(UnitPositionsTest, ResetsOnlyBehindABackup) {
  const ReadCase& c = GetParam();
  ue::EmulatedUnit& unit = ConnectTo(PathvaneWithBlock(c));
  const std::vector<uint8_t> before = unit.Flash();
  if (c.store_blocked) std::ofstream(Store()) << "in the way";

  const host::UnitPositionsRead read =
      host::ReadUnitPositions(Device(), {Store(), "tbf-test 1", c.backup, {}});
  ASSERT_EQ(read.result, c.result) << Device().ErrorString;
  const std::vector<uint8_t> after = unit.Flash();

  if (c.result == Result::kRead) {
    EXPECT_EQ(Device().NumPC, 2);
    EXPECT_FALSE(read.reset.has_value());
    EXPECT_EQ(after, before);
    std::error_code error;
    EXPECT_FALSE(std::filesystem::exists(Store() + "/units", error));
    return;
  }
  ASSERT_TRUE(read.reset.has_value());
  if (c.result == Result::kRefused) {
    ASSERT_TRUE(read.reset->problem.has_value());
    EXPECT_EQ(read.reset->problem->kind, *c.refusal);
    EXPECT_EQ(after, before);
    return;
  }
  EXPECT_TRUE(Device().PersonalCamList.empty());
  EXPECT_FALSE(Device().PathvaneConfigNeedsReset(Device().Pathvane_Config));
  EXPECT_EQ(after[0], 0);  // MaxPos 0: the position memory is empty
  EXPECT_EQ(after[1], 0);

  const std::vector<host::KnownUnit> units = host::ListKnownUnits(Store());
  ASSERT_EQ(units.size(), 1U);
  const host::History history = host::ReadHistory(Store(), units[0].key);
  ASSERT_EQ(history.entries.size(), 1U);
  const nlohmann::ordered_json& line = history.entries[0];
  EXPECT_EQ(line["operation"], "positions-reset");
  EXPECT_EQ(line["result"], "written");
  EXPECT_EQ(line["backup_declined"], !c.backup);
  if (!c.backup) {
    EXPECT_TRUE(read.reset->backup_id.empty());
    EXPECT_TRUE(line["backup"].is_null());
    return;
  }
  EXPECT_EQ(line["backup"], read.reset->backup_id);
  const host::BackupImages images =
      host::ReadBackupImages(Store(), units[0].key, read.reset->backup_id);
  // The backup holds the unit's flash as it was, over every page the reset wrote.
  ASSERT_FALSE(images.manifest["files"].empty());
  for (const nlohmann::json& file : images.manifest["files"]) {
    const std::size_t first = file["address"].get<std::size_t>();
    const std::size_t last = file["last"].get<std::size_t>();
    ASSERT_LT(last, before.size());
    EXPECT_TRUE(std::equal(images.flash.begin() + static_cast<std::ptrdiff_t>(first),
                           images.flash.begin() + static_cast<std::ptrdiff_t>(last + 1),
                           before.begin() + static_cast<std::ptrdiff_t>(first)))
        << file["file"];
  }
  std::vector<uint8_t> unchanged = after;
  for (const nlohmann::json& file : images.manifest["files"]) {
    const std::size_t first = file["address"].get<std::size_t>();
    const std::size_t last = file["last"].get<std::size_t>();
    std::copy(before.begin() + static_cast<std::ptrdiff_t>(first),
              before.begin() + static_cast<std::ptrdiff_t>(last + 1),
              unchanged.begin() + static_cast<std::ptrdiff_t>(first));
  }
  EXPECT_EQ(unchanged, before) << "the reset wrote outside its backup";
}

INSTANTIATE_TEST_SUITE_P(
    Host, UnitPositionsTest,
    ::testing::Values(
        ReadCase{"FittingBlockIsOnlyRead", ue::UnitKind::kPathvaneCurrent, 0, 5, true, false,
                 Result::kRead, std::nullopt},
        ReadCase{"FittingBlockIsReadWithAnUnwritableStore", ue::UnitKind::kPathvaneCurrent, 0, 5,
                 true, true, Result::kRead, std::nullopt},
        ReadCase{"UnfitBlockIsResetAfterItsBackup", ue::UnitKind::kPathvaneCurrent, 0, 7, true,
                 false, Result::kReset, std::nullopt},
        ReadCase{"UnwritableStoreRefusesTheReset", ue::UnitKind::kPathvaneCurrent, 0, 7, true, true,
                 Result::kRefused, Kind::kNoRights},
        ReadCase{"DeclinedBackupResetsWithoutOne", ue::UnitKind::kPathvaneCurrent, 0, 7, false,
                 false, Result::kReset, std::nullopt},
        // The probe writes where the backup cannot read: a memory of unknown size.
        ReadCase{"OlderModelOfUnknownSizeRefusesTheReset", ue::UnitKind::kPathvaneFtdi4800, 0x10000,
                 0, true, false, Result::kRefused, Kind::kMemoryUnknown},
        ReadCase{"OlderModelIsProbedWhenTheBackupIsDeclined", ue::UnitKind::kPathvaneFtdi4800,
                 0x10000, 0, false, false, Result::kReset, std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace host_test
