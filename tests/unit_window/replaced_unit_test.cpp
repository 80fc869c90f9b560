// A unit replaced on the window's port between two looks (a re-pointed /dev/serial/by-id link):
// the window takes the change as an unplug and identifies the unit now there.
#include <unistd.h>

#include <string>

#include "scratch_folder.h"
#include "unit_window_fixture.h"

namespace unit_window_test {
namespace {

TEST_F(UnitWindowTest, AUnitReplacedOnTheSamePathIsIdentified) {
  ue::EmulatedUnit first(ue::UnitKind::kSivrek32Mbit);
  ue::EmulatedUnit second(ue::UnitKind::kPathvaneCurrent);
  const test_support::ScratchFolder folder;
  const std::string link = folder.File("usb-unit");
  const auto point_link_at = [&](const std::string& target) {
    const std::string next = folder.File("next");
    ASSERT_EQ(symlink(target.c_str(), next.c_str()), 0);
    ASSERT_EQ(rename(next.c_str(), link.c_str()), 0);
  };
  point_link_at(first.Path());
  SearchFinds(link);
  Open();
  ASSERT_TRUE(WaitFor([this] { return window_->HasUnit() && !window_->Runner().Busy(); }))
      << Text("Anslutning");
  ASSERT_TRUE(window_->Unit().IsSivrek);

  point_link_at(second.Path());
  EXPECT_TRUE(WaitFor([this] {
    return window_->HasUnit() && !window_->Runner().Busy() && window_->Unit().IsPathvane;
  })) << Text("Anslutning");
  EXPECT_EQ(window_->Memo().toPlainText().count(QStringLiteral("Enheten försvann")), 1);
  // Disconnected while the second unit can still hear it.
  window_.reset();
}

}  // namespace
}  // namespace unit_window_test
