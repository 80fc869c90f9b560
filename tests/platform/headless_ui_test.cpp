/*
 * Checks how work moves between a worker pool and the main thread without a real user interface.
 * Workers post closures, which wait until the main thread pumps them, so plain variables touched
 * by those closures alone need no lock.
 */
#include "platform/headless_ui.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

TEST(HeadlessUiTest, ClosuresFromOneWorkerRunInPostingOrderOnMainThread) {
  HeadlessUi ui(2);
  std::vector<int> seen;
  std::atomic<bool> all_on_main{true};
  ui.RunOnPool([&] {
    EXPECT_FALSE(ui.IsMainThread());
    // i is captured by value because the closures run long after the loop has ended.
    for (int i = 0; i < 100; ++i)
      ui.PostToMain([&, i] {
        if (!ui.IsMainThread()) all_on_main = false;
        seen.push_back(i);
      });
  });
  // Waiting for the pool first means all 100 closures are queued, so the pump count is exact.
  ui.WaitPoolIdle();
  EXPECT_TRUE(seen.empty());  // nothing runs until the main thread pumps
  EXPECT_EQ(ui.PumpMain(), 100u);
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], i);
  EXPECT_TRUE(all_on_main);
}

TEST(HeadlessUiTest, PumpUntilWaitsForPostedWork) {
  HeadlessUi ui(1);
  bool done = false;
  ui.RunOnPool([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ui.PostToMain([&] { done = true; });
  });
  EXPECT_TRUE(ui.PumpUntil([&] { return done; }, 5000));
}

TEST(HeadlessUiTest, PumpUntilGivesUp) {
  HeadlessUi ui(1);
  // A condition that stays false must end in a false result, not an endless wait.
  EXPECT_FALSE(ui.PumpUntil([] { return false; }, 50));
}

TEST(HeadlessUiTest, MessagesAreRecorded) {
  HeadlessUi ui(1);
  ui.ShowMessage("Hej");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Hej"});
}

}  // namespace
}  // namespace platform
