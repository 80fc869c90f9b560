#include "terminal_hooks.h"

#include <algorithm>
#include <string>
#include <utility>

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
  FlushHeld();
  Print(text);
}

void MemoLines::AppendFailureLine(const std::string& text) {
  lines.push_back(text);
  FlushHeld();
  if (to_stdout_) {
    Print(text);
    return;
  }
  held_ = text;
}

void MemoLines::FlushHeld() {
  if (held_.empty()) return;
  Print(held_);
  held_.clear();
}

std::string MemoLines::FailureLine(const std::string& message) {
  const std::string held = std::move(held_);
  held_.clear();
  if (held.empty() || message.find(held) != std::string::npos) return message;
  // The memo line says more, the library's failure text included: it is the line.
  if (held.find(message) != std::string::npos) return held;
  return message + "; " + held;
}

void MemoLines::Print(const std::string& text) {
  if (to_stdout_) {
    std::fprintf(stdout, "%s\n", text.c_str());
    return;
  }
  if (!to_terminal_) return;
  line_.EndBar();
  std::fprintf(stderr, "%s\n", text.c_str());
}

void StatusLines::Add(const std::string& text) {
  lines.push_back(text);
  if (print_) std::fprintf(to_stderr_ ? stderr : stdout, "%s\n", text.c_str());
}

void TerminalBar::SetValue(double value) {
  value_ = value;
  if (!draw_) return;
  const double fraction = maximum_ > 0 ? std::clamp(value_ / maximum_, 0.0, 1.0) : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '.');
  // Blanks after a note clear what a longer one left on the line.
  std::fprintf(stderr, "\r[%s] %3d%%%s%s\x1b[K", bar.c_str(), static_cast<int>(fraction * 100),
               note_.empty() ? "" : "  ", note_.c_str());
  line_.bar_drawn = true;
  if (fraction >= 1.0) line_.EndBar();
  std::fflush(stderr);
}

}  // namespace cli
