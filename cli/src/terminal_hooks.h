// The device object's display hooks for a terminal: memo lines on standard error, status lines
// on standard output (text mode), a progress bar drawn on standard error when it is a terminal.
// They run on the main thread only (the device object posts to it).
#pragma once

#include <cstdio>
#include <string>
#include <utility>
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
  // With `to_terminal` false (standard error is no terminal) the lines are kept, not printed:
  // a script reads one line from a failure, and the JSON output lists them.
  MemoLines(StderrLine& line, bool to_terminal) : line_(line), to_terminal_(to_terminal) {}
  void AppendLine(const std::string& text) override;
  // Held back until the next line or until the command knows how the operation ended: a
  // failure folds it into its one line (FailureLine).
  void AppendFailureLine(const std::string& text) override;
  // Prints the line held back, if any.
  void FlushHeld();
  // The failure's one line: `message`, with the held line folded in when it adds anything.
  std::string FailureLine(const std::string& message);
  // Memo lines that are a command's output go to standard output instead.
  void SendToStdout(bool to_stdout) { to_stdout_ = to_stdout; }
  std::vector<std::string> lines;

 private:
  void Print(const std::string& text);

  StderrLine& line_;
  bool to_terminal_;
  bool to_stdout_ = false;
  std::string held_;
};

class StatusLines : public platform::StringList {
 public:
  explicit StatusLines(bool print) : print_(print) {}
  void Add(const std::string& text) override;
  void BeginUpdate() override {}
  void EndUpdate() override { std::fflush(stdout); }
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
  // Text drawn after the percentage (a time left); empty for none.
  void SetNote(std::string note) { note_ = std::move(note); }

 private:
  StderrLine& line_;
  bool draw_;
  std::string note_;
  double maximum_ = 100;
  double value_ = 0;
};

}  // namespace cli
