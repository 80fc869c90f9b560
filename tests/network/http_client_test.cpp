// The HTTPS client against the loopback service: the body into a stream,
// the accept-language header, the certificate event, the authentication
// event and the cancel check.
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "loopback.h"
#include "platform/clock.h"

namespace {

using loopback::Pki;
using platform::AuthPersistence;
using platform::AuthTarget;

// Drives platform::HttpClient against a real HTTPS service on the loopback interface and checks
// both ends: the status, stream or exception the client gives, and the requests the service
// recorded in Calls(). HttpClientTest starts a new service for each test, so the request counts
// begin at zero; a test then installs its authentication or certificate handler and sends
// requests. HttpClientLimitTest has the service send files instead, to try the body limit with
// announced and chunked lengths. The handlers must be set before Get, which runs them during the
// call.
std::string Text(const platform::MemoryStream& stream) {
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!loopback::DomainIsLoopback()) GTEST_SKIP() << "the test build's domain is not localhost";
    service_ = loopback::StartService(Pki().good);
    // Makes the platform accept the test certificates; without this root the handshake is refused
    // unless a handler overrides the verdict.
    client_.SetExtraTrustFile(Pki().root_file);
  }
  std::string Url(const std::string& method) const {
    // Usable only after SetUp, since the port is asked from the running service.
    return "https://localhost:" + std::to_string(service_->Port()) +
           "/api/server.dll/datasnap/rest/TServerMethods1/" + method;
  }
  // Answers the authentication event with the service's credentials.
  void AnswerWithServiceCredentials(AuthPersistence persistence) {
    // The persistence is captured by value because the handler runs long after this function has
    // returned; `this` stays valid, as the client is a member of the fixture.
    client_.SetOnAuthEvent([this, persistence](const platform::HttpClient&, AuthTarget target,
                                               const std::string& realm, const std::string& url,
                                               std::string& user, std::string& password,
                                               bool& abort_auth, AuthPersistence& keep) {
      ++auth_calls_;
      last_target_ = target;
      last_realm_ = realm;
      last_url_ = url;
      abort_auth = false;
      user = loopback::ApiUser();
      password = loopback::ApiPassword();
      keep = persistence;
    });
  }

  std::unique_ptr<tools::support_service::SupportService> service_;
  // Declared after the service, so it is destroyed first, while the service still exists.
  platform::HttpClient client_;
  int auth_calls_ = 0;
  // Starts at the value no test expects, so a check for Server proves that the event set it.
  AuthTarget last_target_ = AuthTarget::Proxy;
  std::string last_realm_;
  std::string last_url_;
};

TEST_F(HttpClientTest, GetWritesTheBodyAtTheStreamPositionAndSendsSwedishLanguage) {
  AnswerWithServiceCredentials(AuthPersistence::Request);
  platform::MemoryStream stream;
  // Leaves the stream position at 2; the body has to follow these bytes, not replace them.
  stream.Write(std::string("ab"));
  const long status = client_.Get(Url("DatabaseDate"), stream);
  EXPECT_EQ(status, 200);
  // The exact text also shows that the body of the first, refused attempt was not written.
  EXPECT_EQ(Text(stream), "ab{\"result\":[\"2024-05-01 12:00:00.000\"]}");
  const auto calls = service_->Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(client_.AcceptLanguage(), "sv-SE");
  // Covers the challenged request as well as its repetition.
  for (const auto& call : calls) EXPECT_EQ(call.accept_language, "sv-SE");
}

