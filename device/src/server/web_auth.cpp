// Credentials for the protected areas of the maker's web server. They are
// answered only for addresses inside those areas below the configured https
// base address, so a request that ends up at another host, port or scheme
// (a redirect, a proxy, a mistyped catalogue entry) never receives them.
#include <string_view>

#include "device/pathvane_sivrek.h"
#include "device/server/device_secret.h"
#include "platform/net/url.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Whether `url` lies in `folder` below the https base address `base`.
bool InArea(const std::string& base, const std::string& url, std::string_view folder) {
  if (platform::UrlScheme(base) != "https" || platform::UrlScheme(url) != "https") return false;
  if (base.empty() || base.back() != '/') return false;
  if (platform::UrlHost(url).empty() || platform::UrlHost(url) != platform::UrlHost(base)) {
    return false;
  }
  const std::string area = base + std::string(folder);
  if (!StartsWith(url, area)) return false;
  // Nothing may step out of the area again.
  const std::string_view below = std::string_view(url).substr(area.size());
  return below.find("..") == std::string_view::npos && below.find('%') == std::string_view::npos &&
         below.find('\\') == std::string_view::npos;
}

}  // namespace

void TPathvaneSivrek::NetHTTPClient1AuthEvent(const platform::HttpClient* /*Sender*/,
                                              platform::AuthTarget AnAuthTarget,
                                              const std::string& /*ARealm*/,
                                              const std::string& AURL, std::string& AUserName,
                                              std::string& APassword, bool& AbortAuth,
                                              platform::AuthPersistence& /*Persistence*/) {
  AbortAuth = false;
  if (AnAuthTarget != platform::AuthTarget::Server) return;
  if (InArea(WebServer, AURL, "sivrek/")) {
    AUserName = DeviceSecret(sidSivrekUser);
    APassword = DeviceSecret(sidSivrekPassword);
  } else if (InArea(WebServer, AURL, "quillon/")) {
    AUserName = DeviceSecret(sidQuillonUser);
    APassword = DeviceSecret(sidQuillonPassword);
  }
}
