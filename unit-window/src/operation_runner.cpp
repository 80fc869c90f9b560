#include "operation_runner.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <utility>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"

namespace unit_window {

OperationRunner::OperationRunner(TPathvaneSivrek& unit, QObject* parent)
    : QObject(parent), unit_(unit) {}

OperationRunner::~OperationRunner() {
  *alive_ = false;
}

bool OperationRunner::Run(std::function<void()> work, std::function<void()> done) {
  if (busy_) return false;
  busy_ = true;
  emit BusyChanged(true);
  const bool was_connected = unit_.IsConnected;
  unit_.RunAsync(std::move(work), [this, alive = alive_, was_connected, done = std::move(done)] {
    if (!*alive) return;
    busy_ = false;
    // A vanished unit closes the port under the operation; the device object may still
    // believe it is connected.
    const TNorcom* port = Norcom();
    const bool lost = was_connected && (port == nullptr || !port->PortOpen);
    lost_ = lost;
    if (done) done();
    lost_ = false;
    emit BusyChanged(false);
    if (lost) emit UnitLost();
  });
  return true;
}

void OperationRunner::Cancel() {
  if (busy_) unit_.Cancelled = true;
}

void OperationRunner::Finish() {
  if (!busy_) return;
  unit_.Cancelled = true;
  QThreadPool::globalInstance()->waitForDone();
  // The operation's reports and its `done` are queued on the application object.
  for (int round = 0; busy_ && round < 10; ++round) QCoreApplication::sendPostedEvents();
}

}  // namespace unit_window
