#include "server/server_fetch.h"

#include "platform/memory_stream.h"
#include "platform/net/net_error.h"
#include "server/firmware_image.h"
#include "service/net_http_client.h"

namespace server_fetch {

namespace {
constexpr long kHttpOk = 200;
static_assert(kSivrekFirmwareMaxBody > firmware_image::kSivrekLargestFile);
static_assert(kPathvaneFirmwareMaxBody > firmware_image::kPathvaneImageSize);
}  // namespace

bool FetchBody(service::TNetHTTPClient& http, const std::string& url, std::size_t max_body,
               std::vector<uint8_t>& body, std::string& error) {
  body.clear();
  error.clear();
  platform::MemoryStream stream;
  long status = 0;
  try {
    status = http.Get(url, stream, max_body);
  } catch (const platform::NetError& e) {
    error = e.what();
    return false;
  }
  if (status != kHttpOk) {
    error = "HTTP " + std::to_string(status);
    return false;
  }
  // Reached only after a 200 answer, so on failure body stays empty as cleared above.
  body = stream.TakeBytes();
  return true;
}

}  // namespace server_fetch

#include "device/pathvane_sivrek.h"

namespace server_fetch {

CancelScope::CancelScope(TPathvaneSivrek& device) : device_(device) {
  if (device_.Http == nullptr) return;
  device_.Http->SetCancelCheck([this] { return device_.Cancelled.load(); });
}

CancelScope::~CancelScope() {
  if (device_.Http != nullptr) device_.Http->SetCancelCheck(nullptr);
}

AuthScope::AuthScope(TPathvaneSivrek& device) : device_(device), cancel_(device) {
  if (device_.Http == nullptr) return;
  device_.Http->SetOnAuthEvent(
      [this](const platform::HttpClient& sender, platform::AuthTarget target,
             const std::string& realm, const std::string& url, std::string& user_name,
             std::string& password, bool& abort_auth, platform::AuthPersistence& persistence) {
        device_.NetHTTPClient1AuthEvent(&sender, target, realm, url, user_name, password,
                                        abort_auth, persistence);
      });
}

AuthScope::~AuthScope() {
  if (device_.Http != nullptr) device_.Http->SetOnAuthEvent(nullptr);
}

}  // namespace server_fetch
