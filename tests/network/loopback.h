// A throw-away PKI made once per test program, and the loopback support
// service started with one of its certificates.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "build_settings.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"

namespace loopback {

namespace sup = tools::support_service;

inline sup::TestPki& Pki() {
  static sup::TestPki pki;
  return pki;
}

class PkiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/tbf-pki-XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    directory_ = made;
    Pki() =
        sup::MakeTestPki(directory_, sup::PkiNames{std::string(build_settings::kServiceDomain),
                                                   std::string(build_settings::kPinnedIssuer1),
                                                   std::string(build_settings::kPinnedIssuer2)});
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

 private:
  std::string directory_;
};

// The service credentials, revealed from the vault as the program does.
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

// The service domain of the test build must name this machine.
inline bool DomainIsLoopback() {
  return build_settings::kServiceDomain == "localhost";
}

}  // namespace loopback
