// The certificate guard over real TLS handshakes with the loopback service.
#include <gtest/gtest.h>

#include "loopback.h"
#include "service/cert_guard.h"
#include "service/server_methods_client.h"

namespace {

using loopback::Pki;
using tools::support_service::ServerIdentity;

// Starts a loopback TLS service with a chosen test certificate, connects to it through a client
// whose certificate event is a TCertGuard handler, and checks both the result of the handshake and
// what the guard recorded. The table covers the service's own domain, where pinning applies, and a
// foreign host, where the platform's verdict decides. A refusal must surface as
// CertificateRefusedError before any request is sent. Further tests cover a guard used twice, the
// process-wide guard and the plain HTTP client. All of them are skipped unless the build's domain
// is localhost.
enum class Outcome { Accepted, PinningRefusal, PlatformRefusal, ForeignRefusal };

struct HandshakeCase {
  const char* name;
  // A pointer to member, so the table can be built without creating the test certificates; Pki()
  // is first asked inside the test.
  ServerIdentity tools::support_service::TestPki::*identity;
  const char* host;
  Outcome outcome;
};

// An expired certificate or a wrong name is expected under the pinning message; the platform
// message belongs to the untrusted root.
const HandshakeCase kCases[] = {
    {"pinned issuer 1", &tools::support_service::TestPki::good, "localhost", Outcome::Accepted},
    {"pinned issuer 2", &tools::support_service::TestPki::good_issuer_2, "localhost",
     Outcome::Accepted},
    {"unpinned issuer", &tools::support_service::TestPki::unpinned, "localhost",
     Outcome::PinningRefusal},
    {"wrong name", &tools::support_service::TestPki::wrong_name, "localhost",
     Outcome::PinningRefusal},
    {"expired", &tools::support_service::TestPki::expired, "localhost", Outcome::PinningRefusal},
    {"platform refuses", &tools::support_service::TestPki::untrusted, "localhost",
     Outcome::PlatformRefusal},
    {"foreign trusted", &tools::support_service::TestPki::foreign, "127.0.0.1", Outcome::Accepted},
    {"foreign untrusted", &tools::support_service::TestPki::foreign_untrusted, "127.0.0.1",
     Outcome::ForeignRefusal},
};

class CertGuardHandshakeTest : public ::testing::TestWithParam<HandshakeCase> {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!loopback::DomainIsLoopback()) GTEST_SKIP() << "the test build's domain is not localhost";
  }
};

// Calls ClientIP through a REST connection guarded by `guard`.
void CallThroughGuard(TCertGuard& guard, const std::string& host, int port) {
  service::TDSRestConnection rest;
  rest.SetHost(host);
  rest.SetPort(static_cast<uint16_t>(port));
  rest.SetExtraTrustFile(Pki().root_file);
  rest.SetUserName(loopback::ApiUser());
  rest.SetPassword(loopback::ApiPassword());
  // Has to be set before the call below, which opens the connection and so runs the handshake.
  rest.SetOnValidateCertificate(guard.Handler());
  TServerMethods1Client client(rest);
  // On a refusal the exception leaves from here, before the comparison.
  EXPECT_EQ(client.ClientIP(), "127.0.0.1");
}

