// The loopback support service and its throw-away PKI, for the network tests.
#pragma once

#include "build_settings.h"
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

}  // namespace loopback
