// The loopback support service for upload tests: a throw-away PKI made once
// per test program, the service started with one of its certificates and
// the credentials of this build's vault, and a REST connection that trusts
// the PKI's root.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "build_settings.h"
#include "service/rest_connection.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"

namespace upload_tests {

namespace sup = tools::support_service;

inline sup::TestPki& Pki() {
  static sup::TestPki pki;
  return pki;
}

inline std::string& PkiDirectory() {
  static std::string directory;
  return directory;
}

class PkiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/tbf-upload-pki-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    PkiDirectory() = made;
    Pki() = sup::MakeTestPki(PkiDirectory(),
                             sup::PkiNames{std::string(build_settings::kServiceDomain),
                                           std::string(build_settings::kPinnedIssuer1),
                                           std::string(build_settings::kPinnedIssuer2)});
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(PkiDirectory(), ignored);
  }
};

inline std::string ApiUser() {
  return RevealSecret(service::StoredSecret(sidApiUser), sidApiUser);
}
inline std::string ApiPassword() {
  return RevealSecret(service::StoredSecret(sidApiPassword), sidApiPassword);
}

inline std::unique_ptr<sup::SupportService> StartService(const sup::ServerIdentity& identity) {
  sup::ServiceConfig config;
  config.chain_file = identity.chain_file;
  config.key_file = identity.key_file;
  config.user_name = ApiUser();
  config.password = ApiPassword();
  auto service = std::make_unique<sup::SupportService>(config);
  service->Start();
  return service;
}

// Points a REST connection at the loopback service and trusts the test root.
inline void AimAt(service::TDSRestConnection& rest, const sup::SupportService& service) {
  rest.SetHost(std::string(build_settings::kServiceDomain));
  rest.SetPort(static_cast<uint16_t>(service.Port()));
  rest.SetExtraTrustFile(Pki().root_file);
}

}  // namespace upload_tests
