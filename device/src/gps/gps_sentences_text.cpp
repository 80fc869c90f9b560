/*
 * Frames sentences with an XOR checksum, verifies it on arrival, and converts fields, rates and
 * text. Framed and ChecksumMatches both call Checksum, so building and checking cover the same
 * characters. Malformed input yields false or nullopt.
 */
#include <charconv>

#include "device/gps/gps_sentences.h"

namespace gps_sentences {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::optional<int> HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return std::nullopt;
}

}  // namespace

uint8_t Checksum(std::string_view sentence) {
  uint8_t sum = 0;
  // Index 0 and everything from '*' on stay out of the sum, so it is the same with or without the
  // trailer.
  for (size_t i = 1; i < sentence.size() && sentence[i] != '*'; ++i) {
    sum ^= static_cast<uint8_t>(sentence[i]);
  }
  return sum;
}

std::string Framed(std::string_view sentence) {
  const uint8_t sum = Checksum(sentence);
  std::string out(sentence);
  // The input must not contain '*' yet, or the sum would stop there and a second trailer would
  // follow.
  out += '*';
  out += kHexDigits[sum >> 4];
  out += kHexDigits[sum & 0x0F];
  out += "\r\n";
  return out;
}

bool ChecksumMatches(std::string_view sentence) {
  const size_t star = sentence.find('*');
  if (star == std::string_view::npos || sentence.size() - star - 1 < 2) return false;
  const std::optional<int> high = HexDigit(sentence[star + 1]);
  const std::optional<int> low = HexDigit(sentence[star + 2]);
  if (!high || !low) return false;
  // Anything after the two digits, such as the line end, is ignored.
  return Checksum(sentence) == *high * 16 + *low;
}

int32_t RoundedUpdateRate(int32_t measured_ms) {
  if (measured_ms <= 50) return measured_ms;
  // 149 gives 100, 150 gives 200.
  if (measured_ms < 150) return 100;
  if (measured_ms < 350) return 200;
  if (measured_ms < 750) return 500;
  if (measured_ms < 1500) return 1000;
  return 2000;
}

std::optional<uint32_t> DecimalField(std::string_view field) {
  if (field.empty()) return std::nullopt;
  for (char ch : field) {
    if (ch < '0' || ch > '9') return std::nullopt;
  }
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // 4294967296 passes the digit check but overflows, giving nullopt.
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    if (byte < 0x80) {
      out += ch;
    } else {
      // 0xE5 becomes 0xC3 0xA5.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

}  // namespace gps_sentences
