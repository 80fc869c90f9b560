// Ctrl-C and SIGTERM: the first asks the running operation to stop, a second ends the program
// at once; but while the device library is in a step that must not be stopped (a firmware
// installation between writing its image and writing the flash back), every interrupt waits
// until the step is over.
#pragma once

namespace cli {

// Installs the handlers for SIGINT and SIGTERM.
void CatchInterrupts();
// An interrupt has come.
bool Interrupted();
// Whether interrupts wait (the device object's OnCancelHeld); any thread.
void HoldInterrupts(bool held);
bool InterruptsHeld();

}  // namespace cli
