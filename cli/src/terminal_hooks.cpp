#include "terminal_hooks.h"

#include <algorithm>
#include <string>

#include "standard_output.h"

namespace cli {

namespace {
constexpr int kBarWidth = 40;
}

void StderrLine::EndBar() {
  if (!bar_drawn) return;
  std::fputc('\n', stderr);
  bar_drawn = false;
}

void MemoLines::AppendLine(const std::string& text) {
  lines.push_back(text);
  if (to_stdout_) {
    WriteStandardOutput(text + "\n");
    return;
  }
  line_.EndBar();
  std::fprintf(stderr, "%s\n", text.c_str());
}

void StatusLines::Add(const std::string& text) {
  lines.push_back(text);
  if (!print_) return;
  if (to_stderr_) {
    std::fprintf(stderr, "%s\n", text.c_str());
  } else {
    WriteStandardOutput(text + "\n");
  }
}

void StatusLines::EndUpdate() {
  FlushStandardOutput();
}

void TerminalBar::SetValue(double value) {
  value_ = value;
  if (!draw_) return;
  const double fraction = maximum_ > 0 ? std::clamp(value_ / maximum_, 0.0, 1.0) : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '.');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100));
  line_.bar_drawn = true;
  if (fraction >= 1.0) line_.EndBar();
  std::fflush(stderr);
}

}  // namespace cli
