// Fields of catalogue lines: hexadecimal byte pairs of "sivrek.txt" and the
// comma-separated lines of "quillon/fw.txt".
#include <charconv>
#include <limits>
#include <string_view>

#include "device/base/convert_error.h"
#include "device/pathvane_sivrek.h"
#include "server/server_text.h"

namespace {

// Turns catalogue text into numbers. SivrekTxtByte reads one hexadecimal pair, moves the caller's
// index past it and throws on bad text, so that repeated calls walk along a line. DecodeLine
// instead returns false for a line it cannot use; it takes four integers through ParseInteger and
// leaves the rest as the file name.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A whole integer text: decimal digits, or hexadecimal digits after "$" or
// "0x"/"0X"; it must fit 64 bits.
bool ParseInteger(std::string_view text, uint64_t& value) {
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    text.remove_prefix(1);
    base = 16;
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Trailing characters, a sign or a value over 64 bits make the text invalid. A bare "0x" stays
  // decimal and fails at its "x".
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

uint8_t TPathvaneSivrek::SivrekTxtByte(int32_t& index, const std::string& Text) {
  if (index < 0 || static_cast<std::size_t>(index) + 2 > Text.size()) {
    throw ConvertError("'" + Text.substr(0, 40) + "' has no hexadecimal pair at position " +
                       std::to_string(index));
  }
  const auto at = static_cast<std::size_t>(index);
  const int high = HexValue(Text[at]);
  const int low = HexValue(Text[at + 1]);
  if (high < 0 || low < 0) {
    throw ConvertError("'" + Text.substr(at, 2) + "' is not a valid hexadecimal value");
  }
  // Reached only for a valid pair; after a throw, index still points at the bad one. "1F" gives 1
  // * 16 + 15 = 31.
  index += 2;
  return static_cast<uint8_t>(high * 16 + low);
}

bool TPathvaneSivrek::DecodeLine(const std::string& S, uint8_t& VerHi, uint8_t& VerLo,
                                 uint8_t& HWID, uint64_t& Serial, std::string& Filename) {
  const std::string line = server_text::Trim(S);
  if (line.empty() || line[0] == ';') return false;
  uint64_t numbers[4] = {};
  std::string_view rest(line);
  for (uint64_t& number : numbers) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) return false;
    if (!ParseInteger(server_text::Trim(rest.substr(0, comma)), number)) return false;
    rest.remove_prefix(comma + 1);
  }
  // Outputs are written only once all four numbers are read. The first three keep their low 8
  // bits, so 258 is stored as 2.
  VerHi = static_cast<uint8_t>(numbers[0] & 0xFF);
  VerLo = static_cast<uint8_t>(numbers[1] & 0xFF);
  HWID = static_cast<uint8_t>(numbers[2] & 0xFF);
  Serial = numbers[3];
  // The name may itself contain commas.
  Filename = std::string(rest);
  return true;
}
