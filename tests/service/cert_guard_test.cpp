// TCertGuard: what it records, under its lock, from several threads.
#include "service/cert_guard.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/clock.h"

namespace {

// Passes hand-made certificates and requests to TCertGuard::Validate, then reads back the verdict
// and the recorded error text and issuer. The bool argument carries the platform's verdict in and
// the final one out, so it has to be set again before every call. The guard keeps its record from
// one call to the next, which is why each test builds its own from the shared pinning.
const service::CertPinning kPinning{"kvarnlund.se", {"Pinned CA One", "Pinned CA Two"}};

platform::ServerCertificate Certificate(const std::string& name, const std::string& issuer) {
  platform::ServerCertificate certificate;
  certificate.CertName = "CN=" + name;
  certificate.Subject = "CN=" + name;
  certificate.Issuer = "CN=" + issuer;
  // TDateTime counts days, so this expiry lies 100 days ahead and is not what makes a certificate
  // fail here.
  certificate.Expiry = platform::CurrentClock().Now() + 100;
  return certificate;
}

platform::HttpRequest Request(const std::string& host) {
  return platform::HttpRequest{"GET", "https://" + host + ":443/api/server.dll"};
}

TEST(CertGuard, StartsEmptyAndRecordsARefusalOfTheServiceDomain) {
  TCertGuard guard(kPinning);
  EXPECT_EQ(guard.LastError(), "");
  EXPECT_EQ(guard.LastIssuer(), "");
  const auto request = Request("api.kvarnlund.se");
  bool accepted = true;
  guard.Validate(nullptr, &request, Certificate("api.kvarnlund.se", "Stranger CA"), accepted);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(guard.LastError().rfind("Säkerhetsvarning: certifikatet avvisades", 0), 0u);
  EXPECT_EQ(guard.LastIssuer(), "CN=Stranger CA");

  // A later accepted certificate leaves the record as it is.
  const std::string refusal = guard.LastError();
  accepted = true;
  guard.Validate(nullptr, &request, Certificate("api.kvarnlund.se", "Pinned CA Two"), accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(guard.LastError(), refusal);
}

TEST(CertGuard, AForeignRefusalRecordsAnEmptyTextAndTheIssuer) {
  TCertGuard guard(kPinning);
  const auto request = Request("example.com");
  bool accepted = true;
  guard.Validate(nullptr, &request, Certificate("api.kvarnlund.se", "Stranger CA"), accepted);
  EXPECT_TRUE(accepted);  // the platform's verdict stands
  EXPECT_EQ(guard.LastIssuer(), "");

  // The platform has already refused, and a foreign host has no pinning text, so only the issuer
  // is recorded.
  bool refused = false;
  guard.Validate(nullptr, &request, Certificate("example.com", "Foreign CA"), refused);
  EXPECT_FALSE(refused);
  EXPECT_EQ(guard.LastError(), "");
  EXPECT_EQ(guard.LastIssuer(), "CN=Foreign CA");
}

TEST(CertGuard, ARequestWithoutUrlGetsTheFullPinning) {
  TCertGuard guard(kPinning);
  bool accepted = true;
  // Without a request there is no host, and an empty host is held to the pinning like the
  // service's own.
  guard.Validate(nullptr, nullptr, Certificate("example.com", "Foreign CA"), accepted);
  EXPECT_FALSE(accepted);
  EXPECT_NE(guard.LastError().find("\n  Host     : "), std::string::npos);
}

TEST(CertGuard, HandshakesOnSeveralThreadsWhileTheTextIsRead) {
  TCertGuard guard(kPinning);
  const auto request = Request("kvarnlund.se");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&guard, &request, t] {
      for (int i = 0; i < 500; ++i) {
        bool accepted = true;
        // For any i two of the four threads expect a refusal and two an acceptance, so a verdict
        // leaking between calls would show.
        const bool refuse = (i + t) % 2 == 0;
        guard.Validate(nullptr, &request,
                       Certificate("kvarnlund.se", refuse ? "Stranger CA" : "Pinned CA One"),
                       accepted);
        EXPECT_EQ(accepted, !refuse);
        const std::string text = guard.LastError();
        EXPECT_TRUE(text.empty() || text.rfind("Säkerhetsvarning", 0) == 0);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Acceptances record nothing, so this holds whichever thread finishes last.
  EXPECT_EQ(guard.LastIssuer(), "CN=Stranger CA");
}

}  // namespace
