// A throw-away certificate authority for tests and the loopback demo: a root,
// two intermediates named like the build's pinned issuers, one unpinned
// intermediate, a second root that nobody trusts, and server certificates.
#pragma once

#include <string>

namespace tools::support_service {

struct PkiNames {
  std::string service_domain;   // names the service certificates
  std::string pinned_issuer_1;  // common names of the two pinned intermediates
  std::string pinned_issuer_2;
};

// A server certificate chain (leaf, then its intermediate) and its key, as PEM files.
struct ServerIdentity {
  std::string chain_file;
  std::string key_file;
};

struct TestPki {
  std::string root_file;         // the root to trust
  ServerIdentity good;           // service domain, first pinned issuer
  ServerIdentity good_issuer_2;  // service domain, second pinned issuer
  ServerIdentity wrong_name;     // "wrong-name.invalid", first pinned issuer
  ServerIdentity expired;        // service domain, first pinned issuer, expired yesterday
  ServerIdentity unpinned;       // service domain, unpinned intermediate of the trusted root
  // Service domain from an intermediate named like the first pinned issuer
  // under a root that is not trusted.
  ServerIdentity untrusted;
  ServerIdentity foreign;            // IP address 127.0.0.1, unpinned intermediate
  ServerIdentity foreign_untrusted;  // IP address 127.0.0.1, the untrusted root's intermediate
};

// Writes the authority into `directory` (created if needed). Throws
// std::runtime_error when OpenSSL or the file system fails.
TestPki MakeTestPki(const std::string& directory, const PkiNames& names);

}  // namespace tools::support_service
