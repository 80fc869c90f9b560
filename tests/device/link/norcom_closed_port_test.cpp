// A port that was never opened: the state of a new object and what each operation gives.
#include <gtest/gtest.h>

#include "device/link/norcom.h"

namespace {

// Buffers have no size before the first open, and the handle is -1 because 0 is a valid
// descriptor.
TEST(NorcomClosedPort, NewObjectIsClosedAndEmpty) {
  TNorcom port;
  EXPECT_FALSE(port.PortOpen);
  EXPECT_FALSE(port.ftdi);
  EXPECT_EQ(port.handle, -1);
  EXPECT_TRUE(port.Portname.empty());
  EXPECT_TRUE(port.DeviceID.empty());
  EXPECT_TRUE(port.RX_Buffer.empty());
  EXPECT_TRUE(port.TX_Buffer.empty());
  EXPECT_TRUE(port.RxCache.empty());
  EXPECT_EQ(port.RxCacheLen, 0);
  EXPECT_EQ(port.RxCachePos, 0);
  EXPECT_EQ(port.RX_Buffer_size, 0u);
  EXPECT_EQ(port.TX_Buffer_size, 0u);
  EXPECT_EQ(port.AttachError, 0);
  EXPECT_EQ(port.CurrentBaudrate, 0u);
}

// Each transfer or setting on a closed port returns false or zero.
TEST(NorcomClosedPort, OperationsGiveNothing) {
  TNorcom port;
  EXPECT_FALSE(port.ClosePort());
  EXPECT_EQ(port.Read(10), 0u);
  EXPECT_EQ(port.ReadAvailable(10, 0), 0u);
  // Even a write of no bytes fails, so false here means a closed port, not an empty request.
  EXPECT_FALSE(port.Write(0));
  EXPECT_FALSE(port.Write(1));
  EXPECT_EQ(port.RxQue(), 0u);
  EXPECT_FALSE(port.SetPortSpeed(9600));
  EXPECT_FALSE(port.Baudrate(9600));
  EXPECT_FALSE(port.FlushWriteBuffer());
  EXPECT_EQ(port.FillCache(0), 0);
  uint8_t byte = 0;
  EXPECT_EQ(port.TakeFromCache(&byte, 1), 0u);
  EXPECT_TRUE(port.DeviceDriverOk());
  // An empty path fails without a code: AttachError stays 0, whereas a path that does not exist
  // gives -2.
  EXPECT_FALSE(port.DirectOpen("", 9600));
  EXPECT_EQ(port.AttachError, 0);
}

// Timeouts can be set before opening. Five different values reveal any that are swapped.
TEST(NorcomClosedPort, SetTimeoutsStoresTheFiveValues) {
  TNorcom port;
  EXPECT_TRUE(port.SetTimeouts(1, 2, 3, 4, 5));
  EXPECT_EQ(port.timeouts.ReadIntervalTimeout, 1u);
  EXPECT_EQ(port.timeouts.ReadTotalTimeoutMultiplier, 2u);
  EXPECT_EQ(port.timeouts.ReadTotalTimeoutConstant, 3u);
  EXPECT_EQ(port.timeouts.WriteTotalTimeoutMultiplier, 4u);
  EXPECT_EQ(port.timeouts.WriteTotalTimeoutConstant, 5u);
}

// Without an open port, the old id and kind are cleared rather than kept from an earlier device.
TEST(NorcomClosedPort, GetDeviceIdClearsIdAndKind) {
  TNorcom port;
  port.DeviceID = "x";
  port.ftdi = true;
  port.GetDeviceID();
  EXPECT_TRUE(port.DeviceID.empty());
  EXPECT_FALSE(port.ftdi);
}

}  // namespace
