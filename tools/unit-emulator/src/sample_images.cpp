// tripbook-unit-sample-images: writes the flash and EEPROM images of a Sivrek journal unit in
// use (SampleJournalUnit), for tripbook-unit-emulator --flash FILE --eeprom FILE.
#include <cstdio>
#include <string>
#include <vector>

#include "unit_emulator/sample_unit.h"

namespace {

namespace ue = tools::unit_emulator;

bool WriteFile(const std::string& file, const std::vector<uint8_t>& bytes) {
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose runs first so the file is closed even after a short write; its result also counts,
  // because buffered bytes may fail to reach the disk only then.
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char* argv[]) {
  ue::UnitKind kind{};
  // The count is tested first, so argv[1] to argv[4] exist whenever they are read.
  if (argc != 5 || std::string(argv[1]) != "--kind" || !ue::KindFromName(argv[2], kind) ||
      !ue::IsSivrekKind(kind)) {
    std::fputs(
        "usage: tripbook-unit-sample-images --kind KIND FLASH EEPROM\n"
        "kinds: sivrek-32mbit sivrek-64mbit sivrek-pic32\n"
        "Writes the images of a journal unit in use: 40 speed cameras and 3 personal positions,\n"
        "a journal of three trips in May 2026. FLASH ends after its last byte in use.\n",
        stderr);
    return 2;
  }
  const ue::UnitDescription unit = ue::SampleJournalUnit(kind);
  // The flash image is trimmed while the EEPROM is written whole. The first failure ends the
  // program, so a FLASH file already written stays behind when EEPROM cannot be.
  for (const auto& [file, bytes] :
       {std::pair{argv[3], ue::UsedFlash(unit)}, std::pair{argv[4], unit.eeprom}}) {
    if (!WriteFile(file, bytes)) {
      std::fprintf(stderr, "cannot write %s\n", file);
      return 1;
    }
  }
  return 0;
}
