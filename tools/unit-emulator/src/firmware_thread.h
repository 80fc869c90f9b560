// The thread that plays a unit's firmware (the pseudo-terminal's I/O thread, a replay).
#pragma once

namespace tools::unit_emulator {

// A unit answers from its own processor, however busy the host machine is; an emulator shares
// the machine with the host and everything else on it, so its thread asks to go ahead of that
// work when it wakes (a lower nice value for this thread alone). Without the right to, it stays
// as it was.
void RunAheadOfOtherWork();

}  // namespace tools::unit_emulator
