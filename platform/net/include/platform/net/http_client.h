// The HTTPS client component: one request at a time over libcurl, TLS 1.2 or
// 1.3 only, with the server-certificate validation event during every
// handshake and the authentication event on a 401 or 407 answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/memory_stream.h"
#include "platform/net/net_error.h"
#include "platform/net/server_certificate.h"

namespace platform {

class HttpClient;

// The request a handler is told about.
struct HttpRequest {
  std::string Method = "GET";
  std::string Url;
  std::string Host() const;
};

enum class AuthTarget { Proxy, Server };
enum class AuthPersistence { Request, Client };

// `accepted` holds the platform's own verdict (chain to a trusted root and
// host name) on entry; the handler's value on return decides.
using CertificateValidationEvent =
    std::function<void(const HttpClient& sender, const HttpRequest* request,
                       const ServerCertificate& certificate, bool& accepted)>;

// Called when the server (or a proxy) asks for credentials. What the handler
// leaves in `user_name` and `password` is used to repeat the request, unless it
// sets `abort_auth`. With `persistence` Client the credentials are kept for
// later requests to the same host.
using AuthenticationEvent = std::function<void(
    const HttpClient& sender, AuthTarget target, const std::string& realm, const std::string& url,
    std::string& user_name, std::string& password, bool& abort_auth, AuthPersistence& persistence)>;

// The longest answer body a request takes unless its caller sets another: the
// whole body is kept in memory, so an answer never grows without bound.
inline constexpr std::size_t kDefaultMaxBody = std::size_t{1} << 20;

// One request of the REST connection and similar callers.
struct HttpExchange {
  std::string Method = "GET";  // "GET" or "POST"
  std::string Url;             // https only
  std::vector<std::string> Headers;
  // POST body, sent as it is (not copied).
  const uint8_t* Body = nullptr;
  std::size_t BodySize = 0;
  // Credentials sent with HTTP Basic authentication from the first request on.
  std::string UserName;
  std::string Password;
  // A longer answer body fails the request with AnswerTooLargeError.
  std::size_t MaxBody = kDefaultMaxBody;
};

struct HttpResponse {
  long Status = 0;
  std::string ContentType;
  std::vector<uint8_t> Body;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void SetOnValidateServerCertificate(CertificateValidationEvent handler);
  void SetOnAuthEvent(AuthenticationEvent handler);
  // Asked while a request runs (at least about once a second, also while nothing arrives);
  // true ends the request with RequestCancelledError. Null: requests are never cancelled.
  void SetCancelCheck(std::function<bool()> check);

  const std::string& AcceptLanguage() const { return accept_language_; }
  void SetAcceptLanguage(std::string value) { accept_language_ = std::move(value); }
  // PEM file of roots trusted besides the system store; "" for none. The
  // default comes from the build settings.
  void SetExtraTrustFile(std::string path);
  // Connection time-out and how long the transfer may stand still.
  void SetTimeouts(int64_t connect_ms, int64_t idle_ms);

  // One GET; the body of the final answer is written into `stream` at its
  // position. Returns the HTTP status, which callers need not examine.
  // Redirects are not followed. Raises HttpTransportError,
  // CertificateRefusedError, or AnswerTooLargeError (nothing written) when a
  // body is longer than `max_body` bytes, announced or not.
  long Get(const std::string& url, MemoryStream& stream, std::size_t max_body = kDefaultMaxBody);

  // One request with optional body and Basic credentials; 401 answers go to
  // the authentication event as for Get. Raises as Get does.
  HttpResponse Execute(const HttpExchange& exchange);

 private:
  HttpResponse Perform(const HttpExchange& exchange, const HttpRequest& request);

  std::mutex mutex_;  // one request at a time
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string accept_language_ = "sv-SE";
  CertificateValidationEvent on_validate_;
  AuthenticationEvent on_auth_;
  std::function<bool()> cancel_check_;
};

}  // namespace platform
