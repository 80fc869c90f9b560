#include "platform/net/http_client.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <utility>

#include "build_settings.h"
#include "platform/net/url.h"
#include "platform/timing.h"
#include "tls_verifier.h"

namespace platform {
namespace {

// The number of a "content-length:" header line; 0 when it is not one.
std::size_t AnnouncedLength(const std::string& lower_line) {
  const std::size_t start = lower_line.find_first_not_of(" \t", lower_line.find(':') + 1);
  if (start == std::string::npos) return 0;
  std::size_t length = 0;
  const auto [end, error] =
      std::from_chars(lower_line.data() + start, lower_line.data() + lower_line.size(), length);
  return error == std::errc{} ? length : 0;
}

// Limits how often the handler is asked, not the number of requests: with 3, one Execute sends at
// most four requests, the first and one after each of three answers.
constexpr int kMaxAuthRounds = 3;
// CURL_SSLVERSION_MAX_TLSv1_3, computed in long to stay clear of enum arithmetic.
constexpr long kMaxTls13 = static_cast<long>(CURL_SSLVERSION_TLSv1_3) << 16;

// curl's global set-up has to be complete before a handle is created, and call_once makes clients
// constructed on several threads wait for it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// OPENSSL_cleanse is used because an ordinary overwrite of memory that is about to be discarded
// may be optimised away. It has to come before clear(), after which the size is zero and nothing
// would be overwritten.
void Wipe(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

// The destructor wipes both strings on each way out of a scope, including when Perform throws.
struct Credentials {
  std::string user_name;
  std::string password;
  ~Credentials() {
    Wipe(user_name);
    Wipe(password);
  }
};

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF. The length never changes, so a position found in the result is also valid in the
// original text.
std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// realm="…" from a WWW-Authenticate or Proxy-Authenticate value.
std::string RealmOf(const std::string& challenge) {
  // The search runs on the lower-case copy, but the realm is cut from the original to keep its
  // case. For ` Basic realm="Trip"` at is 7, pos is 13 (the opening quote) and end is 18, so four
  // characters from 14 give Trip. A missing closing quote takes the rest of the text.
  const std::string lower = LowerAscii(challenge);
  const std::size_t at = lower.find("realm=");
  if (at == std::string::npos) return {};
  std::size_t pos = at + 6;
  if (pos < challenge.size() && challenge[pos] == '"') {
    const std::size_t end = challenge.find('"', pos + 1);
    return challenge.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
  }
  // An unquoted realm ends at a comma, a space or the line end, which is still part of the stored
  // challenge.
  const std::size_t end = challenge.find_first_of(", \r\n", pos);
  return challenge.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::string HttpRequest::Host() const {
  return UrlHost(Url);
}

struct HttpClient::Impl {
  CURL* curl = nullptr;
  detail::TrustStore trust;
  std::string extra_trust_file{build_settings::kExtraTrustFile};
  int64_t connect_ms = 30000;
  int64_t idle_ms = 60000;
  // Host name to user name and password. Entries are added when a handler asks for Client
  // persistence and stay until the client is destroyed or a later answer for that host replaces
  // them.
  std::map<std::string, std::pair<std::string, std::string>> kept_credentials;

  // The request in progress, read by the handshake callback.
  HttpClient* owner = nullptr;
  // Borrowed from Execute's local variable and cleared once the transfer has ended.
  const HttpRequest* request = nullptr;
  std::string host;
  bool refused = false;

  // The answer in progress and the longest body it may have.
  HttpResponse response;
  std::string challenge;
  std::size_t max_body = kDefaultMaxBody;
  bool too_large = false;

  // Bytes moved either way so far, and when that count last changed.
  curl_off_t moved = 0;
  int64_t last_move_ms = 0;
  bool stalled = false;
  bool cancelled = false;

  ~Impl() {
    for (auto& [host_name, pair] : kept_credentials) {
      Wipe(pair.first);
      Wipe(pair.second);
    }
    if (curl) curl_easy_cleanup(curl);
  }

  // Replaces OpenSSL's whole chain verification, so nothing else judges the certificate. The
  // platform verdict is computed first and the handler may turn it either way; with no handler it
  // stands. Returning 1 continues the handshake, 0 ends it.
  static int VerifyCallback(X509_STORE_CTX* handshake, void* arg) {
    auto* self = static_cast<Impl*>(arg);
    bool accepted =
        detail::PlatformAccepts(self->trust.Get(self->extra_trust_file), handshake, self->host);
    const ServerCertificate certificate =
        detail::DescribeCertificate(X509_STORE_CTX_get0_cert(handshake));
    if (self->owner && self->owner->on_validate_) {
      try {
        self->owner->on_validate_(*self->owner, self->request, certificate, accepted);
      } catch (...) {
        // The exception is also stopped here because it must not unwind through the C frames of
        // OpenSSL and curl.
        accepted = false;  // a failing handler never lets a certificate through
      }
    }
    if (!accepted) {
      self->refused = true;
      X509_STORE_CTX_set_error(handshake, X509_V_ERR_APPLICATION_VERIFICATION);
      return 0;
    }
    X509_STORE_CTX_set_error(handshake, X509_V_OK);
    return 1;
  }

  // curl calls this after its own set-up of the context, so these settings win. SSL_VERIFY_PEER is
  // essential: with curl's peer check off the context would otherwise use SSL_VERIFY_NONE, and a
  // client handshake then goes on even when VerifyCallback returns 0.
  static CURLcode SslContextCallback(CURL*, void* ssl_ctx, void* arg) {
    auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(ctx, &Impl::VerifyCallback, arg);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    return CURLE_OK;
  }

  // Ends a transfer that has stood still for idle_ms once the connection is made (the connect
  // time-out covers the handshake). curl's own low-speed check averages over several seconds,
  // so after a burst it would let a silent server keep the request for longer.
  static int Progress(void* arg, curl_off_t, curl_off_t downloaded, curl_off_t,
                      curl_off_t uploaded) {
    auto* self = static_cast<Impl*>(arg);
    if (self->owner && self->owner->cancel_check_ && self->owner->cancel_check_()) {
      self->cancelled = true;
      return 1;
    }
    const int64_t now = MonotonicMs();
    curl_off_t transfer_began = 0;
    curl_easy_getinfo(self->curl, CURLINFO_PRETRANSFER_TIME_T, &transfer_began);
    if (transfer_began == 0 || downloaded + uploaded != self->moved) {
      self->moved = downloaded + uploaded;
      self->last_move_ms = now;
      return 0;
    }
    self->stalled = now - self->last_move_ms > self->idle_ms;
    return self->stalled ? 1 : 0;
  }

  static size_t WriteBody(char* data, size_t size, size_t count, void* arg) {
    auto* self = static_cast<Impl*>(arg);
    // The stored size never exceeds max_body, so the subtraction below cannot wrap. With a limit
    // of 10 and 8 bytes stored, a block of 3 is refused because only 2 remain; a block of 2 fits
    // exactly. Returning fewer bytes than were offered makes curl abort.
    const size_t bytes = size * count;
    // A body sent without a length (chunked) is stopped here; curl checks only an announced one.
    if (bytes > self->max_body - self->response.Body.size()) {
      self->too_large = true;
      return 0;
    }
    self->response.Body.insert(self->response.Body.end(), reinterpret_cast<uint8_t*>(data),
                               reinterpret_cast<uint8_t*>(data) + bytes);
    return bytes;
  }

  static size_t WriteHeader(char* data, size_t size, size_t count, void* arg) {
    auto* self = static_cast<Impl*>(arg);
    const size_t bytes = size * count;
    const std::string line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
      self->challenge.clear();
    } else {
      const std::string lower = LowerAscii(line);
      if (lower.rfind("www-authenticate:", 0) == 0 || lower.rfind("proxy-authenticate:", 0) == 0) {
        const std::size_t colon = line.find(':');
        if (self->challenge.empty()) self->challenge = line.substr(colon + 1);
      } else if (lower.rfind("content-length:", 0) == 0) {
        // Room for the announced body, so that it does not move while it
        // arrives; a longer announcement fails the request anyway.
        const std::size_t length = AnnouncedLength(lower);
        if (length <= self->max_body) self->response.Body.reserve(length);
      }
    }
    return bytes;
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  InitCurlOnce();
  // A failed initialisation leaves a null handle, which Execute reports as HttpTransportError
  // instead of the constructor throwing.
  impl_->curl = curl_easy_init();
  impl_->owner = this;
}

// Defined here because the unique_ptr needs the complete Impl type to delete it.
HttpClient::~HttpClient() = default;

void HttpClient::SetOnValidateServerCertificate(CertificateValidationEvent handler) {
  // The lock makes a change wait for the request in progress, so a handler is never replaced while
  // it is being called.
  std::lock_guard lock(mutex_);
  on_validate_ = std::move(handler);
}

void HttpClient::SetOnAuthEvent(AuthenticationEvent handler) {
  std::lock_guard lock(mutex_);
  on_auth_ = std::move(handler);
}

void HttpClient::SetCancelCheck(std::function<bool()> check) {
  std::lock_guard lock(mutex_);
  cancel_check_ = std::move(check);
}

void HttpClient::SetExtraTrustFile(std::string path) {
  std::lock_guard lock(mutex_);
  // Takes effect at the next handshake, when TrustStore::Get sees a different path and rebuilds
  // its store.
  impl_->extra_trust_file = std::move(path);
}

void HttpClient::SetTimeouts(int64_t connect_ms, int64_t idle_ms) {
  std::lock_guard lock(mutex_);
  // The lower bounds turn SetTimeouts(0, 200) into 1 ms and 1000 ms. A connect time-out of 0 would
  // make curl use its own default, and curl calls Progress only about once a second when nothing
  // moves.
  impl_->connect_ms = std::max<int64_t>(1, connect_ms);
  impl_->idle_ms = std::max<int64_t>(1000, idle_ms);
}

long HttpClient::Get(const std::string& url, MemoryStream& stream, std::size_t max_body) {
  HttpExchange exchange;
  exchange.Url = url;
  exchange.MaxBody = max_body;
  HttpResponse response = Execute(exchange);
  stream.Write(std::move(response.Body));
  return response.Status;
}

HttpResponse HttpClient::Execute(const HttpExchange& exchange) {
  std::lock_guard lock(mutex_);
  HttpRequest request;
  request.Method = exchange.Method;
  request.Url = exchange.Url;
  if (LowerAscii(UrlScheme(exchange.Url)) != "https") {
    throw HttpTransportError("Only https addresses are supported: " + exchange.Url);
  }
  if (!impl_->curl) throw HttpTransportError("The HTTP client could not be initialised");

  const std::string host = request.Host();
  Credentials credentials{exchange.UserName, exchange.Password};
  // Credentials given in the exchange take precedence; kept ones fill in only when no user name
  // was given.
  if (credentials.user_name.empty()) {
    if (auto kept = impl_->kept_credentials.find(host); kept != impl_->kept_credentials.end()) {
      credentials.user_name = kept->second.first;
      credentials.password = kept->second.second;
    }
  }

  for (int round = 0;; ++round) {
    // The copy shares the caller's body pointer, so the body must stay valid and unchanged until
    // the last round has been sent.
    HttpExchange attempt = exchange;
    attempt.UserName = credentials.user_name;
    attempt.Password = credentials.password;
    HttpResponse response = Perform(attempt, request);
    Wipe(attempt.UserName);
    Wipe(attempt.Password);
    const bool challenged = response.Status == 401 || response.Status == 407;
    // Without a handler, or once the rounds are used up, the 401 or 407 goes back to the caller as
    // an ordinary response.
    if (!challenged || !on_auth_ || round >= kMaxAuthRounds) return response;

    // The handler starts from the credentials just tried. Leaving them as they are counts as no
    // answer, since repeating the same request would only be refused again.
    Credentials answer{credentials.user_name, credentials.password};
    bool abort_auth = false;
    AuthPersistence persistence = AuthPersistence::Request;
    const AuthTarget target = response.Status == 407 ? AuthTarget::Proxy : AuthTarget::Server;
    on_auth_(*this, target, RealmOf(impl_->challenge), exchange.Url, answer.user_name,
             answer.password, abort_auth, persistence);
    const bool unchanged =
        answer.user_name == credentials.user_name && answer.password == credentials.password;
    if (abort_auth || unchanged || target == AuthTarget::Proxy) return response;
    credentials.user_name = answer.user_name;
    credentials.password = answer.password;
    if (persistence == AuthPersistence::Client) {
      impl_->kept_credentials[host] = {credentials.user_name, credentials.password};
    }
  }
}

HttpResponse HttpClient::Perform(const HttpExchange& exchange, const HttpRequest& request) {
  CURL* curl = impl_->curl;
  curl_easy_reset(curl);
  impl_->response = HttpResponse{};
  impl_->challenge.clear();
  impl_->request = &request;
  impl_->host = request.Host();
  impl_->refused = false;
  impl_->max_body = exchange.MaxBody;
  impl_->too_large = false;

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  auto add_header = [&headers](const std::string& header) {
    curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
    if (!grown) throw HttpTransportError("Out of memory for request headers");
    (void)headers.release();
    headers.reset(grown);
  };
  add_header("Accept-Language: " + accept_language_);
  add_header("Expect:");
  for (const std::string& header : exchange.Headers) add_header(header);

  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, exchange.Url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "TripbookFolder/1.0");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(impl_->connect_ms));
  impl_->moved = 0;
  impl_->last_move_ms = MonotonicMs();
  impl_->stalled = false;
  impl_->cancelled = false;
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, impl_.get());
  // TLS 1.2 or 1.3; the verdict on the certificate is ours (VerifyCallback),
  // so curl's own checks are off and no session is resumed without one.
  curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                   static_cast<long>(CURL_SSLVERSION_TLSv1_2) | kMaxTls13);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Impl::SslContextCallback);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, impl_.get());
  // An announced length above the limit fails before any of the body is read.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(exchange.MaxBody));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, impl_.get());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::WriteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, impl_.get());
  if (exchange.Method == "POST") {
    static const char kEmpty[] = "";
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.BodySize));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS,
                     exchange.BodySize ? static_cast<const void*>(exchange.Body) : kEmpty);
  } else if (exchange.Method != "GET") {
    throw HttpTransportError("Unsupported request method: " + exchange.Method);
  }
  if (!exchange.UserName.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, exchange.UserName.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, exchange.Password.c_str());
  }

  const CURLcode result = curl_easy_perform(curl);
  // Drop the credentials and buffers curl still points at.
  curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
  curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  impl_->request = nullptr;

  if (result != CURLE_OK) {
    impl_->response = HttpResponse{};
    if (impl_->too_large || result == CURLE_FILESIZE_EXCEEDED) {
      throw AnswerTooLargeError("Request to " + impl_->host +
                                " failed: the answer is longer than " +
                                std::to_string(exchange.MaxBody) + " bytes");
    }
    if (impl_->cancelled) {
      throw RequestCancelledError("Request to " + impl_->host + " was cancelled");
    }
    const std::string detail = impl_->stalled
                                   ? "nothing moved for " + std::to_string(impl_->idle_ms) + " ms"
                               : error_text[0] ? error_text
                                               : curl_easy_strerror(result);
    if (impl_->refused) {
      throw CertificateRefusedError("The server certificate of " + impl_->host +
                                    " was not accepted");
    }
    throw HttpTransportError("Request to " + impl_->host + " failed: " + detail);
  }
  HttpResponse response = std::move(impl_->response);
  impl_->response = HttpResponse{};
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.Status);
  char* content_type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type) {
    response.ContentType = content_type;
  }
  return response;
}

}  // namespace platform
