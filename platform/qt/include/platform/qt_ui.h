// UiServices on Qt: the application object's thread is the main thread,
// closures reach it as queued invocations on the application object, the
// pool is QThreadPool's global instance and the message box a QMessageBox.
#pragma once

#include "platform/ui_services.h"

namespace platform {

class QtUi : public UiServices {
 public:
  // Needs a QApplication; closures posted after it is destroyed are dropped.
  QtUi() = default;

  void PostToMain(std::function<void()> closure) override;
  bool IsMainThread() const override;
  void ProcessPendingEvents() override;
  void RunOnPool(std::function<void()> job) override;
  // Shows the box over the active window; called off the main thread, it is
  // posted there instead (it cannot wait for the user from a worker).
  void ShowMessage(const std::string& text) override;
};

}  // namespace platform
