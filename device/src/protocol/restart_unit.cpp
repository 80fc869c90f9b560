// Restarting a unit: the restart command, closing the port, watching the USB
// bus for the unit to leave and come back, and connecting again.
#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"

namespace {

// Sends the restart command that fits the unit, closes the port, then polls for the unit to vanish
// and reappear before connecting again. The polling loop moves from kWaiting through kGone to
// kBack; if it runs out of passes, connecting is still tried.
constexpr int kWatchPasses = 300;
constexpr uint32_t kPassWaitMs = 50;
constexpr uint32_t kSettleMs = 2000;
constexpr uint32_t kPathvaneCommandPauseMs = 500;

enum class BusState { kWaiting, kGone, kBack };

}  // namespace

bool TPathvaneSivrek::RestartUnit() {
  ShowMemo("Begär omstart...");
  if (IsSivrek) {
    AddSivrekCommand('h');
    if (!SendCommand()) return false;
    if (!GetSivrekAckNack(false, false, true, 0)) return false;
  } else if (IsPathvane) {
    AddPathvaneCommand('D');
    if (!SendPathvaneCommand()) ShowMemo("Misslyckat nedkopplingskommando");
    WaitMs(kPathvaneCommandPauseMs);
  }
  const bool pathvane = IsPathvane;

  ShowMemo("Kopplar ned");
  TNorcom& port = *Norcom();
  // The unit stays claimed while it is away, so that no other program takes it on its return.
  if (!port.CloseForRestart()) {
    ShowFailureMemo("Misslyckad stängning av porten");
    return false;
  }
  IsConnected = false;
  ShowMemo("Nedkopplad.");

  BusState state = BusState::kWaiting;
  bool went = false;
  const bool bar = Bar.load() != nullptr;
  for (int pass = 1; pass <= kWatchPasses; ++pass) {
    if (Cancelled) return false;
    if (bar) SetProgress(pass, kWatchPasses);
    bool present = IsAttached(true);
    if (!LastPortname.empty() && LastPortname != port.Portname) present = false;
    if (!present) Portname.clear();
    if (state == BusState::kWaiting && !present) {
      state = BusState::kGone;
      went = true;
      ShowMemo("Frånkopplad");
    } else if (state == BusState::kGone && present) {
      state = BusState::kBack;
      ShowMemo("Inkopplad");
    }
    if (state == BusState::kBack) break;
    WaitMs(kPassWaitMs);
  }

  if (bar) SetProgress(0, kWatchPasses);
  if (went) {
    ShowMemo("Väntar...");
    WaitMs(kSettleMs);
    if (pathvane) WaitMs(kSettleMs);
  }
  Portname.clear();
  ShowMemo("Ansluter...");
  return Connect(true, true, false, true);
}
