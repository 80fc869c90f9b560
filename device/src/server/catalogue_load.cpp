// The Sivrek catalogue "sivrek.txt": fetched once per device object, cleaned of
// comments, searched by key.
#include <utility>

#include "device/pathvane_sivrek.h"
#include "server/server_fetch.h"
#include "server/server_text.h"
#include "service/net_http_client.h"

namespace {

// Fetches the catalogue, strips it down to its entries, checks that the expected keys are there
// and only then marks it as loaded. From then on LoadSivrekTxt returns at once, while after a
// failure the next call tries again.
constexpr const char* kCatalogueName = "sivrek.txt";

bool IsComment(const std::string& trimmed) {
  return trimmed.empty() || trimmed[0] == ';';
}

}  // namespace

bool TPathvaneSivrek::LoadSivrekTxt() {
  if (SivrekTxt_Loaded) return true;
  ErrorString.clear();
  if (Http == nullptr) {
    ErrorString = "sivrek.txt: ingen HTTP-klient tillgänglig.";
    return false;
  }
  std::vector<uint8_t> body;
  std::string reason;
  const server_fetch::CancelScope cancel(*this);
  if (!server_fetch::FetchBody(*Http, WebServer + kCatalogueName, server_fetch::kCatalogueMaxBody,
                               body, reason)) {
    ErrorString = "sivrek.txt gick inte att hämta: " + reason;
    return false;
  }
  sivrektxt = server_text::BodyLines(body);
  if (!CleanStringList(sivrektxt)) {
    sivrektxt.reset();
    ErrorString = "sivrek.txt är tom.";
    return false;
  }
  if (!SivrekTxtComplete()) {
    sivrektxt.reset();
    ErrorString = "sivrek.txt saknar sina poster, servern lämnade annat innehåll.";
    return false;
  }
  SivrekTxt_Loaded = true;
  return true;
}

void TPathvaneSivrek::ForgetSivrekTxt() {
  sivrektxt.reset();
  SivrekTxt_Loaded = false;
}

bool TPathvaneSivrek::SivrekTxtComplete() {
  if (!sivrektxt) return false;
  for (const char* key : {"MIN_VER", "CURRENT_VER", "DB"}) {
    int32_t line = 0;
    std::string found;
    if (!FindInSivrekTxt(key, line, found)) return false;
  }
  return true;
}

bool TPathvaneSivrek::CleanStringList(std::optional<std::vector<std::string>>& sl) {
  std::vector<std::string> cleaned;
  if (sl) {
    for (const std::string& line : *sl) {
      std::string trimmed = server_text::Trim(line);
      if (!IsComment(trimmed)) cleaned.push_back(std::move(trimmed));
    }
  }
  if (cleaned.empty()) {
    sl.reset();
    return false;
  }
  sl = std::move(cleaned);
  return true;
}

bool TPathvaneSivrek::FindInSivrekTxt(const std::string& ToFind, int32_t& line,
                                      std::string& Found) {
  const auto count = sivrektxt ? static_cast<int32_t>(sivrektxt->size()) : 0;
  for (int32_t i = line < 0 ? 0 : line; i < count; ++i) {
    const std::string trimmed = server_text::Trim((*sivrektxt)[static_cast<std::size_t>(i)]);
    if (IsComment(trimmed) || ToFind.empty()) continue;
    // The line must be longer than the key, which keeps the read of the next character in range; a
    // key without a value is not found.
    if (trimmed.size() <= ToFind.size() || trimmed.compare(0, ToFind.size(), ToFind) != 0) {
      continue;
    }
    const char after = trimmed[ToFind.size()];
    // The key must end here, so "DB" does not match "DBX 1".
    if (after != ' ' && after != '\t') continue;
    Found = server_text::Trim(std::string_view(trimmed).substr(ToFind.size()));
    line = i + 1;
    return true;
  }
  Found.clear();
  line = count;
  return false;
}
