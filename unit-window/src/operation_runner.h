// One device operation at a time: the device object has no locks, so the window runs every
// operation through here, on the worker pool (RunAsync), and keeps the others waiting.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TPathvaneSivrek;

namespace unit_window {

// The memories of a unit opened from files instead of connected: the operations that read
// images (Source 1) take these.
struct UnitImages {
  std::vector<uint8_t> flash;   // indexed by flash address
  std::vector<uint8_t> eeprom;  // empty for a unit without EEPROM access
};

class OperationRunner : public QObject {
  Q_OBJECT
 public:
  explicit OperationRunner(TPathvaneSivrek& unit, QObject* parent = nullptr);
  ~OperationRunner() override;

  // Starts `work` on the pool; `done` runs on the main thread afterwards. False (and nothing
  // started) while another operation runs.
  bool Run(std::function<void()> work, std::function<void()> done);
  bool Busy() const { return busy_; }
  // In an operation's `done`: the connected unit's port went away while it ran (pulled).
  bool UnitLostDuringOperation() const { return lost_; }
  // Asks the running operation to stop (Cancelled); it ends as the library ends it.
  void Cancel();
  // Waits for a running operation to end and runs its `done` (closing the window).
  void Finish();

  // The images of an opened unit; null while the unit (if any) is a connected one.
  const UnitImages* Images() const { return images_ ? &*images_ : nullptr; }
  void SetImages(std::optional<UnitImages> images) { images_ = std::move(images); }

 signals:
  void BusyChanged(bool busy);
  // A connected unit's port went away during an operation; emitted after its `done`.
  void UnitLost();

 private:
  TPathvaneSivrek& unit_;
  bool busy_ = false;
  bool lost_ = false;
  std::optional<UnitImages> images_;
  // Cleared when the runner goes, so that a late `done` does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace unit_window
