// Whether the data areas installed in a connected Sivrek unit are those that a "DB" line of the
// catalogue made for the unit requires.
#include <array>
#include <string_view>

#include "device/pathvane_sivrek.h"
#include "server/database_line.h"
#include "server/server_text.h"

namespace {

// The seven hexadecimal bytes and the blank in front of the database name.
constexpr std::size_t kHeaderLength = 15;
constexpr auto kJournal = static_cast<uint8_t>(FlashAreaType::Log);

}  // namespace

bool TPathvaneSivrek::VerifyInstalledMemoryAreas(bool Relaxed) {
  if (!IsConnected) return false;
  if (IsPathvane) return true;
  if (!LoadSivrekTxt()) return false;

  bool index_loaded = false;
  int32_t line = 0;
  std::string value;
  while (FindInSivrekTxt("DB", line, value)) {
    int32_t at = 0;
    uint8_t b[7];
    for (uint8_t& byte : b) byte = SivrekTxtByte(at, value);
    if (!database_line::FormatUnderstood(b[0], b[1])) continue;
    if (!database_line::MadeFor(Sivrek_Type, b[2], b[3], b[4], b[5], b[6])) continue;
    // The unit's index is read once, at the first line made for it.
    if (!index_loaded) {
      if (!LoadSivrekFlashMap(0, {})) return false;
      index_loaded = true;
    }

    const std::string_view after_header = value.size() > kHeaderLength
                                              ? std::string_view(value).substr(kHeaderLength)
                                              : std::string_view();
    std::string name;
    std::string areas;
    std::string rest;
    database_line::SplitName(server_text::Trim(after_header), name, areas);
    const std::array<uint8_t, 256> required = database_line::ReadAreas(areas, rest);
    std::array<uint8_t, 256> installed{};
    bool only_required = true;
    for (const FlashMapEntry& entry : SivrekFlashMap) {
      if (!entry.MapData.InUse) continue;
      installed[entry.AreaType] = 1;
      // The journal is the unit's own, kept by every installation, not an area of a database.
      if (required[entry.AreaType] == 0 && entry.AreaType != kJournal) only_required = false;
    }
    bool all_present = true;
    for (std::size_t type = 0; type < required.size(); ++type) {
      if (required[type] != 0 && installed[type] == 0) all_present = false;
    }
    if ((Relaxed || only_required) && all_present) return true;
  }
  return false;
}
