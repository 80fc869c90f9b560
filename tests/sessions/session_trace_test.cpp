// Recording with tripbook-unit --trace against emulated units, and what the replay makes of
// changed and damaged traces.
#include "unit_emulator/session_trace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/link/norcom.h"
#include "device/link/port_claim.h"
#include "session_replay.h"
#include "test_files.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/fault.h"
#include "unit_emulator/session_replay.h"

namespace sessions_test {
namespace {

namespace fs = std::filesystem;
namespace ue = tools::unit_emulator;

// A file that cannot be read comes back as "", so a trace that was never written shows up as a
// failed check on the text rather than as an error here.
std::string ReadText(const std::string& file) {
  return ReadWholeFile(file);
}

// Binary mode keeps line ends and a missing last newline exactly as given, which the damaged
// traces depend on. The temporary stream closes at the end of the statement, so the file is
// complete before a program is started on it.
void WriteText(const std::string& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A parse error fails the test but does not stop it, since a function that returns a value cannot
// use ASSERT. The caller then gets an empty trace, so it must check that there are events before
// it takes the first or the last.
ue::SessionTrace ParseOrFail(const std::string& text) {
  std::string error;
  std::optional<ue::SessionTrace> trace = ue::ParseSessionTrace(text, error);
  EXPECT_TRUE(trace.has_value()) << error;
  return trace.value_or(ue::SessionTrace{});
}

// The value of the first note with this key. A missing note gives "", in which the searches for a
// non-empty text fail.
std::string Note(const ue::SessionTrace& trace, const std::string& key) {
  for (const auto& [k, v] : trace.notes) {
    if (k == key) return v;
  }
  return "";
}

struct RecordCase {
  ue::UnitKind kind;
  // "cdc" or "ftdi": decides the flag expected in the open event and begins the test's name.
  const char* bridge;
  const char* unit_note;  // part of the "unit" line
};

class TraceRecordingTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(TraceRecordingTest, IdentifyIsRecordedWithHeaderBytesAndEvents) {
  const RecordCase& c = GetParam();
  ue::EmulatedUnit unit(c.kind);
  cli_test::TestFolder folder;
  const std::string file = folder.File("identify.trace");
  std::vector<std::string> args = {"--port", unit.Path(), "--json", "--trace", file};
  // The switch goes before the command word, so "identify" stays last and the recorded command
  // always has a word after the trace file's name.
  if (ue::IsFtdiKind(c.kind)) args.push_back("--ftdi");
  args.push_back("identify");
  const cli_test::Finished run = cli_test::RunTripbookUnit(args);
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string text = ReadText(file);
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the header.
  ASSERT_EQ(text.rfind("# tripbook-session-trace 1\n", 0), 0u) << text.substr(0, 200);
  const ue::SessionTrace trace = ParseOrFail(text);
  EXPECT_EQ(Note(trace, "program").rfind("tripbook-unit ", 0), 0u);
  // Only the length is checked, because the date differs from run to run.
  EXPECT_EQ(Note(trace, "date").size(), 20u) << Note(trace, "date");
  EXPECT_NE(Note(trace, "command").find("--trace " + file + " "), std::string::npos);
  EXPECT_NE(Note(trace, "unit").find(c.unit_note), std::string::npos) << Note(trace, "unit");
  // Fatal, because front() and back() below need events to exist.
  ASSERT_GE(trace.events.size(), 4u);
  const ue::TraceEvent& open = trace.events.front();
  EXPECT_EQ(open.kind, ue::TraceEventKind::kOpen);
  EXPECT_EQ(open.path, unit.Path());
  EXPECT_EQ(open.ftdi, std::string(c.bridge) == "ftdi");
  EXPECT_EQ(trace.events.back().kind, ue::TraceEventKind::kClose);
  // Sums over all events, so the checks do not depend on how the bytes were split into single
  // reads and writes.
  size_t written = 0, read = 0;
  for (const ue::TraceEvent& e : trace.events) {
    if (e.kind == ue::TraceEventKind::kWrite) written += e.bytes.size();
    if (e.kind == ue::TraceEventKind::kRead) read += e.bytes.size();
  }
  EXPECT_GT(written, 0u);
  EXPECT_GT(read, 0u);
  // Every command the unit took went through the port's write, so was recorded.
  EXPECT_GE(written, unit.Heard().size() * 2);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TraceRecordingTest,
    ::testing::Values(RecordCase{ue::UnitKind::kSivrek32Mbit, "cdc", "Sivrek"},
                      RecordCase{ue::UnitKind::kPathvaneCurrent, "cdc", "Pathvane"},
                      RecordCase{ue::UnitKind::kPathvaneFtdi4800, "ftdi", "FTDI bridge"}),
    [](const ::testing::TestParamInfo<RecordCase>& param) {
      // Two cases share the bridge "cdc", so the index keeps the names apart: cdc_0, cdc_1,
      // ftdi_2.
      return std::string(param.param.bridge) + "_" + std::to_string(param.index);
    });

TEST(TraceRecording, SessionCutByAnUnplugKeepsEveryLineUpToTheCut) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  unit.Inject(ue::Fault::Unplug(5).After(3));
  cli_test::TestFolder folder;
  const std::string file = folder.File("cut.trace");
  const cli_test::Finished run = cli_test::RunTripbookUnit(
      {"--port", unit.Path(), "--trace", file, "read-flash", "0", "8192", "-o", folder.File("x")});
  EXPECT_NE(run.status, 0);
  const std::string text = ReadText(file);
  ASSERT_FALSE(text.empty());
  // A final newline means that the last line was written whole, although the session ended in a
  // failure.
  EXPECT_EQ(text.back(), '\n');
  const ue::SessionTrace trace = ParseOrFail(text);
  bool gone = false;
  // Overwritten by each read event, so after the loop it holds the size of the last one, the read
  // that the cut left short.
  size_t last_read = 0;
  for (const ue::TraceEvent& e : trace.events) {
    if (e.kind == ue::TraceEventKind::kGone) gone = true;
    if (e.kind == ue::TraceEventKind::kRead) last_read = e.bytes.size();
  }
  EXPECT_TRUE(gone) << text;
  // The five bytes the unit sent before it vanished are in the trace.
  EXPECT_GT(last_read, 0u);
}

// The unit itself is present, so the trace file is the only obstacle. The whole of standard error
// is compared, including the system's own text for the missing folder.
TEST(TraceRecording, UnwritableTraceFileEndsTheCommandWithOneLine) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  const cli_test::Finished run = cli_test::RunTripbookUnit(
      {"--port", unit.Path(), "--trace", "/nonexistent-folder/x.trace", "identify"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tripbook-unit identify: --trace: cannot write /nonexistent-folder/x.trace: No such "
            "file or directory\n");
  EXPECT_EQ(cli_test::LineCount(run.err), 1) << run.err;
}

// A trace of the corpus with one byte of the n-th write changed: the replay stops there.
struct ChangedByte {
  const char* session;
  // Counts write events only; opens, clears and reads in between do not move it.
  size_t write;   // which write event, from 0
  size_t offset;  // which byte of it
};

class ChangedByteTest : public ::testing::TestWithParam<ChangedByte> {};

TEST_P(ChangedByteTest, ReplayReportsTheEventTheOffsetAndBothBytes) {
  const ChangedByte& c = GetParam();
  const std::string dir = std::string(SESSIONS_DIR) + "/" + c.session;
  std::string text = ReadText(dir + "/session.trace");
  const ue::SessionTrace trace = ParseOrFail(text);
  // Points into trace.events, so the trace must stay alive and unchanged until the expected
  // message has been built.
  const ue::TraceEvent* target = nullptr;
  size_t seen = 0;
  for (const ue::TraceEvent& e : trace.events) {
    // The counter advances only on writes, because the && stops before it for other kinds. It then
    // runs past c.write, so a single event can match.
    if (e.kind == ue::TraceEventKind::kWrite && seen++ == c.write) target = &e;
  }
  ASSERT_NE(target, nullptr);
  ASSERT_LT(c.offset, target->bytes.size());
  // The event's line in the file: its hex digits start after "TIME write ".
  size_t line_start = 0;
  for (size_t line = 1; line < target->line; ++line) line_start = text.find('\n', line_start) + 1;
  // The 7 is the length of " write ", and each byte takes two digits. In "30 write 26410D0A"
  // offset 1 lands on the "41".
  const size_t hex = text.find(" write ", line_start) + 7 + 2 * c.offset;
  const uint8_t original = target->bytes[c.offset];
  // Flipping one bit guarantees a different value: 0x41 becomes 0x51. The line keeps its length,
  // so the trace still parses and the difference appears only when the host's bytes are compared.
  const uint8_t changed = static_cast<uint8_t>(original ^ 0x10);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text[hex] = kDigits[changed >> 4];
  text[hex + 1] = kDigits[changed & 0x0F];

  cli_test::TestFolder folder;
  // The command runs in this folder, so files it names relative to the session are found here, and
  // the corpus itself is not touched. The session's folder must hold plain files only, as
  // copy_file throws on a directory.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    fs::copy_file(entry.path(), folder.File(entry.path().filename().string()));
  }
  WriteText(folder.File("changed.trace"), text);
  const Replayed replayed =
      Replay(folder.File("changed.trace"), CorpusArguments(text), folder.File(""));
  ASSERT_FALSE(replayed.port.empty()) << replayed.emulator.err;
  // A difference from the host ends the emulator with 3, which sets it apart from the 1 of a trace
  // it refuses to load.
  EXPECT_EQ(replayed.emulator.status, 3) << replayed.emulator.err;
  const auto hex_byte = [](uint8_t b) {
    return std::string("0x") + kDigits[b >> 4] + kDigits[b & 0x0F];
  };
  // The changed byte is the expected one, since the edit was made in the trace; the host still
  // sends the original.
  const std::string expected = "event " + std::to_string(target->number) + " (line " +
                               std::to_string(target->line) + ", write): offset " +
                               std::to_string(c.offset) + ": expected " + hex_byte(changed) +
                               ", the host sent " + hex_byte(original);
  EXPECT_NE(replayed.emulator.err.find(expected), std::string::npos)
      << replayed.emulator.err << "\nwanted: " << expected;
  EXPECT_NE(replayed.host.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ChangedByteTest,
                         ::testing::Values(ChangedByte{"sivrek-32mbit-identify", 0, 1},
                                           ChangedByte{"sivrek-32mbit-write-flash", 3, 100},
                                           ChangedByte{"pathvane-read-flash", 2, 3}),
                         [](const ::testing::TestParamInfo<ChangedByte>& param) {
                           // GoogleTest names allow no dashes, so "sivrek-32mbit-identify" with
                           // write 0 becomes sivrek_32mbit_identify_write0.
                           std::string name = param.param.session;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name + "_write" + std::to_string(param.param.write);
                         });

struct BadTrace {
  const char* name;
  // Written to the file as it stands, with or without a last newline.
  const char* text;
  const char* message;  // on standard error
};

class BadTraceTest : public ::testing::TestWithParam<BadTrace> {};

TEST_P(BadTraceTest, ReplayRefusesItWithTheLineNumber) {
  const BadTrace& c = GetParam();
  cli_test::TestFolder folder;
  const std::string file = folder.File("bad.trace");
  WriteText(file, c.text);
  const cli_test::Finished run =
      cli_test::RunProgram(UNIT_EMULATOR, {"--replay", file, "--quiet-limit", "2000"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_EQ(cli_test::LineCount(run.err), 1) << run.err;
  // Nothing on standard output: the trace is refused before a device path is announced.
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, BadTraceTest,
    ::testing::Values(BadTrace{"empty", "", "line 1: not a session trace"},
                      BadTrace{"other_file", "hello\n", "line 1: not a session trace"},
                      BadTrace{"truncated",
                               "# tripbook-session-trace 1\n0 open cdc 9600 /dev/x\n10 write 2A",
                               "line 3: truncated"},
                      BadTrace{"unknown_event", "# tripbook-session-trace 1\n\n5 reboot\n",
                               "line 3: unknown event \"reboot\""},
                      BadTrace{"no_time", "# tripbook-session-trace 1\nwrite 2A61\n",
                               "line 2: does not begin with a time"},
                      BadTrace{"odd_hex", "# tripbook-session-trace 1\n1 write 2A6\n",
                               "line 2: write: an odd number"},
                      BadTrace{"not_hex", "# tripbook-session-trace 1\n1 read 2AG1\n",
                               "line 2: read: \"G\" at digit 3 is not hexadecimal"},
                      BadTrace{"bad_bridge", "# tripbook-session-trace 1\n1 open usb 9600 /dev/x\n",
                               "line 2: open: the bridge"},
                      BadTrace{"backwards", "# tripbook-session-trace 1\n9 clear\n8 clear\n",
                               "line 3: the time goes backwards"},
                      BadTrace{"short_timeouts",
                               "# tripbook-session-trace 1\n1 timeouts 0 2 1000\n",
                               "line 2: timeouts: five numbers"}),
    [](const ::testing::TestParamInfo<BadTrace>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace sessions_test

namespace sessions_test {
namespace {

// The identify session with the unit's first answer recorded 5 s after the host asked.
std::string LateAnswerTrace() {
  const std::string text =
      ReadWholeFile(std::string(SESSIONS_DIR) + "/sivrek-32mbit-identify/session.trace");
  std::string shifted;
  // Stays set from the first read on, so every later event moves by the same amount. Only the gap
  // before that first answer grows, and the times never run backwards.
  bool late = false;
  for (size_t start = 0; start < text.size();) {
    // The text must end with a newline: without one, find gives npos and end + 1 wraps round to 0,
    // the start of the text.
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Notes and blank lines carry no time and pass through unchanged, so the recorded command can
    // still be taken from the shifted text.
    if (!line.empty() && line[0] != '#') {
      const size_t space = line.find(' ');
      // Times are in microseconds, so 5000000 is the 5 s: "40 read 3030" becomes "5000040 read
      // 3030". The comparison begins at the space after the time and covers the 6 characters of "
      // read ".
      if (line.compare(space, 6, " read ") == 0) late = true;
      if (late)
        line = std::to_string(std::stoll(line.substr(0, space)) + 5000000) + line.substr(space);
    }
    shifted += line + "\n";
  }
  return shifted;
}

// The same trace is played twice. Without --real-time the recorded gap is not waited out and both
// programs succeed; with it the host gives up.
TEST(ReplayTiming, RealTimeKeepsAGapTheHostTimesOutOnAndTheFastReplayDoesNot) {
  cli_test::TestFolder folder;
  const std::string text = LateAnswerTrace();
  WriteText(folder.File("late.trace"), text);
  const Replayed fast = Replay(folder.File("late.trace"), ReplayArguments(text), folder.File(""));
  EXPECT_EQ(fast.emulator.status, 0) << fast.emulator.err;
  EXPECT_EQ(fast.host.status, 0) << fast.host.err;

  cli_test::ChildProcess emulator(
      {"--replay", folder.File("late.trace"), "--real-time", "--quiet-limit", "5000"}, false,
      UNIT_EMULATOR);
  // The device path can be cut out only once the whole first line has arrived.
  ASSERT_TRUE(
      emulator.ReadUntil([&] { return emulator.Out().find('\n') != std::string::npos; }, 10000));
  // Skips the 7 characters in front of the path and stops before the newline.
  const std::string port = emulator.Out().substr(7, emulator.Out().find('\n') - 7);
  std::vector<std::string> args = {"--port", port};
  // ReplayArguments leaves out the recorded --port, so the replay's own path takes its place.
  const std::vector<std::string> recorded = ReplayArguments(text);
  args.insert(args.end(), recorded.begin(), recorded.end());
  const cli_test::Finished host = cli_test::RunTripbookUnit(args);
  // The answer came after the host's read allowance: the host went on without it.
  EXPECT_NE(host.status, 0) << host.out;
  const cli_test::Finished replay = emulator.Wait(60000);
  EXPECT_NE(replay.status, 0) << replay.err;
}

}  // namespace
}  // namespace sessions_test

namespace sessions_test {
namespace {

TEST(TraceRecording, KilledHostLeavesWholeLinesUpToTheCut) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  cli_test::TestFolder folder;
  const std::string file = folder.File("killed.trace");
  cli_test::ChildProcess host({"--port", unit.Path(), "--no-progress", "--trace", file,
                               "read-flash", "0", "4325376", "-o", folder.File("flash.bin")});
  // Well into the transfer: many reads of the flash recorded.
  const bool underway = host.ReadUntil(
      [&] {
        std::error_code ignored;
        // On an error, such as a file not yet created, file_size returns the largest value, which
        // would pass the size test; the error code must be checked as well, and after the call.
        return fs::file_size(file, ignored) > 200000 && !ignored;
      },
      60000);
  // SIGKILL cannot be caught, so the host has no chance to flush or close its trace: what is in
  // the file was handed over before.
  host.Signal(SIGKILL);
  // Waiting for the end of the process makes sure that nothing is added to the file while it is
  // read.
  host.Wait(10000);
  // The killed host's claim file blocks nobody, but its name is this test's alone: not left behind.
  fs::remove(fs::path(kPortClaimFolder) / PortClaimFile(PortClaimKey(unit.Path())));
  // Checked only after the kill and the removal, so that a transfer that never got going leaves
  // neither a process nor a claim file behind.
  ASSERT_TRUE(underway);
  const std::string text = ReadText(file);
  // The kernel stops copying a line to the file for a kill only between pages: a line cut
  // anywhere else was handed over in pieces.
  const std::size_t whole = text.rfind('\n') + 1;
  // With no newline at all, rfind's npos plus 1 gives 0, and the check after this block fails.
  if (whole < text.size()) {
    EXPECT_EQ(text.size() % static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), 0U) << text.size();
  }
  ASSERT_GT(whole, 0U);
  // The partial last line is dropped first, because the parser refuses a trace without a final
  // newline.
  const ue::SessionTrace trace = ParseOrFail(text.substr(0, whole));
  ASSERT_FALSE(trace.events.empty());
  EXPECT_EQ(trace.events.front().kind, ue::TraceEventKind::kOpen);
  EXPECT_NE(trace.events.back().kind, ue::TraceEventKind::kClose);
}

}  // namespace
}  // namespace sessions_test

namespace sessions_test {
namespace {

using namespace std::chrono_literals;

// A host that gave up waiting for the answer to "&A" (it came after its read allowance), cleared
// its line and sent its next command: the same "&A" again, or another one.
struct RepeatCase {
  const char* name;
  // Sent after the clear, in place of the "&B" that the trace has next.
  std::string second_command;
  ue::ReplayOutcome outcome;
  std::string message;  // a part of the replay's line
};

// GoogleTest finds this through the namespace of RepeatCase and prints the name instead of the
// bytes of the struct.
void PrintTo(const RepeatCase& c, std::ostream* os) {
  *os << c.name;
}

class AskedAgainTest : public ::testing::TestWithParam<RepeatCase> {};

// The text must fit into TX_Buffer, as the copy does not check; the commands here are four bytes
// long.
bool Send(TNorcom& port, const std::string& text) {
  std::copy(text.begin(), text.end(), port.TX_Buffer.begin());
  return port.Write(static_cast<uint32_t>(text.size()));
}

// Takes only the bytes this read delivered, so a short answer comes back short and leftovers in
// RX_Buffer cannot complete it.
std::string Answer(TNorcom& port, uint32_t count) {
  const uint32_t got = port.Read(count);
  return {port.RX_Buffer.begin(), port.RX_Buffer.begin() + got};
}

TEST_P(AskedAgainTest, TheLastCommandAskedAgainAfterAClearIsAnsweredAgain) {
  const RepeatCase& c = GetParam();
  std::string error;
  std::optional<ue::SessionTrace> trace = ue::ParseSessionTrace(
      "# tripbook-session-trace 1\n"
      "10 open cdc 9600 /dev/ttyACM0\n"
      "20 clear\n"
      "30 write 26410D0A\n"
      "40 read 30300D0A\n"
      "50 clear\n"
      "60 write 26420D0A\n"
      "70 read 31320D0A\n"
      "80 close\n",
      error);
  ASSERT_TRUE(trace.has_value()) << error;
  ue::SessionReplay replay(std::move(*trace), {});
  std::atomic<bool> stop{false};
  // Written by the player thread and read only after join(), so it needs no lock.
  ue::ReplayResult result;
  std::thread player([&] { result = replay.Run(stop); });

  TNorcom port;
  ASSERT_TRUE(port.DirectOpen(replay.SlavePath(), 9600));
  port.ClearBuffers();
  ASSERT_TRUE(Send(port, "&A\r\n"));
  // The answer arrives, but the host has stopped waiting for it: it clears and asks anew.
  for (int i = 0; i < 1000 && port.RxQue() < 4; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(port.RxQue(), 4u);
  // Discards the unread "00" and also matches the clear recorded before "&B". The replay is
  // therefore waiting for "&B" when the second command arrives.
  port.ClearBuffers();
  ASSERT_TRUE(Send(port, c.second_command));
  // Only the repeated "&A" is played on: it gets "00" again, and "&B" must then still get its own
  // answer, which shows that the repeat used up no event. After "&C" the replay has ended and
  // there is nothing to read.
  if (c.outcome == ue::ReplayOutcome::kCompleted) {
    EXPECT_EQ(Answer(port, 4), "00\r\n");
    port.ClearBuffers();
    ASSERT_TRUE(Send(port, "&B\r\n"));
    EXPECT_EQ(Answer(port, 4), "12\r\n");
  }
  // The trace ends with a close, so the port is closed before the player is joined.
  port.ClosePort();
  player.join();
  EXPECT_EQ(result.outcome, c.outcome) << result.message;
  EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
}

// "&C" agrees with the recorded "&B" at offset 0, the "&", and differs at offset 1: 0x43 against
// 0x42.
INSTANTIATE_TEST_SUITE_P(
    Hosts, AskedAgainTest,
    ::testing::Values(RepeatCase{"SameCommand", "&A\r\n", ue::ReplayOutcome::kCompleted,
                                 "the host asked again 1 time for an answer that came late"},
                      RepeatCase{"OtherCommand", "&C\r\n", ue::ReplayOutcome::kDifference,
                                 "event 6 (line 7, write): offset 1: expected 0x42, the host sent "
                                 "0x43"}),
    [](const ::testing::TestParamInfo<RepeatCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace sessions_test