TEST_F(HttpClientTest, AuthenticationEventGetsTheChallengeAndTheRequestIsRepeated) {
  AnswerWithServiceCredentials(AuthPersistence::Request);
  platform::MemoryStream stream;
  EXPECT_EQ(client_.Get(Url("ClientIP"), stream), 200);
  EXPECT_EQ(Text(stream), "{\"result\":[\"127.0.0.1\"]}");
  EXPECT_EQ(stream.Position(), stream.Size());
  EXPECT_EQ(auth_calls_, 1);
  EXPECT_EQ(last_target_, AuthTarget::Server);
  EXPECT_EQ(last_realm_, "Tripbook support");
  EXPECT_EQ(last_url_, Url("ClientIP"));
  const auto calls = service_->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].authorized);
  EXPECT_TRUE(calls[1].authorized);

  // Persistence "request": the next request is challenged again.
  platform::MemoryStream again;
  client_.Get(Url("ClientIP"), again);
  EXPECT_EQ(auth_calls_, 2);
}

TEST_F(HttpClientTest, CredentialsKeptForTheClientAreSentWithoutAsking) {
  AnswerWithServiceCredentials(AuthPersistence::Client);
  platform::MemoryStream first;
  platform::MemoryStream second;
  client_.Get(Url("ClientIP"), first);
  client_.Get(Url("ClientIP"), second);
  EXPECT_EQ(auth_calls_, 1);
  // Refused, repeated, then the second Get with its credentials sent at once. Asking anew for each
  // request would make 4.
  EXPECT_EQ(service_->Calls().size(), 3u);
}

TEST_F(HttpClientTest, AbortedAuthenticationLeavesTheRefusalBody) {
  client_.SetOnAuthEvent([this](const platform::HttpClient&, AuthTarget, const std::string&,
                                const std::string&, std::string& user, std::string&,
                                bool& abort_auth, AuthPersistence&) {
    ++auth_calls_;
    user = "someone";
    // Wins over the user name filled in above: no second request is sent.
    abort_auth = true;
  });
  platform::MemoryStream stream;
  // A refused login is an ordinary answer with a status and a body, not an exception.
  EXPECT_EQ(client_.Get(Url("ClientIP"), stream), 401);
  EXPECT_EQ(Text(stream), "{\"error\":\"Unauthorized\"}");
  EXPECT_EQ(auth_calls_, 1);
  EXPECT_EQ(service_->Calls().size(), 1u);
}

TEST_F(HttpClientTest, WrongCredentialsAreTriedOnceAndNotRepeatedForever) {
  // The abort flag is left as it comes, and the login goes on, so the event starts with it off.
  client_.SetOnAuthEvent([this](const platform::HttpClient&, AuthTarget, const std::string&,
                                const std::string&, std::string& user, std::string& password, bool&,
                                AuthPersistence&) {
    ++auth_calls_;
    user = "nobody";
    password = "wrong";
  });
  platform::MemoryStream stream;
  EXPECT_EQ(client_.Get(Url("ClientIP"), stream), 401);
  EXPECT_EQ(auth_calls_, 2);  // the second answer repeats the first, so it stops
  // Request 1 has no credentials and gets 401; event 1 answers and request 2 gets 401 too; event 2
  // gives the same pair, so no request 3 follows.
  EXPECT_EQ(service_->Calls().size(), 2u);
}