TEST_P(CertGuardHandshakeTest, GuardDecidesAndRecordsTheRefusal) {
  const HandshakeCase& c = GetParam();
  // The dot binds tighter than .*, so c.identity is read first and then applied to Pki().
  const ServerIdentity& identity = Pki().*c.identity;
  auto service = loopback::StartService(identity);
  TCertGuard guard;

  if (c.outcome == Outcome::Accepted) {
    CallThroughGuard(guard, c.host, service->Port());
    EXPECT_EQ(guard.LastError(), "");
    EXPECT_EQ(guard.LastIssuer(), "");
    return;
  }
  EXPECT_THROW(CallThroughGuard(guard, c.host, service->Port()), platform::CertificateRefusedError);
  EXPECT_TRUE(service->Calls().empty());  // no request, so no credentials, reached the server
  // The issuer is recorded for every kind of refusal, the foreign one included, which leaves no
  // error text.
  EXPECT_NE(guard.LastIssuer(), "");
  const std::string error = guard.LastError();
  switch (c.outcome) {
    case Outcome::PinningRefusal:
      EXPECT_EQ(error.rfind(std::string(service::kPinningRefusal) + "\n  Issuer   : ", 0), 0u)
          << error;
      // 23 is the length of the expected ending: 14 characters up to the name, line break
      // included, and 9 for "localhost".
      EXPECT_EQ(error.substr(error.size() - 23), "\n  Host     : localhost");
      break;
    case Outcome::PlatformRefusal:
      EXPECT_EQ(error.rfind(std::string(service::kPlatformRefusal) + "\n  Issuer   : ", 0), 0u)
          << error;
      EXPECT_EQ(error.substr(error.size() - 23), "\n  Host     : localhost");
      break;
    case Outcome::ForeignRefusal:
      EXPECT_EQ(error, "");
      break;
    // Not reached, as accepted cases returned above; it keeps the switch complete.
    case Outcome::Accepted:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CertGuardHandshakeTest, ::testing::ValuesIn(kCases),
                         [](const auto& test_info) {
                           std::string name = test_info.param.name;
                           // Test names may hold only letters, digits and underscores: "pinned
                           // issuer 1" becomes "pinned_issuer_1".
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

TEST(CertGuardHandshake, AnAcceptedHandshakeDoesNotClearAnEarlierRefusal) {
  if (!loopback::DomainIsLoopback()) GTEST_SKIP() << "the test build's domain is not localhost";
  TCertGuard guard;
  auto expired = loopback::StartService(Pki().expired);
  EXPECT_THROW(CallThroughGuard(guard, "localhost", expired->Port()),
               platform::CertificateRefusedError);
  const std::string refusal = guard.LastError();
  ASSERT_NE(refusal, "");
  auto good = loopback::StartService(Pki().good);
  CallThroughGuard(guard, "localhost", good->Port());
  // The record outlives a later success, so an empty LastError means no recorded refusal since the
  // guard was made, not that the last handshake went well.
  EXPECT_EQ(guard.LastError(), refusal);
}

TEST(CertGuardHandshake, TheProcessWideGuardIsTheOneWiredToTheComponents) {
  if (!loopback::DomainIsLoopback()) GTEST_SKIP() << "the test build's domain is not localhost";
  // Each call must give the same object, or the refusal recorded through one would be invisible
  // through the other.
  EXPECT_EQ(&CertGuard(), &CertGuard());
  auto unpinned = loopback::StartService(Pki().unpinned);
  EXPECT_THROW(CallThroughGuard(CertGuard(), "localhost", unpinned->Port()),
               platform::CertificateRefusedError);
  EXPECT_EQ(CertGuard().LastError().rfind(std::string(service::kPinningRefusal), 0), 0u);
  EXPECT_NE(CertGuard().LastIssuer().find("Tripbook Test Unpinned CA"), std::string::npos);
}

TEST(CertGuardHandshake, GuardsTheHttpClientToo) {
  if (!loopback::DomainIsLoopback()) GTEST_SKIP() << "the test build's domain is not localhost";
  TCertGuard guard;
  auto wrong = loopback::StartService(Pki().wrong_name);
  platform::HttpClient http;
  http.SetExtraTrustFile(Pki().root_file);
  http.SetOnValidateServerCertificate(guard.Handler());
  platform::MemoryStream stream;
  EXPECT_THROW(http.Get("https://localhost:" + std::to_string(wrong->Port()) + "/", stream),
               platform::CertificateRefusedError);
  // The text names the certificate the server showed, not just the host that was asked for.
  EXPECT_NE(guard.LastError().find("CN=wrong-name.invalid"), std::string::npos);
}

}  // namespace
