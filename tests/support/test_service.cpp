/*
 * A GoogleTest environment fills the shared PKI object in SetUp, and tests then hand one of its
 * identities to StartService. The identity's certificate and key are passed on as file names, so
 * start services before TearDown deletes the directory.
 */
#include "test_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "build_settings.h"

namespace test_service {

namespace {

class PkiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place; the result points into it and
    // is copied to directory_ before SetUp returns.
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
    // With an error_code a failed removal is ignored instead of throwing out of TearDown.
    std::filesystem::remove_all(directory_, ignored);
  }

 private:
  std::string directory_;
};

// Registered with the first use of Pki(), which pulls this file into the test program.
::testing::Environment* const kPkiEnvironment =
    ::testing::AddGlobalTestEnvironment(new PkiEnvironment);

}  // namespace

sup::TestPki& Pki() {
  // Built on the first call, so static initialisation order does not matter.
  static sup::TestPki pki;
  return pki;
}

std::string Stored(TSecretId id) {
  return RevealSecret(service::StoredSecret(id), id);
}

std::unique_ptr<sup::SupportService> StartService(const sup::ServerIdentity& identity) {
  sup::ServiceConfig config;
  config.chain_file = identity.chain_file;
  config.key_file = identity.key_file;
  config.user_name = ApiUser();
  config.password = ApiPassword();
  auto service = std::make_unique<sup::SupportService>(config);
  service->Start();
  return service;
}

}  // namespace test_service
