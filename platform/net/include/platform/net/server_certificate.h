// What the network components tell about a server's certificate.
#pragma once

#include <string>

#include "platform/datetime.h"

namespace platform {

struct ServerCertificate {
  // Subject distinguished name (RFC 2253 form, "CN=host,O=…"): the
  // certificate's name.
  std::string CertName;
  std::string Subject;
  // Issuer distinguished name (RFC 2253 form).
  std::string Issuer;
  // End of validity in local time.
  TDateTime Expiry = 0;
};

}  // namespace platform
