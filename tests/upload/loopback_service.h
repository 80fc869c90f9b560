// The loopback support service for upload tests: a throw-away PKI made once
// per test program, the service started with one of its certificates and
// the credentials of this build's vault, and a REST connection that trusts
// the PKI's root.
#pragma once

#include <string>

#include "build_settings.h"
#include "service/rest_connection.h"
#include "test_service.h"

namespace upload_tests {

namespace sup = tools::support_service;

using test_service::ApiPassword;
using test_service::ApiUser;
using test_service::Pki;
using test_service::StartService;

// Points a REST connection at the loopback service and trusts the test root.
inline void AimAt(service::TDSRestConnection& rest, const sup::SupportService& service) {
  rest.SetHost(std::string(build_settings::kServiceDomain));
  rest.SetPort(static_cast<uint16_t>(service.Port()));
  rest.SetExtraTrustFile(Pki().root_file);
}

}  // namespace upload_tests
