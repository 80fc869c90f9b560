// What tripbook-unit writes when the disk is full: every output file is written whole or not at
// all (the earlier file of that name kept, no temporary file left), the session trace ends with
// a whole line, and output that cannot reach standard output is a failure. Each ends the
// command with exit status 1 and one line.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "full_disk.h"
#include "journal_units.h"
#include "position_images.h"
#include "unit_emulator/session_trace.h"
#include "unit_fixture.h"

namespace cli_test {
namespace {

using namespace position_images;

constexpr const char* kEarlier = "the earlier file\n";

// `args` with "@out" replaced by `file`.
std::vector<std::string> WithFile(std::vector<std::string> args, const std::string& file) {
  for (std::string& arg : args) {
    if (arg == "@out") arg = file;
  }
  return args;
}

class FullDiskTest : public UnitTest {
 protected:
  void SetUp() override {
    if (!disk_.Problem().empty()) GTEST_SKIP() << disk_.Problem();
    Plug(SivrekUnitWithOnePosition());
  }
  test_support::FullDisk disk_;
};

struct OutputCase {
  const char* name;
  std::vector<std::string> args;  // "@out": the file on the full disk
};

void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

class OutputFileTest : public FullDiskTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputFileTest, FailsInOneLineAndKeepsTheEarlierFile) {
  const OutputCase& c = GetParam();
  const std::string file = disk_.File("out");
  disk_.Write("out", kEarlier);
  ASSERT_TRUE(disk_.Fill());
  const Finished run = RunOnUnit(WithFile(c.args, file));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "tripbook-unit " + c.args.front() + ": cannot write " + file +
                         ": No space left on device\n");
  EXPECT_EQ(disk_.Read("out"), kEarlier);
  EXPECT_EQ(disk_.Names(), std::set<std::string>{"out"});
}

const OutputCase kOutputCases[] = {
    {"ReadFlash", {"read-flash", "0", "0x4000", "-o", "@out"}},
    {"Dump", {"dump", "-o", "@out"}},
    {"PositionsKml", {"positions", "--kml", "@out"}},
    {"PositionsStream", {"positions", "--stream", "@out"}},
    {"EepromSave", {"eeprom", "--save", "@out"}},
};

INSTANTIATE_TEST_SUITE_P(Cli, OutputFileTest, ::testing::ValuesIn(kOutputCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The trace is written as the session goes: on a full disk it stops at the last whole line.
TEST_F(FullDiskTest, ATraceThatRunsOutOfRoomFailsTheCommandAndEndsWithAWholeLine) {
  const std::string trace_file = disk_.File("session.trace");
  // Room for the header and the first lines, not for the 64 KiB read.
  ASSERT_TRUE(disk_.Fill(2));
  const Finished run = RunOnUnit(
      {"--trace", trace_file, "read-flash", "0", "0x10000", "-o", folder_.File("flash.bin")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "tripbook-unit read-flash: --trace: cannot write " + trace_file +
                         ": No space left on device\n");
  const std::string trace = disk_.Read("session.trace");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  std::string error;
  EXPECT_TRUE(ue::ParseSessionTrace(trace, error).has_value()) << error;
}

TEST_F(FullDiskTest, ATraceWithRoomIsWholeAndTheCommandSucceeds) {
  const std::string trace_file = disk_.File("session.trace");
  ASSERT_TRUE(disk_.Fill(64));
  const Finished run = RunOnUnit({"--trace", trace_file, "identify"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::string error;
  const std::optional<ue::SessionTrace> trace =
      ue::ParseSessionTrace(disk_.Read("session.trace"), error);
  ASSERT_TRUE(trace.has_value()) << error;
  ASSERT_FALSE(trace->events.empty());
  // The port's close is recorded before the trace is closed.
  EXPECT_EQ(trace->events.back().kind, ue::TraceEventKind::kClose);
}

struct StandardOutputCase {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const StandardOutputCase& c, std::ostream* os) {
  *os << c.name;
}

// A unit with a journal, so that the journal's formats have trips to print.
class StandardOutputTest : public UnitTest,
                           public ::testing::WithParamInterface<StandardOutputCase> {
 protected:
  void SetUp() override { Plug(unit_window_test::SivrekJournalUnit()); }
};

// Standard output to /dev/full, every write of it refused with ENOSPC.
TEST_P(StandardOutputTest, OutputIntoAFullDeviceFailsInOneLine) {
  const StandardOutputCase& c = GetParam();
  std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full", TRIPBOOK_UNIT};
  const std::vector<std::string> unit_args = UnitArguments(c.args);
  args.insert(args.end(), unit_args.begin(), unit_args.end());
  const Finished run = RunProgram("/bin/sh", args);
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string command = c.args.front() == "--json" ? c.args[1] : c.args.front();
  // The journal's check lines go to standard error beside CSV, GPX and JSON; the failure is
  // the one line after them.
  const std::string line =
      "tripbook-unit " + command + ": cannot write standard output: No space left on device\n";
  EXPECT_TRUE(run.err.ends_with(line)) << run.err;
  EXPECT_EQ(run.err.find("tripbook-unit "), run.err.size() - line.size()) << run.err;
}

// Standard output to a file past a file size limit (512 bytes): a failed write, not SIGXFSZ.
TEST_F(StandardOutputTest, OutputPastAFileSizeLimitFailsInOneLine) {
  std::vector<std::string> args = {
      "-c", "ulimit -f 1 && out=\"$1\" && shift && exec \"$0\" \"$@\" >\"$out\"", TRIPBOOK_UNIT,
      folder_.File("journal.gpx")};
  const std::vector<std::string> unit_args = UnitArguments({"journal", "--format", "gpx"});
  args.insert(args.end(), unit_args.begin(), unit_args.end());
  const Finished run = RunProgram("/bin/sh", args);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(
      run.err.ends_with("tripbook-unit journal: cannot write standard output: File too large\n"))
      << run.err;
}

const StandardOutputCase kStandardOutputCases[] = {
    {"JournalGpx", {"journal", "--format", "gpx"}},
    {"JournalCsv", {"journal", "--format", "csv"}},
    {"JournalJson", {"journal", "--format", "json"}},
    {"JsonIdentify", {"--json", "identify"}},
    {"Identify", {"identify"}},
    {"Country", {"country", "59.33", "18.07"}},
    {"Positions", {"positions"}},
};

INSTANTIATE_TEST_SUITE_P(Cli, StandardOutputTest, ::testing::ValuesIn(kStandardOutputCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(StandardOutput, HelpAndVersionIntoAFullDeviceFail) {
  for (const char* option : {"--help", "--version"}) {
    const Finished run =
        RunProgram("/bin/sh", {"-c", "exec \"$0\" \"$1\" >/dev/full", TRIPBOOK_UNIT, option});
    EXPECT_EQ(run.status, 1) << option << ": " << run.err;
    EXPECT_EQ(run.err, "tripbook-unit: cannot write standard output: No space left on device\n")
        << option;
  }
}

TEST(StandardOutput, AClosedStandardOutputIsAFailure) {
  const Finished run =
      RunProgram("/bin/sh", {"-c", "exec \"$0\" country 59.33 18.07 >&-", TRIPBOOK_UNIT});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "tripbook-unit country: cannot write standard output: Bad file descriptor\n");
}

}  // namespace
}  // namespace cli_test
