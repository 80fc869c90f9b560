// Errors raised by the network components. Each carries a stable, readable
// type name for reports of the form "type: message".
#pragma once

#include <stdexcept>
#include <string>

#include "platform/named_error.h"

namespace platform {

class NetError : public std::runtime_error, public NamedError {
 public:
  using std::runtime_error::runtime_error;
  const char* TypeName() const noexcept override { return "NetError"; }
};

// The request did not complete: name resolution, connection, TLS, time-out,
// a connection dropped before the answer was complete, an unsupported URL.
class HttpTransportError : public NetError {
 public:
  using NetError::NetError;
  const char* TypeName() const noexcept override { return "HttpTransportError"; }
};

// The answer's body was longer than the request allows; nothing of it is kept.
class AnswerTooLargeError : public HttpTransportError {
 public:
  using HttpTransportError::HttpTransportError;
  const char* TypeName() const noexcept override { return "AnswerTooLargeError"; }
};

// The certificate-validation handler refused the server's certificate.
class CertificateRefusedError : public HttpTransportError {
 public:
  using HttpTransportError::HttpTransportError;
  const char* TypeName() const noexcept override { return "CertificateRefusedError"; }
};

// The client's cancel check asked to stop the request; nothing of the answer is kept.
class RequestCancelledError : public HttpTransportError {
 public:
  using HttpTransportError::HttpTransportError;
  const char* TypeName() const noexcept override { return "RequestCancelledError"; }
};

}  // namespace platform
