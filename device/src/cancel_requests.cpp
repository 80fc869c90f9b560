// Stopping an operation: Cancelled, and the steps during which a stop must wait.
#include "device/pathvane_sivrek.h"

void TPathvaneSivrek::RequestCancel() {
  const std::lock_guard<std::mutex> lock(FCancelLock);
  if (FHeldSteps.load() > 0) {
    FCancelPending = true;
  } else {
    Cancelled = true;
  }
}

TPathvaneSivrek::UnstoppableStep::UnstoppableStep(TPathvaneSivrek& device) : device_(device) {
  bool first = false;
  {
    const std::lock_guard<std::mutex> lock(device_.FCancelLock);
    first = device_.FHeldSteps.fetch_add(1) == 0;
    if (first) device_.FCancelPending = device_.Cancelled.exchange(false);
  }
  if (first && device_.OnCancelHeld) device_.OnCancelHeld(true);
}

TPathvaneSivrek::UnstoppableStep::~UnstoppableStep() {
  bool last = false;
  {
    const std::lock_guard<std::mutex> lock(device_.FCancelLock);
    last = device_.FHeldSteps.fetch_sub(1) == 1;
    if (last) {
      // The stop the step did not act on now takes effect, and the caller sees it.
      if (device_.FCancelPending) device_.Cancelled = true;
      device_.FCancelPending = false;
    }
  }
  if (last && device_.OnCancelHeld) device_.OnCancelHeld(false);
}
