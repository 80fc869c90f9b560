/*
 * Decides whether a server's chain leads to a trusted root and its certificate fits the host.
 * TrustStore supplies the roots and PlatformAccepts runs a separate verification with them,
 * leaving the handshake's own context for the caller to update.
 */
#include "tls_verifier.h"

#include <arpa/inet.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace platform::detail {
namespace {

struct StoreCtxDeleter {
  void operator()(X509_STORE_CTX* ctx) const { X509_STORE_CTX_free(ctx); }
};

bool IsIpAddress(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

TrustStore::~TrustStore() {
  X509_STORE_free(store_);
}

X509_STORE* TrustStore::Get(const std::string& extra_file) {
  // The store is reused until the path changes. A rebuild frees the old one, so callers must not
  // keep the pointer across calls.
  if (store_ && built_for_ == extra_file) return store_;
  X509_STORE_free(store_);
  store_ = X509_STORE_new();
  built_for_ = extra_file;
  if (!store_) return nullptr;
  X509_STORE_set_default_paths(store_);
  if (!extra_file.empty()) X509_STORE_load_file(store_, extra_file.c_str());
  return store_;
}

bool PlatformAccepts(X509_STORE* store, X509_STORE_CTX* handshake, const std::string& host) {
  X509* leaf = X509_STORE_CTX_get0_cert(handshake);
  // Each set-up failure from here on counts as a refusal.
  if (!store || !leaf) return false;
  std::unique_ptr<X509_STORE_CTX, StoreCtxDeleter> ctx(X509_STORE_CTX_new());
  if (!ctx) return false;
  if (X509_STORE_CTX_init(ctx.get(), store, leaf, X509_STORE_CTX_get0_untrusted(handshake)) != 1) {
    return false;
  }
  // Selects OpenSSL's preset for certificates that identify a TLS server.
  X509_STORE_CTX_set_default(ctx.get(), "ssl_server");
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  if (host.empty()) return false;
  // Addresses and names are matched against different certificate entries, so each needs its own
  // setter.
  const int host_set = IsIpAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                                         : X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
  if (host_set != 1) return false;
  return X509_verify_cert(ctx.get()) == 1;
}

}  // namespace platform::detail
