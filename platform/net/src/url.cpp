/*
 * Splits URLs with curl's own parser, so a host or scheme read here agrees with what curl will
 * connect to, and converts text to and from percent encoding.
 */
#include "platform/net/url.h"

#include <curl/curl.h>

#include <memory>

namespace platform {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};

// A parse failure and an absent part both give an empty string. curl allocates the value, which
// therefore must be released with curl_free.
std::string UrlPart(std::string_view url, CURLUPart part) {
  std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle) return {};
  const std::string text(url);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return {};
  char* value = nullptr;
  if (curl_url_get(handle.get(), part, &value, 0) != CURLUE_OK) return {};
  std::unique_ptr<char, CurlFree> owned(value);
  return owned ? std::string(owned.get()) : std::string();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string UrlHost(std::string_view url) {
  std::string host = UrlPart(url, CURLUPART_HOST);
  // curl returns an IPv6 host as [::1]; certificate checks need the bare ::1.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return host;
}

std::string UrlScheme(std::string_view url) {
  return UrlPart(url, CURLUPART_SCHEME);
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // char may be signed, and a negative value would give a wrong table index. The byte 0xE5
    // becomes %E5, from indexes 14 and 5.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

// On false, out holds what was decoded before the malformed sequence. A plus sign stays a plus
// sign.
bool PercentDecode(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist: "%4" fails because 2 >= 2, while "%41" passes and gives 4 * 16 + 1 =
    // 65, the letter A.
    if (i + 2 >= text.size()) return false;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<char>(high * 16 + low));
    // Skips the two digits; the loop's own increment passes the percent sign.
    i += 2;
  }
  return true;
}

}  // namespace platform
