// One GET from the maker's web server into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/server/database_list.h"

namespace service {
class TNetHTTPClient;
}

namespace server_fetch {

// The longest body each kind of server file may have, so that nothing answering
// in the server's place can make the program allocate without bound.
// Catalogues ("sivrek.txt", "quillon/fw.txt") are lines of text.
inline constexpr std::size_t kCatalogueMaxBody = std::size_t{1} << 20;
// Above the largest Sivrek file (246912 bytes), so that a slightly longer file
// still reaches the length rule instead of failing as a fetch.
inline constexpr std::size_t kSivrekFirmwareMaxBody = std::size_t{256} << 10;
// Above the Pathvane image (24274 bytes) with room for a longer file.
inline constexpr std::size_t kPathvaneFirmwareMaxBody = std::size_t{64} << 10;
// The largest image (the largest flash) and the archive's headers, names and
// directory around it.
inline constexpr std::size_t kArchiveMaxBody = kDatabaseBufferSize + (std::size_t{1} << 20);

// The body of a 200 answer to a GET of `url`. False, with a readable reason in
// `error`, when the request fails, the certificate is refused, the body is
// longer than `max_body` bytes, or the server answers with any other status
// (an error page is never taken for content).
bool FetchBody(service::TNetHTTPClient& http, const std::string& url, std::size_t max_body,
               std::vector<uint8_t>& body, std::string& error);

}  // namespace server_fetch

class TPathvaneSivrek;

namespace server_fetch {

// Lets the device object's Cancelled end a request of its HTTP client for the
// life of one download operation (the fetch then fails as a transport error
// does), and removes the check afterwards.
class CancelScope {
 public:
  explicit CancelScope(TPathvaneSivrek& device);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  TPathvaneSivrek& device_;
};

// Makes the device object's authentication handler the HTTP client's for the
// life of one download operation, and removes it afterwards, so the borrowed
// client never calls into an operation that has ended. Cancelled ends the
// operation's requests, as with CancelScope.
class AuthScope {
 public:
  explicit AuthScope(TPathvaneSivrek& device);
  ~AuthScope();
  AuthScope(const AuthScope&) = delete;
  AuthScope& operator=(const AuthScope&) = delete;

 private:
  TPathvaneSivrek& device_;
  CancelScope cancel_;
};

}  // namespace server_fetch
