/*
 * Puts a client's certificate validation event through the pinning rules and keeps the text and
 * issuer of the latest refusal. Handler gives out a callback that ends in Validate, which passes
 * the host, the platform's verdict and the current time to the rules and writes the final verdict
 * back through Accepted. FLock guards the two remembered strings, so they can be read while
 * another thread validates.
 */
#include "service/cert_guard.h"

#include "platform/clock.h"

TCertGuard::TCertGuard() : TCertGuard(service::BuildCertPinning()) {}

TCertGuard::TCertGuard(service::CertPinning pinning) : pinning_(std::move(pinning)) {}

TCertGuard::~TCertGuard() = default;

void TCertGuard::Validate(const void* /*Sender*/, const platform::HttpRequest* ARequest,
                          const platform::ServerCertificate& Certificate, bool& Accepted) {
  const std::string host = ARequest ? ARequest->Host() : std::string();
  std::string msg;
  Accepted = service::CheckServerCertificate(host, Certificate, Accepted, pinning_,
                                             platform::CurrentClock().Now(), msg);
  // An accepted certificate leaves an earlier refusal in place, so LastError speaks of the last
  // refusal, not of the last connection.
  if (!Accepted) {
    std::lock_guard lock(FLock);
    FLastError = msg;
    FLastIssuer = Certificate.Issuer;
  }
}

std::string TCertGuard::LastError() const {
  std::lock_guard lock(FLock);
  return FLastError;
}

std::string TCertGuard::LastIssuer() const {
  std::lock_guard lock(FLock);
  return FLastIssuer;
}

platform::CertificateValidationEvent TCertGuard::Handler() {
  // The callback holds a bare this, so the guard must outlive each client that keeps it.
  return [this](const platform::HttpClient& sender, const platform::HttpRequest* request,
                const platform::ServerCertificate& certificate,
                bool& accepted) { Validate(&sender, request, certificate, accepted); };
}

namespace {
// Created while the program's modules initialise, released when they finalise.
TCertGuard& ProcessGuard() {
  static TCertGuard guard;
  return guard;
}
[[maybe_unused]] TCertGuard& kCreatedAtStart = ProcessGuard();
}  // namespace

TCertGuard& CertGuard() {
  return ProcessGuard();
}
