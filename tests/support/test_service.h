// The loopback services' common ground: a throw-away PKI made once per test program (the
// library registers it as a GoogleTest environment), the stored credentials as the program
// reveals them, and the support service started with one of the PKI's certificates.
#pragma once

#include <memory>
#include <string>

#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"

namespace test_service {

namespace sup = tools::support_service;

// Filled before the first test runs.
sup::TestPki& Pki();

// A stored credential, revealed from the vault as the program does.
std::string Stored(TSecretId id);
inline std::string ApiUser() {
  return Stored(sidApiUser);
}
inline std::string ApiPassword() {
  return Stored(sidApiPassword);
}

// The support service with the REST credentials of this build, already listening.
std::unique_ptr<sup::SupportService> StartService(const sup::ServerIdentity& identity);

}  // namespace test_service
