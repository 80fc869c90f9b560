// The loopback support service and its throw-away PKI, for the network tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "build_settings.h"
#include "service/rest_connection.h"
#include "test_service.h"

namespace loopback {

namespace sup = tools::support_service;

using test_service::ApiPassword;
using test_service::ApiUser;
using test_service::Pki;
using test_service::StartService;

// The service domain of the test build must name this machine.
inline bool DomainIsLoopback() {
  return build_settings::kServiceDomain == "localhost";
}

// The service running with the test PKI's good certificate and a REST connection aimed at it,
// trusting the test root and signed in with this build's credentials.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!DomainIsLoopback()) GTEST_SKIP() << "the test build's domain is not localhost";
    service_ = StartService(Pki().good);
    rest_.SetHost("localhost");
    rest_.SetPort(static_cast<uint16_t>(service_->Port()));
    rest_.SetExtraTrustFile(Pki().root_file);
    rest_.SetUserName(ApiUser());
    rest_.SetPassword(ApiPassword());
  }

  std::unique_ptr<sup::SupportService> service_;
  service::TDSRestConnection rest_;
};

}  // namespace loopback
