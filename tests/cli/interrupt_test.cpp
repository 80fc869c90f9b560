// Ctrl-C during an operation sets Cancelled and the operation ends itself; the progress bar
// appears only when standard error is a terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "unit_fixture.h"

namespace cli_test {
namespace {

TEST_F(UnitTest, InterruptCancelsALongFlashRead) {
  Plug(ue::UnitKind::kSivrekPic32);
  const std::string file = folder_.File("whole.bin");
  ChildProcess child(UnitArguments({"read-flash", "0", "0x1000000", "-o", file}));
  // Wait until the flash reads have begun.
  const bool reading = child.ReadUntil(
      [this] {
        for (const ue::HeardCommand& c : unit_->Heard()) {
          if (c.letter == 'e') return true;
        }
        return false;
      },
      30000);
  ASSERT_TRUE(reading);
  child.Signal(SIGINT);
  const Finished run = child.Wait(60000);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cancelling...\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("tripbook-unit read-flash: cancelled"), std::string::npos) << run.err;
  EXPECT_TRUE(folder_.Read("whole.bin").empty());
}

TEST_F(UnitTest, ProgressBarOnlyOnATerminal) {
  Plug(ue::UnitKind::kSivrek32Mbit);
  const std::vector<std::string> args =
      UnitArguments({"read-flash", "0", "200000", "-o", folder_.File("part.bin")});
  ChildProcess on_terminal(args, true);
  const Finished drawn = on_terminal.Wait();
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_NE(drawn.err.find("] 100%"), std::string::npos) << drawn.err;

  const Finished piped = RunTripbookUnit(args);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace cli_test
