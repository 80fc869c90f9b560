/*
 * Turns fetched bytes into UTF-8 lines and screens or rewrites file names. BodyLines settles the
 * encoding once for the whole body before splitting it, so a single malformed byte makes the
 * entire body be read as Latin-1. Lines come back untrimmed, and no function here keeps state
 * between calls.
 */
#include "server/server_text.h"

#include "device/gps/gps_sentences.h"

namespace server_text {

namespace {

constexpr std::size_t kLongestFileName = 200;

// Whether `bytes` is UTF-8 by its lead and continuation bytes: enough to tell
// it from 8-bit text.
bool IsUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    std::size_t follow = 0;
    if (lead < 0x80) {
      follow = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      follow = 2;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      follow = 3;
    } else {
      // A continuation byte (0x80 to 0xBF), 0xC0, 0xC1 or anything from 0xF5 up cannot start a
      // character.
      return false;
    }
    // Keeps the loop below inside the text: a final 0xE9 would need two more bytes, so the body
    // counts as Latin-1.
    if (follow > 0 && i + follow >= bytes.size()) return false;
    for (std::size_t k = 1; k <= follow; ++k) {
      if ((static_cast<uint8_t>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += follow + 1;
  }
  return true;
}

}  // namespace

std::string Trim(std::string_view text) {
  // Bytes are compared as unsigned; as signed char, those from 0x80 up would be negative and get
  // trimmed.
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<uint8_t>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<uint8_t>(text[end - 1]) <= 32) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string BytesToText(std::string_view bytes) {
  return gps_sentences::Latin1ToUtf8(bytes);
}

std::vector<std::string> BodyLines(const std::vector<uint8_t>& body) {
  const std::string_view raw(reinterpret_cast<const char*>(body.data()), body.size());
  const std::string text = IsUtf8(raw) ? std::string(raw) : BytesToText(raw);
  std::vector<std::string> lines;
  std::string line;
  // The text a, CR LF, LF, b gives "a", "" and "b"; a line end at the very end adds no empty line.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

bool SafeServerFileName(std::string_view name) {
  if (name.empty() || name.size() > kLongestFileName) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte <= 32 || byte == 127) return false;
    if (c == '/' || c == '\\' || c == '%' || c == '?' || c == '#') return false;
  }
  return true;
}

std::string ZipName(const std::string& name) {
  // The last dot counts: "a.b.bin" becomes "a.b.zip".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name + ".zip";
  return name.substr(0, dot) + ".zip";
}

}  // namespace server_text
