// A recorded session replayed: tripbook-unit-emulator --replay plays the unit, tripbook-unit runs
// the recorded command against it.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

namespace sessions_test {

// The bytes of a file ("" when it cannot be read).
std::string ReadWholeFile(const std::string& file);

// The words of a "# command:" line (plain words and single-quoted ones, as the writer quotes).
std::vector<std::string> SplitCommandLine(const std::string& line);

// The recorded command's arguments without the program, --trace FILE, --port PATH and
// --data-dir DIR.
std::vector<std::string> ReplayArguments(const std::string& trace_text);
// The same for a session of the corpus, with --no-backup: the corpus's writes were recorded
// without a backup before them.
std::vector<std::string> CorpusArguments(const std::string& trace_text);

struct Replayed {
  cli_test::Finished host;      // tripbook-unit
  cli_test::Finished emulator;  // tripbook-unit-emulator --replay
  std::string port;             // the replay's device path
};

// Replays `trace_file` and runs tripbook-unit with `args` plus --port in folder `work`, its
// units' store in `work`/store.
Replayed Replay(const std::string& trace_file, const std::vector<std::string>& args,
                const std::string& work);

}  // namespace sessions_test
