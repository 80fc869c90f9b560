// Thin pass-throughs from the device object to the serial port.
#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::Flush() {
  return Norcom()->FlushWriteBuffer();
}

bool TPathvaneSivrek::SetTimeouts(uint32_t ReadIntervalTimeout, uint32_t ReadTotalTimeoutMultiplier,
                                  uint32_t ReadTotalTimeoutConstant,
                                  uint32_t WriteTotalTimeoutMultiplier,
                                  uint32_t WriteTotalTimeoutConstant) {
  return Norcom()->SetTimeouts(ReadIntervalTimeout, ReadTotalTimeoutMultiplier,
                               ReadTotalTimeoutConstant, WriteTotalTimeoutMultiplier,
                               WriteTotalTimeoutConstant);
}

int32_t TPathvaneSivrek::CharsInReceiveBuffer() {
  TNorcom& port = *Norcom();
  const uint32_t waiting = port.RxQue();
  if (!port.PortOpen) {
    // The port closed itself: the unit is gone.
    Portname.clear();
    IsConnected = false;
    return 0;
  }
  return static_cast<int32_t>(waiting);
}

void TPathvaneSivrek::ClearReceiveBuffer() {
  Norcom()->ClearBuffers();
}

void TPathvaneSivrek::SetBaud(int32_t Baud) {
  // The result is not reported; a later exchange shows whether the unit hears us.
  Norcom()->Baudrate(static_cast<uint32_t>(Baud));
}
