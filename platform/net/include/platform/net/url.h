// The few URL helpers the network components need.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Host part of an absolute URL ("" when the URL cannot be parsed). IPv6
// addresses come without brackets.
std::string UrlHost(std::string_view url);
// Scheme in lower case ("" when the URL cannot be parsed).
std::string UrlScheme(std::string_view url);

// Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - . _ ~
// (upper-case hexadecimal), so the result is one path segment.
std::string PercentEncode(std::string_view text);
// Decodes %XX sequences; false for a malformed sequence.
bool PercentDecode(std::string_view text, std::string& out);

}  // namespace platform
