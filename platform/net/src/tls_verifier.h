// The platform's own verdict on a server certificate: OpenSSL's chain
// verification against the system trust store (plus an optional extra PEM
// file) and its host-name check.
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string>

#include "platform/net/server_certificate.h"

namespace platform::detail {

class TrustStore {
 public:
  TrustStore() = default;
  ~TrustStore();
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  // Built on first use from the system store and `extra_file`.
  X509_STORE* Get(const std::string& extra_file);

 private:
  X509_STORE* store_ = nullptr;
  std::string built_for_;
};

// Verifies the chain the server sent (as found in the handshake's store
// context) against `store` for `host` (a name or an IP address).
bool PlatformAccepts(X509_STORE* store, X509_STORE_CTX* handshake, const std::string& host);

ServerCertificate DescribeCertificate(X509* certificate);

}  // namespace platform::detail
