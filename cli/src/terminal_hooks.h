// The device object's display hooks for a terminal: memo lines on standard error, status lines
// on standard output (text mode), a progress bar drawn on standard error when it is a terminal.
// They run on the main thread only (the device object posts to it).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui_services.h"

namespace cli {

// What is drawn on standard error: the progress bar's line must be ended before other text.
class StderrLine {
 public:
  // Ends a half-drawn progress line.
  void EndBar();
  bool bar_drawn = false;
};

class MemoLines : public platform::TextView {
 public:
  explicit MemoLines(StderrLine& line) : line_(line) {}
  void AppendLine(const std::string& text) override;
  // Memo lines that are a command's output go to standard output instead.
  void SendToStdout(bool to_stdout) { to_stdout_ = to_stdout; }
  std::vector<std::string> lines;

 private:
  StderrLine& line_;
  bool to_stdout_ = false;
};

class StatusLines : public platform::StringList {
 public:
  explicit StatusLines(bool print) : print_(print) {}
  void Add(const std::string& text) override;
  void BeginUpdate() override {}
  void EndUpdate() override;
  // Status lines next to output that must stay clean (CSV, GPX) go to standard error.
  void SendToStderr(bool to_stderr) { to_stderr_ = to_stderr; }
  std::vector<std::string> lines;

 private:
  bool print_;
  bool to_stderr_ = false;
};

class TerminalBar : public platform::ProgressBar {
 public:
  TerminalBar(StderrLine& line, bool draw) : line_(line), draw_(draw) {}
  void SetMaximum(double maximum) override { maximum_ = maximum; }
  void SetValue(double value) override;
  double Maximum() const override { return maximum_; }
  double Value() const override { return value_; }

 private:
  StderrLine& line_;
  bool draw_;
  double maximum_ = 100;
  double value_ = 0;
};

}  // namespace cli
