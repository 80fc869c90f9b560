// Status, progress and background work. The display hooks belong to the main
// thread: called there, an operation touches its hook at once; called on any
// other thread, it posts a closure that copies the values and reads the hook
// again when it runs, doing nothing if the hook has become null meanwhile.
#include <exception>
#include <utility>

#include "device/device_error.h"
#include "device/pathvane_sivrek.h"
#include "platform/ui_services.h"

namespace {

// Progress updates closer together than this are dropped, except the first
// and the last value of a run.
constexpr int64_t kProgressIntervalMs = 50;

constexpr int32_t kErrorCaughtByRunAsync = -99;

}  // namespace

void TPathvaneSivrek::ShowMemo(const std::string& S) {
  platform::TextView* memo = Memo.load();
  if (S.empty() || memo == nullptr) return;
  platform::UiServices& ui = platform::Ui();
  if (ui.IsMainThread()) {
    memo->AppendLine(S);
    return;
  }
  ui.PostToMain([this, S] {
    if (platform::TextView* m = Memo.load()) m->AppendLine(S);
  });
}

void TPathvaneSivrek::AddStatus(const std::string& S) {
  platform::StringList* status = Status.load();
  if (status == nullptr) return;
  platform::UiServices& ui = platform::Ui();
  if (ui.IsMainThread()) {
    status->Add(S);
    return;
  }
  ui.PostToMain([this, S] {
    if (platform::StringList* s = Status.load()) s->Add(S);
  });
}

void TPathvaneSivrek::StatusBeginUpdate() {
  platform::StringList* status = Status.load();
  if (status == nullptr) return;
  platform::UiServices& ui = platform::Ui();
  if (ui.IsMainThread()) {
    status->BeginUpdate();
    return;
  }
  ui.PostToMain([this] {
    if (platform::StringList* s = Status.load()) s->BeginUpdate();
  });
}

void TPathvaneSivrek::StatusEndUpdate() {
  platform::StringList* status = Status.load();
  if (status == nullptr) return;
  platform::UiServices& ui = platform::Ui();
  if (ui.IsMainThread()) {
    status->EndUpdate();
    return;
  }
  ui.PostToMain([this] {
    if (platform::StringList* s = Status.load()) s->EndUpdate();
  });
}

void TPathvaneSivrek::SetProgress(int64_t Value, int64_t Max) {
  platform::ProgressBar* bar = Bar.load();
  if (bar == nullptr) return;
  const bool intermediate = Value >= 1 && Value < Max;
  if (intermediate && FBarSW.ElapsedMs() < kProgressIntervalMs) return;
  FBarSW.Start();
  const auto maximum = static_cast<double>(Max);
  const auto value = static_cast<double>(Value);
  platform::UiServices& ui = platform::Ui();
  if (ui.IsMainThread()) {
    bar->SetMaximum(maximum);
    bar->SetValue(value);
    return;
  }
  ui.PostToMain([this, maximum, value] {
    if (platform::ProgressBar* b = Bar.load()) {
      b->SetMaximum(maximum);
      b->SetValue(value);
    }
  });
}

void TPathvaneSivrek::RunAsync(std::function<void()> Work, std::function<void()> OnDone) {
  Cancelled = false;
  platform::Ui().RunOnPool([this, Work = std::move(Work), OnDone = std::move(OnDone)] {
    try {
      if (Work) Work();
    } catch (const std::exception& error) {
      Error = kErrorCaughtByRunAsync;
      ErrorString = ErrorTypeName(error) + ": " + error.what();
    } catch (...) {
      Error = kErrorCaughtByRunAsync;
      ErrorString = "Exception: okänt fel";
    }
    if (OnDone) platform::Ui().PostToMain(OnDone);
  });
}

void TPathvaneSivrek::HideVisual() {
  BarT = Bar.load();
  MemoT = Memo.load();
  StatusT = Status.load();
  Bar = nullptr;
  Memo = nullptr;
  Status = nullptr;
}

void TPathvaneSivrek::RestoreVisual() {
  Bar = BarT;
  Memo = MemoT;
  Status = StatusT;
}
