// Errors raised by REST commands besides the transport errors of the HTTP
// client (platform/net/net_error.h).
#pragma once

#include "platform/net/net_error.h"

namespace service {

// The service answered with an error: {"error": "…"} or an HTTP error status.
class RestServerError : public platform::NetError {
 public:
  using platform::NetError::NetError;
  const char* TypeName() const noexcept override { return "RestServerError"; }
};

// The answer cannot be read: empty, not JSON, no result, a result of the wrong
// type, or an unexpected status such as a redirect.
class RestAnswerError : public platform::NetError {
 public:
  using platform::NetError::NetError;
  const char* TypeName() const noexcept override { return "RestAnswerError"; }
};

}  // namespace service
