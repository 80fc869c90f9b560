// Status, progress and background work. The display hooks belong to the main
// thread: called there, an operation touches its hook at once; called on any
// other thread, it posts a closure that copies the values and reads the hook
// again when it runs, doing nothing if the hook has become null meanwhile.
#include <atomic>
#include <exception>
#include <utility>

#include "device/base/device_error.h"
#include "device/pathvane_sivrek.h"
#include "platform/ui_services.h"

namespace {

// Progress updates closer together than this are dropped, except the first
// and the last value of a run.
constexpr int64_t kProgressIntervalMs = 50;

constexpr int32_t kErrorCaughtByRunAsync = -99;

// Applies `touch` to the hook at once on the main thread; elsewhere posts it, and the posted
// closure reads the hook again, so that a hook switched off meanwhile is left alone. The hook
// is a member of the device object, which outlives what it posts.
template <typename Hook, typename Touch>
void OnMainThread(const std::atomic<Hook*>& hook, Touch touch) {
  if (hook.load() == nullptr) return;
  platform::UiServices& ui = platform::Ui();
  if (ui.IsMainThread()) {
    if (Hook* now = hook.load()) touch(*now);
    return;
  }
  ui.PostToMain([&hook, touch = std::move(touch)] {
    if (Hook* later = hook.load()) touch(*later);
  });
}

}  // namespace

void TPathvaneSivrek::ShowMemo(const std::string& S) {
  if (S.empty()) return;
  OnMainThread(Memo, [S](platform::TextView& memo) { memo.AppendLine(S); });
}

void TPathvaneSivrek::ShowFailureMemo(const std::string& S) {
  if (S.empty()) return;
  OnMainThread(Memo, [S](platform::TextView& memo) { memo.AppendFailureLine(S); });
}

void TPathvaneSivrek::AddStatus(const std::string& S) {
  OnMainThread(Status, [S](platform::StringList& status) { status.Add(S); });
}

void TPathvaneSivrek::StatusBeginUpdate() {
  OnMainThread(Status, [](platform::StringList& status) { status.BeginUpdate(); });
}

void TPathvaneSivrek::StatusEndUpdate() {
  OnMainThread(Status, [](platform::StringList& status) { status.EndUpdate(); });
}

void TPathvaneSivrek::SetProgress(int64_t Value, int64_t Max) {
  if (Bar.load() == nullptr) return;
  const bool intermediate = Value >= 1 && Value < Max;
  if (intermediate && FBarSW.ElapsedMs() < kProgressIntervalMs) return;
  FBarSW.Start();
  const auto maximum = static_cast<double>(Max);
  const auto value = static_cast<double>(Value);
  OnMainThread(Bar, [maximum, value](platform::ProgressBar& bar) {
    bar.SetMaximum(maximum);
    bar.SetValue(value);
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