TEST_F(HttpClientTest, CertificateEventSeesThePlatformVerdictAndTheCertificate) {
  struct Case {
    const char* name;
    const tools::support_service::ServerIdentity* identity;
    bool trusted_root;
    // What the handler is expected to find in `accepted` when it is called.
    bool platform_verdict;
  };
  const Case cases[] = {
      {"pinned and trusted", &Pki().good, true, true},
      {"root not trusted", &Pki().good, false, false},
      {"other root", &Pki().untrusted, true, false},
      {"expired", &Pki().expired, true, false},
      {"wrong name", &Pki().wrong_name, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto service = loopback::StartService(*c.identity);
    platform::HttpClient client;
    client.SetExtraTrustFile(c.trusted_root ? Pki().root_file : "");
    int events = 0;
    // Starts as the opposite of the expected verdict, so a handler that never ran cannot pass the
    // check.
    bool verdict = !c.platform_verdict;
    platform::ServerCertificate seen;
    std::string host;
    client.SetOnValidateServerCertificate(
        [&](const platform::HttpClient& sender, const platform::HttpRequest* request,
            const platform::ServerCertificate& certificate, bool& accepted) {
          EXPECT_EQ(&sender, &client);
          ++events;
          // Must be read before it is overwritten below, as the same flag carries the platform's
          // verdict in and the handler's decision out.
          verdict = accepted;
          seen = certificate;
          host = request ? request->Host() : "";
          accepted = true;  // the handler decides
        });
    platform::MemoryStream stream;
    // No authentication event is set, so 401 shows that the handshake passed and the request
    // arrived, even with a certificate the platform had refused.
    EXPECT_EQ(client.Get("https://localhost:" + std::to_string(service->Port()) + "/x", stream),
              401);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(verdict, c.platform_verdict);
    EXPECT_EQ(host, "localhost");
    EXPECT_NE(seen.Issuer.find("CN="), std::string::npos);
    EXPECT_NE(seen.Subject.find("CN="), std::string::npos);
    EXPECT_EQ(seen.CertName, seen.Subject);
  }
}

TEST_F(HttpClientTest, CertificateFieldsDescribeTheServerCertificate) {
  platform::ServerCertificate seen;
  // Copies the certificate for use after the call and leaves the flag alone, so the platform's
  // acceptance stands.
  client_.SetOnValidateServerCertificate(
      [&](const platform::HttpClient&, const platform::HttpRequest*,
          const platform::ServerCertificate& certificate, bool&) { seen = certificate; });
  platform::MemoryStream stream;
  client_.Get(Url("ClientIP"), stream);
  EXPECT_EQ(seen.Subject, "CN=localhost,O=Tripbook Test PKI");
  EXPECT_EQ(seen.Issuer,
            "CN=" + std::string(build_settings::kPinnedIssuer1) + ",O=Tripbook Test PKI");
  // Both are times counted in days, so the difference is in days as well; the bounds leave some
  // slack around one year.
  const double days_left = seen.Expiry - platform::CurrentClock().Now();
  EXPECT_GT(days_left, 363.0);
  EXPECT_LT(days_left, 366.0);
}

TEST_F(HttpClientTest, RefusingHandlerEndsTheHandshakeWithACertificateError) {
  client_.SetOnValidateServerCertificate(
      [](const platform::HttpClient&, const platform::HttpRequest*,
         const platform::ServerCertificate&, bool& accepted) { accepted = false; });
  platform::MemoryStream stream;
  // Caught by hand rather than with EXPECT_THROW, because the error object itself is examined.
  try {
    client_.Get(Url("ClientIP"), stream);
    FAIL() << "no error raised";
  } catch (const platform::CertificateRefusedError& error) {
    EXPECT_STREQ(error.TypeName(), "CertificateRefusedError");
  }
  EXPECT_EQ(stream.Size(), 0u);
  EXPECT_TRUE(service_->Calls().empty());  // nothing was sent
}

TEST_F(HttpClientTest, WithoutHandlerThePlatformVerdictStands) {
  platform::MemoryStream stream;
  client_.SetOnAuthEvent(nullptr);
  EXPECT_EQ(client_.Get(Url("ClientIP"), stream), 401);  // trusted: the request went through

  platform::HttpClient untrusting;
  untrusting.SetExtraTrustFile("");
  // The same service with the same certificate; only the missing root makes the difference.
  EXPECT_THROW(untrusting.Get(Url("ClientIP"), stream), platform::CertificateRefusedError);
}

TEST_F(HttpClientTest, EveryNewConnectionRunsTheCertificateEvent) {
  int events = 0;
  for (int i = 0; i < 2; ++i) {
    // A new client in each round forces a new connection; an approval given to the first must not
    // spare the second its check.
    platform::HttpClient client;
    client.SetExtraTrustFile(Pki().root_file);
    client.SetOnValidateServerCertificate(
        [&events](const platform::HttpClient&, const platform::HttpRequest*,
                  const platform::ServerCertificate&, bool&) { ++events; });
    platform::MemoryStream stream;
    client.Get(Url("ClientIP"), stream);
  }
  EXPECT_EQ(events, 2);
}

TEST_F(HttpClientTest, TransportFailuresRaiseReadableErrors) {
  platform::MemoryStream stream;
  // Three ways to fail: a port where nothing is expected to listen, plain HTTP sent to a TLS port,
  // and text that is no URL. All must end in the same error type.
  const std::string closed_port = "https://localhost:1/";
  const std::string plain_http = "http://localhost:" + std::to_string(service_->Port()) + "/";
  for (const std::string& url : {closed_port, plain_http, std::string("not a url")}) {
    SCOPED_TRACE(url);
    try {
      client_.Get(url, stream);
      FAIL() << "no error raised";
    } catch (const platform::HttpTransportError& error) {
      EXPECT_STREQ(error.TypeName(), "HttpTransportError");
      EXPECT_NE(std::string(error.what()), "");
    }
  }
}

// Bodies longer than a request allows, sent by the web server with their length announced and
// chunked (no length until the end), fail the request; bodies that fit arrive whole either way.
struct LimitCase {
  const char* name;
  tools::support_service::FileTransfer transfer;
  std::size_t size;
  std::size_t limit;
  // True when size <= limit: 100000 bytes fit a limit of 100000, 100001 do not.
  bool fits;
};

class HttpClientLimitTest : public ::testing::TestWithParam<LimitCase> {
 protected:
  void SetUp() override {
    if (!loopback::DomainIsLoopback()) GTEST_SKIP() << "the test build's domain is not localhost";
    // Configured here rather than through StartService, because these tests need a web root to
    // serve files from.
    tools::support_service::ServiceConfig config;
    config.chain_file = Pki().good.chain_file;
    config.key_file = Pki().good.key_file;
    config.web_root = "/files/";
    service_ = std::make_unique<tools::support_service::SupportService>(config);
    service_->Start();
    client_.SetExtraTrustFile(Pki().root_file);
  }
  std::string Url(const std::string& name) const {
    return "https://localhost:" + std::to_string(service_->Port()) + "/files/" + name;
  }

  std::unique_ptr<tools::support_service::SupportService> service_;
  platform::HttpClient client_;
};

constexpr std::size_t kLimit = 100000;
constexpr auto kWithLength = tools::support_service::FileTransfer::WithLength;
constexpr auto kChunked = tools::support_service::FileTransfer::Chunked;

TEST_P(HttpClientLimitTest, LongerBodiesFailTheRequest) {
  const LimitCase& c = GetParam();
  std::vector<uint8_t> body(c.size);
  // The values wrap at 256 (i = 37 gives 259, stored as 3) and repeat only after 256 bytes, so
  // most lost or shifted pieces show up in the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7);
  service_->SetFile("/files/big.bin", body, c.transfer);
  service_->SetFile("/files/small.txt", std::string("small"));

  platform::MemoryStream stream;
  stream.Write(std::string("ab"));
  if (c.fits) {
    // The limit counts the body alone: at 100000 the stream ends up with 100002 bytes, the two
    // written before included.
    EXPECT_EQ(client_.Get(Url("big.bin"), stream, c.limit), 200);
    ASSERT_EQ(stream.Size(), 2 + body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), stream.Bytes().begin() + 2));
  } else {
    // Caught as the general transport error, so callers handling that type also handle this one;
    // TypeName tells the exact kind.
    try {
      client_.Get(Url("big.bin"), stream, c.limit);
      FAIL() << "no error raised";
    } catch (const platform::HttpTransportError& error) {
      EXPECT_STREQ(error.TypeName(), "AnswerTooLargeError");
      EXPECT_EQ(std::string(error.what()),
                "Request to localhost failed: the answer is longer than " +
                    std::to_string(c.limit) + " bytes");
    }
    // Holds for chunked bodies too, where the excess shows only after bytes within the limit have
    // already arrived.
    EXPECT_EQ(Text(stream), "ab");  // nothing of the refused body is written
  }
  // The client is usable again at once.
  platform::MemoryStream next;
  // The limit of 5 is exactly the length of "small"; it belongs to this request, and the earlier
  // one has no further effect.
  EXPECT_EQ(client_.Get(Url("small.txt"), next, 5), 200);
  EXPECT_EQ(Text(next), "small");
}

