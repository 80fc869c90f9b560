// Every recorded session of the corpus, replayed through tripbook-unit: the same --json output
// and exit status as when it was recorded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "session_replay.h"

namespace sessions_test {

namespace fs = std::filesystem;

// Splits a recorded command line at spaces, with single quotes keeping spaces inside a word. Runs
// of spaces give no empty words, and quoted and plain parts that touch form one word: a'b c'd
// gives "ab cd".
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else if (c == '\'') {
      // Set even when nothing stands between the quotes, so that '' yields an empty argument
      // instead of vanishing.
      in_word = true;
      const size_t close = line.find('\'', i + 1);
      word += line.substr(i + 1, close - i - 1);
      i = close == std::string::npos ? line.size() : close;
      // '\'' stands for one quote inside a quoted word.
      if (line.compare(i + 1, 2, "\\'") == 0) {
        word += '\'';
        // Leaves i on the escaped quote, and the loop's step then reaches the quote that reopens
        // the word. 'it'\''s' is read as it, a quote and s, giving "it's".
        i += 2;
      }
    } else {
      in_word = true;
      word += c;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// A file that cannot be opened gives empty text, just as an empty file does. Binary mode keeps the
// bytes as they are.
std::string ReadWholeFile(const std::string& file) {
  std::string text;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return text;
  char block[4096];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0) text.append(block, n);
  std::fclose(in);
  return text;
}

// Takes the first "# command: " line of a trace and returns its arguments without the program name
// and without the options that Replay supplies. "# command: tool --port /dev/x --json info" gives
// "--json" and "info". The result is also empty when nothing else was on the line.
std::vector<std::string> ReplayArguments(const std::string& trace_text) {
  for (size_t start = 0; start < trace_text.size();) {
    // A last line without a newline ends at the end of the text; start then passes the size and
    // the loop stops.
    const size_t end = std::min(trace_text.find('\n', start), trace_text.size());
    const std::string line = trace_text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("# command: ", 0) != 0) continue;
    const std::vector<std::string> recorded = SplitCommandLine(line.substr(11));
    std::vector<std::string> args;
    for (size_t i = 1; i < recorded.size(); ++i) {
      // A store of units is not part of the session: Replay names its own.
      if (recorded[i] == "--trace" || recorded[i] == "--port" || recorded[i] == "--data-dir") {
        // Skips the option's value as well, which would otherwise be left behind as a stray
        // argument.
        ++i;
        continue;
      }
      args.push_back(recorded[i]);
    }
    return args;
  }
  return {};
}

// Corpus sessions run with --no-backup. It is put in front of the recorded arguments unless they
// already contain it.
std::vector<std::string> CorpusArguments(const std::string& trace_text) {
  std::vector<std::string> args = ReplayArguments(trace_text);
  if (std::find(args.begin(), args.end(), "--no-backup") == args.end()) {
    args.insert(args.begin(), "--no-backup");
  }
  return args;
}

// Starts the emulator on the trace, learns its device path from its first output line, runs the
// command against that path and then collects the emulator's result. An empty port in the result
// means that no device was announced and the command was not run. `work` should be absolute: the
// store's path is built from it, yet used while `work` is the current folder.
Replayed Replay(const std::string& trace_file, const std::vector<std::string>& args,
                const std::string& work) {
  Replayed replayed;
  cli_test::ChildProcess emulator({"--replay", trace_file}, false, UNIT_EMULATOR);
  // Waits for the newline and not just for some output, since the path could arrive in parts.
  emulator.ReadUntil([&] { return emulator.Out().find('\n') != std::string::npos; }, 10000);
  const std::string& out = emulator.Out();
  if (out.rfind("device ", 0) != 0) {
    replayed.emulator = emulator.Wait(10000);
    return replayed;
  }
  // "device " has 7 characters, so "device /dev/pts/3" gives "/dev/pts/3".
  replayed.port = out.substr(7, out.find('\n') - 7);
  std::vector<std::string> all = {"--port", replayed.port, "--data-dir",
                                  (fs::path(work) / "store").string()};
  all.insert(all.end(), args.begin(), args.end());
  // Files the command names are relative to the case's folder.
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process. It is changed only after the emulator has
  // started, so a relative trace path still resolves, and is put back once the command has ended.
  fs::current_path(work);
  replayed.host = cli_test::RunTripbookUnit(all);
  fs::current_path(before);
  // Waited for last, because the emulator has to answer for as long as the command runs.
  replayed.emulator = emulator.Wait(60000);
  return replayed;
}

namespace {

std::string ReadText(const fs::path& file) {
  return ReadWholeFile(file.string());
}

// A folder counts as a case when it holds a session.trace, so a new recording needs no change
// here. Directory order is unspecified, hence the sort for a stable test order.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(SESSIONS_DIR)) {
    if (entry.is_directory() && fs::exists(entry.path() / "session.trace")) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

class SessionCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SessionCorpusTest, ReplayGivesTheRecordedOutput) {
  const fs::path dir = fs::path(SESSIONS_DIR) / GetParam();
  const std::string trace = ReadText(dir / "session.trace");
  const std::vector<std::string> args = CorpusArguments(trace);
  ASSERT_FALSE(args.empty()) << "no \"# command:\" line in " << dir;

  // A scratch copy of the case's input files; what the command writes stays there.
  const test_support::ScratchFolder scratch;
  const fs::path& work = scratch.Path();
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The trace and the expected results stay out of the command's folder. An input file whose
    // name begins with "expected" would therefore not be copied. Inputs must be plain files, as
    // copy_file does not copy folders.
    if (name != "session.trace" && name.rfind("expected", 0) != 0) {
      fs::copy_file(entry.path(), work / name);
    }
  }
  const Replayed replayed = Replay((dir / "session.trace").string(), args, work.string());

  ASSERT_FALSE(replayed.port.empty()) << replayed.emulator.err;
  EXPECT_EQ(replayed.emulator.status, 0) << replayed.emulator.err;
  // The recorded status is a decimal number followed by one newline, such as "0\n".
  EXPECT_EQ(std::to_string(replayed.host.status) + "\n", ReadText(dir / "expected-status"))
      << replayed.host.err;
  // The replay's device path stands for the recorded one.
  std::string out = replayed.host.out;
  // The quotes limit the replacement to JSON strings that are exactly the path: with /dev/pts/1 as
  // the port, "/dev/pts/12" is left alone.
  const std::string quoted_port = "\"" + replayed.port + "\"";
  for (size_t at = out.find(quoted_port); at != std::string::npos; at = out.find(quoted_port)) {
    out.replace(at, quoted_port.size(), "\"<port>\"");
  }
  // Parsing without exceptions gives a discarded value for bad JSON, so the check below can print
  // the raw output. Ordered objects also compare the order of their keys, so a reordered output
  // fails.
  const nlohmann::ordered_json actual = nlohmann::ordered_json::parse(out, nullptr, false);
  const nlohmann::ordered_json expected =
      nlohmann::ordered_json::parse(ReadText(dir / "expected.json"), nullptr, false);
  ASSERT_FALSE(actual.is_discarded()) << out << replayed.host.err;
  ASSERT_FALSE(expected.is_discarded());
  EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Recorded, SessionCorpusTest, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           // Test names may hold only letters, digits and underscores, so
                           // "read-all" becomes "read_all". Two folders that differ only in - and
                           // _ would get the same name, which GoogleTest refuses.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace sessions_test
