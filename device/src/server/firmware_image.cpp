#include "server/firmware_image.h"

#include "server/server_text.h"

namespace firmware_image {

namespace {

constexpr std::size_t kPathvaneSumOffset = 24272;
constexpr std::size_t kPathvaneHardwareOffset = 9;

// Fills from the right and pads with zeros: 0x1A2 in four digits gives 01A2. Higher digits that do
// not fit are dropped.
std::string HexDigits(uint64_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
    value >>= 4;
  }
  return text;
}

}  // namespace

std::size_t SivrekProgramLength(uint8_t hw_ver) {
  return hw_ver == 0 ? kSivrekSmallProgram : kSivrekLargeProgram;
}

bool SivrekFileLengthOk(uint8_t hw_ver, std::size_t length) {
  if (hw_ver == 0) return length == kSivrekSmallProgram + kSivrekTrailer;
  if (hw_ver == 3) return length == kSivrekLargestFile;
  return length > kSivrekTrailer && length <= kSivrekLargestFile;
}

bool SivrekXorOk(std::span<const uint8_t> program) {
  if (program.empty()) return false;
  uint8_t value = 0;
  // The last byte is left out as it holds the result: 12 0A 18 passes, since 0x12 ^ 0x0A = 0x18.
  for (std::size_t i = 0; i + 1 < program.size(); ++i) value ^= program[i];
  return value == program.back();
}

std::string SivrekFileProblem(uint8_t hw_ver, std::span<const uint8_t> file,
                              const std::string& name) {
  const std::size_t program = SivrekProgramLength(hw_ver);
  // Other hardware takes files of varying length, but the installation programs the whole
  // program: a shorter file cannot be installed.
  if (!SivrekFileLengthOk(hw_ver, file.size()) || file.size() < program) {
    const std::string takes =
        hw_ver == 0   ? std::to_string(kSivrekSmallProgram + kSivrekTrailer)
        : hw_ver == 3 ? std::to_string(kSivrekLargestFile)
                      : std::to_string(program) + " till " + std::to_string(kSivrekLargestFile);
    return "Programvaran " + name + " passar inte enheten: filen är " +
           std::to_string(file.size()) + " byte, enheten tar " + takes + " byte.";
  }
  if (!SivrekXorOk(file.first(program))) return SivrekSumProblem(name);
  return {};
}

std::string SivrekSumProblem(const std::string& name) {
  return "Programvaran " + name + " är skadad: kontrollsumman stämmer inte.";
}

std::string SivrekDescription(std::span<const uint8_t> file) {
  if (file.size() < kSivrekTrailer) return {};
  std::string bytes;
  for (std::size_t i = file.size() - kSivrekTrailer; i < file.size() && file[i] != 0; ++i) {
    bytes.push_back(static_cast<char>(file[i]));
  }
  return server_text::BytesToText(bytes);
}

bool PathvaneImageOk(std::span<const uint8_t> image, uint8_t hardware_id) {
  // Bytes after the image are not part of it; a shorter file has no sum to check.
  if (image.size() < kPathvaneImageSize) return false;
  if (image[kPathvaneHardwareOffset] != hardware_id) return false;
  // Wraps at 65536, as the stored sum has only 16 bits.
  uint16_t sum = 0;
  for (std::size_t i = 0; i < kPathvaneSumOffset; ++i) sum = static_cast<uint16_t>(sum + image[i]);
  const auto stored =
      static_cast<uint16_t>(image[kPathvaneSumOffset] | (image[kPathvaneSumOffset + 1] << 8));
  return sum == stored;
}

std::string SivrekHardwareText(const SIVREK_TYPE& type) {
  // Changed in a copy, so the unit's own type data stays as read; 0x10 becomes 0x11.
  uint8_t config_lo = type.config_lo.Data;
  if (type.HW_Ver == 0) config_lo = static_cast<uint8_t>(config_lo | 0x01);
  return HexDigits(type.config_hi.Data, 2) + HexDigits(config_lo, 2) +
         HexDigits(type.software_config.Data, 2);
}

std::string UnitIdText(uint64_t serial) {
  return HexDigits(serial, 16);
}

}  // namespace firmware_image
