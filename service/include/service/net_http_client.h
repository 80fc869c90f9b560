// The HTTP client component as the window and the device object hold it
// (`NetHTTPClient1`, the device object's `Http`): the platform's HTTPS client.
#pragma once

#include "platform/net/http_client.h"

namespace service {

class TNetHTTPClient : public platform::HttpClient {
 public:
  using platform::HttpClient::HttpClient;
};

}  // namespace service