// Each transfer kind is tried at the limit, one byte over and 50 times over (5000000 bytes). The
// empty chunked body checks that zero bytes count as a complete answer.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpClientLimitTest,
    ::testing::Values(LimitCase{"AnnouncedAtTheLimit", kWithLength, kLimit, kLimit, true},
                      LimitCase{"AnnouncedOneByteOver", kWithLength, kLimit + 1, kLimit, false},
                      LimitCase{"AnnouncedFarOver", kWithLength, 50 * kLimit, kLimit, false},
                      LimitCase{"ChunkedAtTheLimit", kChunked, kLimit, kLimit, true},
                      LimitCase{"ChunkedOneByteOver", kChunked, kLimit + 1, kLimit, false},
                      LimitCase{"ChunkedFarOver", kChunked, 50 * kLimit, kLimit, false},
                      LimitCase{"ChunkedEmpty", kChunked, 0, kLimit, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(HttpClientLimitTest, WithoutALimitOfItsOwnAGetTakesTheDefault) {
  // Sent chunked, so no announced length helps and the default has to be enforced on the bytes
  // received.
  service_->SetFile("/files/at.bin", std::vector<uint8_t>(platform::kDefaultMaxBody, 1), kChunked);
  service_->SetFile("/files/over.bin", std::vector<uint8_t>(platform::kDefaultMaxBody + 1, 1),
                    kChunked);
  platform::MemoryStream stream;
  EXPECT_EQ(client_.Get(Url("at.bin"), stream), 200);
  EXPECT_EQ(stream.Size(), platform::kDefaultMaxBody);
  // One byte more than the default is refused, so the default is itself an allowed size.
  EXPECT_THROW(client_.Get(Url("over.bin"), stream), platform::AnswerTooLargeError);
}

// The cancel check ends a request that the web server would take a minute to answer, soon
// after it says so, with nothing of the body written; a check that says no changes nothing.
using HttpClientCancelTest = HttpClientLimitTest;

TEST_F(HttpClientCancelTest, CheckEndsASlowRequestSoonAndAFalseOneChangesNothing) {
  service_->SetFile("/files/slow.bin", std::vector<uint8_t>(3000, 7),
                    tools::support_service::FileTransfer::Slow);
  service_->SetFile("/files/small.txt", std::string("small"));
  std::atomic<int> asked{0};
  const auto start = std::chrono::steady_clock::now();
  client_.SetCancelCheck([&asked, start] {
    ++asked;
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500);
  });
  platform::MemoryStream stream;
  stream.Write(std::string("ab"));
  try {
    client_.Get(Url("slow.bin"), stream);
    FAIL() << "no error raised";
  } catch (const platform::HttpTransportError& error) {
    EXPECT_STREQ(error.TypeName(), "RequestCancelledError");
    EXPECT_EQ(std::string(error.what()), "Request to localhost was cancelled");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_GT(asked.load(), 1);
  EXPECT_EQ(Text(stream), "ab");

  client_.SetCancelCheck([] { return false; });
  platform::MemoryStream next;
  EXPECT_EQ(client_.Get(Url("small.txt"), next), 200);
  EXPECT_EQ(Text(next), "small");
  client_.SetCancelCheck(nullptr);
  platform::MemoryStream last;
  EXPECT_EQ(client_.Get(Url("small.txt"), last), 200);
  EXPECT_EQ(Text(last), "small");
}

}  // namespace
