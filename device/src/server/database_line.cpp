// Fields of the "DB" lines of the Sivrek catalogue.
#include "server/database_line.h"

#include <string_view>

#include "device/pathvane_sivrek.h"
#include "server/server_text.h"

namespace database_line {

namespace {

// Cuts the text of a "DB" line into its parts and decides whether the line applies to a unit.
// SplitName ends the name at the first blank, and ReadAreas takes text that starts with the area
// pairs and hands back what follows them.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

// 5.9 passes, 6.3 does not.
bool FormatUnderstood(uint8_t major, uint8_t minor) {
  return major < 6 || (major == 6 && minor <= 2);
}

bool MadeFor(const SIVREK_TYPE& unit, uint8_t config_hi, uint8_t config_lo, uint8_t software_config,
             uint8_t ver_hi, uint8_t ver_lo) {
  return config_hi == unit.config_hi.Data && config_lo == unit.config_lo.Data &&
         software_config == unit.software_config.Data && ver_hi == unit.Ver_Hi &&
         ver_lo == unit.Ver_Lo;
}

void SplitName(const std::string& text, std::string& name, std::string& after) {
  std::size_t blank = 0;
  while (blank < text.size() && !IsBlank(text[blank])) ++blank;
  name = text.substr(0, blank);
  after = blank < text.size() ? text.substr(blank + 1) : std::string();
}

std::array<uint8_t, 256> ReadAreas(const std::string& text, std::string& rest) {
  std::array<uint8_t, 256> areas{};
  int32_t at = 0;
  while (static_cast<std::size_t>(at) < text.size() &&
         !IsBlank(text[static_cast<std::size_t>(at)])) {
    // SivrekTxtByte moves at on by two. "0102 7" sets entries 1 and 2 and leaves "7"; in "012 7"
    // the pair "2 " throws.
    areas[TPathvaneSivrek::SivrekTxtByte(at, text)] = 1;
  }
  rest = server_text::Trim(std::string_view(text).substr(static_cast<std::size_t>(at)));
  return areas;
}

}  // namespace database_line
