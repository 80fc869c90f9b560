// UiServices without a window system: the thread that creates it is the main
// thread, posted closures wait in a queue until that thread pumps them, and
// message boxes are recorded instead of shown. Used by tests and by
// command-line hosts.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui_services.h"
#include "platform/worker_pool.h"

namespace platform {

class HeadlessUi : public UiServices {
 public:
  explicit HeadlessUi(std::size_t pool_threads = 4);
  ~HeadlessUi() override;

  void PostToMain(std::function<void()> closure) override;
  bool IsMainThread() const override;
  void ProcessPendingEvents() override;
  void RunOnPool(std::function<void()> job) override;
  void ShowMessage(const std::string& text) override;

  // Runs the closures queued so far (and those they post); returns how many ran.
  std::size_t PumpMain();
  // Pumps until `done` is true or `timeout_ms` passed; returns `done`.
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms);
  void WaitPoolIdle() { pool_.WaitIdle(); }

  std::vector<std::string> Messages() const;

 private:
  std::thread::id main_thread_;
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::string> messages_;
  WorkerPool pool_;
};

// Display hooks that remember what they were given.
class RecordingTextView : public TextView {
 public:
  void AppendLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class RecordingProgressBar : public ProgressBar {
 public:
  void SetMaximum(double maximum) override { maximum_ = maximum; }
  void SetValue(double value) override {
    value_ = value;
    values.push_back(value);
  }
  double Maximum() const override { return maximum_; }
  double Value() const override { return value_; }
  std::vector<double> values;  // every value set, in order

 private:
  double maximum_ = 100;
  double value_ = 0;
};

class RecordingStringList : public StringList {
 public:
  void Add(const std::string& line) override { lines.push_back(line); }
  void BeginUpdate() override { ++update_depth; ++begin_calls; }
  void EndUpdate() override { --update_depth; ++end_calls; }
  std::vector<std::string> lines;
  int update_depth = 0;
  int begin_calls = 0;
  int end_calls = 0;
};

}  // namespace platform
