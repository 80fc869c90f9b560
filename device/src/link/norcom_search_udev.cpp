// The libudev search: tty devices whose USB device parent carries an accepted id pair.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <vector>

#include "device/link/norcom_search.h"
#include "link/udev_handles.h"

namespace {

// A hexadecimal sysfs id such as "04d8"; 0 when missing or unreadable.
uint16_t HexId(const char* text) {
  // The attribute is absent when udev returns null, and 0 then stands for no usable id.
  if (text == nullptr) return 0;
  const std::string_view view(text);
  uint16_t value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value, 16);
  // A value above FFFF does not fit uint16_t and also ends as 0; "04d8" gives 1240. Text after the
  // leading hex digits is ignored.
  if (error != std::errc() || end == view.data()) return 0;
  return value;
}

// Name order in which digit runs compare as numbers: ttyUSB2 before ttyUSB10.
bool NaturalLess(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool a_digit = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool b_digit = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (a_digit && b_digit) {
      // Both sides are at a digit, so the whole runs are compared at once; leading zeros are
      // dropped first, but one digit is kept so that "00" still reads as 0.
      size_t a_end = i;
      size_t b_end = j;
      while (a_end < a.size() && std::isdigit(static_cast<unsigned char>(a[a_end])) != 0) ++a_end;
      while (b_end < b.size() && std::isdigit(static_cast<unsigned char>(b[b_end])) != 0) ++b_end;
      std::string_view a_run = a.substr(i, a_end - i);
      std::string_view b_run = b.substr(j, b_end - j);
      while (a_run.size() > 1 && a_run.front() == '0') a_run.remove_prefix(1);
      while (b_run.size() > 1 && b_run.front() == '0') b_run.remove_prefix(1);
      // Without leading zeros the longer run is the larger number: "2" against "10" is decided by
      // 1 < 2. Nothing is converted, so a run of any length cannot overflow.
      if (a_run.size() != b_run.size()) return a_run.size() < b_run.size();
      if (a_run != b_run) return a_run < b_run;
      i = a_end;
      j = b_end;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  // At least one name is used up here, so the one with nothing left sorts first: ttyUSB before
  // ttyUSB0.
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  // Names equal but for leading zeros, such as tty01 and tty1, still need a fixed order; otherwise
  // std::sort could leave them either way round.
  return a < b;
}

}  // namespace

// A udev failure gives an empty list, which callers cannot tell from no device being plugged in.
std::vector<UsbSerialDevice> UdevUsbSerialSearch::ListAll() const {
  std::vector<UsbSerialDevice> found;
  UdevPtr<udev> context(udev_new());
  if (!context) return found;
  UdevPtr<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
  if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "tty") < 0 ||
      udev_enumerate_scan_devices(enumeration.get()) < 0) {
    return found;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
    UdevPtr<udev_device> tty(
        udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    // A device can vanish between the scan and this lookup; it is skipped and the search goes on.
    if (!tty) continue;
    const char* node = udev_device_get_devnode(tty.get());
    if (node == nullptr) continue;
    // The parent is owned by the child device and released with it.
    udev_device* usb =
        udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device");
    // Virtual consoles and on-board ports have no USB parent.
    if (usb == nullptr) continue;
    const uint16_t vendor = HexId(udev_device_get_sysattr_value(usb, "idVendor"));
    const uint16_t product = HexId(udev_device_get_sysattr_value(usb, "idProduct"));
    const std::optional<bool> ftdi = AcceptedBridgeIsFtdi(vendor, product);
    // This tests whether there is an answer, not the answer itself: an accepted bridge that is not
    // FTDI holds false and is still listed.
    if (ftdi) found.push_back({node, *ftdi, vendor, product});
  }
  std::sort(found.begin(), found.end(), [](const UsbSerialDevice& a, const UsbSerialDevice& b) {
    return NaturalLess(a.path, b.path);
  });
  return found;
}

// The whole list is needed even for one device, because the lowest name is known only after
// sorting.
std::optional<UsbSerialDevice> UdevUsbSerialSearch::FindFirst() const {
  std::vector<UsbSerialDevice> found = ListAll();
  if (found.empty()) return std::nullopt;
  return found.front();
}
