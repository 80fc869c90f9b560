// Text and file-name helpers of the web-server operations: trimming as the
// catalogues expect it, splitting a fetched body into lines, and the checks
// that keep names taken from catalogues inside the server folder they belong to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server_text {

// Without the characters of code 32 or less at both ends.
std::string Trim(std::string_view text);

// The body as text lines: CR LF, a lone CR and a lone LF each end a line.
// A body that is not UTF-8 is read as 8-bit Latin-1 text.
std::vector<std::string> BodyLines(const std::vector<uint8_t>& body);

// 8-bit characters as UTF-8 (one character per byte).
std::string BytesToText(std::string_view bytes);

// A plain file name that may follow a server folder: not empty, at most 200
// characters, no "/", "\", "..", "%", "?", "#", blanks or control characters.
bool SafeServerFileName(std::string_view name);

// "DB.bin" -> "DB.zip", "DB" -> "DB.zip".
std::string ZipName(const std::string& name);

}  // namespace server_text
