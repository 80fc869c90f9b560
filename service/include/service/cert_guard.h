// The process-wide certificate guard: wired to the certificate-validation
// events of both network components, it adds pinning for the service domain
// and records why it refused a certificate.
#pragma once

#include <mutex>
#include <string>

#include "platform/net/http_client.h"
#include "service/cert_rules.h"

class TCertGuard {
 public:
  // Pinning of this build.
  TCertGuard();
  explicit TCertGuard(service::CertPinning pinning);
  virtual ~TCertGuard();
  TCertGuard(const TCertGuard&) = delete;
  TCertGuard& operator=(const TCertGuard&) = delete;

  // `Accepted`: the platform's verdict on entry, the guard's on return.
  void Validate(const void* Sender, const platform::HttpRequest* ARequest,
                const platform::ServerCertificate& Certificate, bool& Accepted);

  std::string LastError() const;
  std::string LastIssuer() const;

  // A handler for the certificate-validation event of a network component.
  platform::CertificateValidationEvent Handler();

 private:
  const service::CertPinning pinning_;
  mutable std::mutex FLock;
  std::string FLastError;
  std::string FLastIssuer;
};

// The guard of this process, created before main() runs and released after it.
TCertGuard& CertGuard();
