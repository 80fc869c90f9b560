// One GET from the maker's web server into memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace service {
class TNetHTTPClient;
}

namespace server_fetch {

// The body of a 200 answer to a GET of `url`. False, with a readable reason in
// `error`, when the request fails, the certificate is refused or the server
// answers with any other status (an error page is never taken for content).
bool FetchBody(service::TNetHTTPClient& http, const std::string& url, std::vector<uint8_t>& body,
               std::string& error);

}  // namespace server_fetch

class TPathvaneSivrek;

namespace server_fetch {

// Makes the device object's authentication handler the HTTP client's for the
// life of one download operation, and removes it afterwards, so the borrowed
// client never calls into an operation that has ended.
class AuthScope {
 public:
  explicit AuthScope(TPathvaneSivrek& device);
  ~AuthScope();
  AuthScope(const AuthScope&) = delete;
  AuthScope& operator=(const AuthScope&) = delete;

 private:
  TPathvaneSivrek& device_;
};

}  // namespace server_fetch
