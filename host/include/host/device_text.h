// The device library's failure texts, which are Swedish (the window shows them as they are),
// in English for tripbook-unit, which says everything else in English too.
#pragma once

#include <string>

namespace host {

// `text` with each of the library's phrases in English, wherever it stands: the unit's error
// flags come several in one text, and addresses, counts and names between the phrases are
// kept. A text without any of them comes back as it is.
std::string EnglishDeviceText(const std::string& text);

}  // namespace host
