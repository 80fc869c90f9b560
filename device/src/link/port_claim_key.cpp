// What names a unit across its restart, and the claim file's name for it.
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <system_error>

#include "device/link/port_claim.h"
#include "link/udev_handles.h"

namespace {

// Longer escaped keys are named by their digest, well inside a file name's 255 bytes.
constexpr std::size_t kLongestEscapedKey = 160;
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool KeptAsIs(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

std::string Escaped(const std::string& key) {
  std::string text;
  for (const char c : key) {
    if (KeptAsIs(c)) {
      text += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    text += '%';
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

std::string Digest(const std::string& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr);
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text += kHexDigits[digest[i] >> 4];
    text += kHexDigits[digest[i] & 0x0F];
  }
  return text;
}

// The kernel's pseudo-terminal ends, /dev/pts/N (majors 136 to 143).
bool IsPseudoTerminal(dev_t tty) {
  return major(tty) >= 136 && major(tty) <= 143;
}

}  // namespace

std::optional<std::string> UsbPlaceOfTty(dev_t tty) {
  UdevPtr<udev> context(udev_new());
  if (!context) return std::nullopt;
  UdevPtr<udev_device> device(udev_device_new_from_devnum(context.get(), 'c', tty));
  if (!device) return std::nullopt;
  // The parent is owned by the child device and released with it.
  udev_device* usb =
      udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device");
  const char* place = usb != nullptr ? udev_device_get_sysname(usb) : nullptr;
  if (place == nullptr || *place == '\0') return std::nullopt;
  return std::string(place);
}

std::string PortClaimKey(const std::string& path) {
  struct stat node {};
  if (path.empty() || stat(path.c_str(), &node) != 0) return {};
  if (S_ISCHR(node.st_mode)) {
    if (const std::optional<std::string> place = UsbPlaceOfTty(node.st_rdev)) {
      return "usb-" + *place;
    }
    // A pseudo-terminal named by its own node: its number goes to the next program that asks
    // for a terminal once it closes, and no unit comes back on it, so it names nothing.
    struct stat named {};
    if (IsPseudoTerminal(node.st_rdev) && lstat(path.c_str(), &named) == 0 &&
        !S_ISLNK(named.st_mode)) {
      return {};
    }
  }
  // No USB parent: the name the unit is reached by stays, the tty behind it may change.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return "path-" + (error ? path : absolute.lexically_normal().string());
}

std::string PortClaimFile(const std::string& key) {
  std::string name = Escaped(key);
  if (name.size() > kLongestEscapedKey) name = "sha256-" + Digest(key);
  return std::string(kPortClaimFolder) + "/tripbook-unit." + name + ".lock";
}
