// Where the serial port finds the unit's USB serial bridge. By default libudev is asked; a host
// (or a test) may install a search that hands over a known device path instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A USB serial bridge that the serial port may open.
struct UsbSerialDevice {
  std::string path;        // device node of the tty, e.g. "/dev/ttyUSB0"
  bool ftdi = false;       // the FTDI bridge of the older Pathvane units
  uint16_t vendor_id = 0;  // of the USB device; 0 when the host named the path itself
  uint16_t product_id = 0;
};

// The accepted bridges: 0x04D8/0xFF16, and the FTDI bridge 0x0403/0x6001.
// Returns whether the pair is the FTDI bridge, or nothing when the pair is not accepted.
std::optional<bool> AcceptedBridgeIsFtdi(uint16_t vendor_id, uint16_t product_id);

class UsbSerialSearch {
 public:
  virtual ~UsbSerialSearch() = default;
  // The first accepted device, in an order that does not change between calls while the
  // same devices are present; nothing when none is present.
  virtual std::optional<UsbSerialDevice> FindFirst() const = 0;
};

// libudev: tty devices whose USB device parent carries an accepted vendor/product pair,
// ordered by device node name (digit runs compared as numbers: ttyUSB2 before ttyUSB10).
class UdevUsbSerialSearch : public UsbSerialSearch {
 public:
  std::optional<UsbSerialDevice> FindFirst() const override;
  // Every accepted bridge on the bus, in that order (for listings).
  std::vector<UsbSerialDevice> ListAll() const;
};

// A device path given by the host: found while the path exists, with the given kind.
class FixedUsbSerialSearch : public UsbSerialSearch {
 public:
  explicit FixedUsbSerialSearch(std::string path, bool ftdi = false)
      : device_{std::move(path), ftdi} {}
  std::optional<UsbSerialDevice> FindFirst() const override;
  const std::string& Path() const { return device_.path; }

 private:
  UsbSerialDevice device_;
};

// The search used by TNorcom::SearchUSBSerialDevice.
const UsbSerialSearch& CurrentUsbSerialSearch();
// Installs `search` (nullptr restores the libudev search). Not thread-safe: install before
// starting the work that uses the port. The caller keeps `search` alive while installed.
void SetUsbSerialSearch(const UsbSerialSearch* search);
