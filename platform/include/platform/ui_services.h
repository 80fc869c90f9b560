// What the program's own code needs from a window system: a main thread with
// a queue of closures, a worker pool, pending-event handling, a message box,
// and the three display hooks of the device object. The app implements it
// with Qt, tests and command-line hosts with HeadlessUi.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Multi-line text view: each call appends one line.
class TextView {
 public:
  virtual ~TextView() = default;
  virtual void AppendLine(const std::string& line) = 0;
  // A line that tells why the operation is failing, just before it ends with that failure. A
  // view that reports the failure itself in one line may hold it back and fold it in there.
  virtual void AppendFailureLine(const std::string& line) { AppendLine(line); }
};

// Progress bar with double-precision maximum and value; setting redraws.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetMaximum(double maximum) = 0;
  virtual void SetValue(double value) = 0;
  virtual double Maximum() const = 0;
  virtual double Value() const = 0;
};

// List of strings whose display can be deferred during a batch of additions.
class StringList {
 public:
  virtual ~StringList() = default;
  virtual void Add(const std::string& line) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

class UiServices {
 public:
  virtual ~UiServices() = default;
  // Appends a closure to the main thread's queue and returns at once. Queued
  // closures run one at a time, in posting order, on the main thread.
  virtual void PostToMain(std::function<void()> closure) = 0;
  virtual bool IsMainThread() const = 0;
  // Handles repaints and input that arrived meanwhile, then returns.
  virtual void ProcessPendingEvents() = 0;
  // Runs a job on the process-wide worker pool.
  virtual void RunOnPool(std::function<void()> job) = 0;
  // Modal message box with one OK button; returns when it is closed.
  virtual void ShowMessage(const std::string& text) = 0;
};

// The process-wide services. The host installs its implementation at start
// (before any device object or window exists) and keeps it alive until exit.
UiServices& Ui();
void InstallUi(UiServices* services);

}  // namespace platform
