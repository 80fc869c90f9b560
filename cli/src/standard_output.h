// Standard output checked: output into a full disk or a broken pipe is a failure of the command,
// not a success.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// Every write to standard output goes through these two, which keep the reason of the first
// failure for CloseStandardOutput (stdio keeps only that one happened).
void WriteStandardOutput(std::string_view text);
void FlushStandardOutput();
// Flushes and closes standard output (std::cout with it); empty when everything written
// reached it, else the line that says it could not be written. Once, at the end of the program.
std::string CloseStandardOutput();

}  // namespace cli
