/*
 * Generates a small certificate hierarchy with OpenSSL and writes it to PEM files, so that tests
 * can present server certificates that differ in issuer, name or validity. MakeTestPki first
 * creates the authorities in memory, parents before children because a child is signed with its
 * parent's key. It then issues the server identities from them and returns the file paths. Only
 * the first root is written as the root file; the second root is kept out of it, so chains below
 * it do not lead there. Check turns the OpenSSL and file failures passed to it into exceptions,
 * and the owning pointers release what was already created.
 */
#include "support_service/test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace tools::support_service {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct FileClose {
  void operator()(FILE* file) const { std::fclose(file); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what + " failed");
}

Key NewKey() {
  Key key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

// The context gives OpenSSL the issuer and subject certificates, from which values such as "hash"
// and "keyid" are computed. The subject's public key must therefore already be set.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(extension != nullptr, "certificate extension");
  // X509_add_ext stores a copy, so the local extension still has to be freed here.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// Validity is counted in days from now, and negative values lie in the past: the defaults run from
// yesterday to a year ahead.
struct CertPlan {
  std::string common_name;
  std::string subject_alt_name;  // "" for a CA
  bool is_ca = false;
  long not_before_days = -1;
  long not_after_days = 365;
};

// A null issuer and issuer key make a self-signed certificate. The new certificate keeps its own
// reference to the key, and the issuer is only borrowed during the call.
Cert MakeCert(const CertPlan& plan, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key,
              long serial) {
  Cert cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The field counts from zero, so 2 means X.509 version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), plan.not_before_days * 86400L);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), plan.not_after_days * 86400L);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>("Tripbook Test PKI"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(plan.common_name.c_str()), -1,
                             -1, 0);
  // A self-signed certificate names itself as issuer, so its subject must be complete before it is
  // copied below.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (plan.is_ca) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), signer, NID_subject_alt_name, plan.subject_alt_name.c_str());
  }
  AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // The key identifier is copied from the issuer's own subject key identifier, which each
  // certificate made here carries.
  if (issuer) AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  // Signing comes last because the signature covers all fields and extensions. X509_sign returns
  // the signature length, hence the test for more than zero.
  Check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::unique_ptr<FILE, FileClose> OpenForWriting(const std::string& path) {
  std::unique_ptr<FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
  Check(file != nullptr, "opening a PEM file");
  return file;
}

void WriteCerts(const std::string& path, std::initializer_list<X509*> certs) {
  auto file = OpenForWriting(path);
  for (X509* cert : certs) Check(PEM_write_X509(file.get(), cert) == 1, "writing a certificate");
}

// With no cipher given, the key is written unencrypted and can be loaded without a passphrase.
void WriteKey(const std::string& path, EVP_PKEY* key) {
  auto file = OpenForWriting(path);
  Check(PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "writing a key");
}

struct Authority {
  Key key;
  Cert cert;
};

}  // namespace

TestPki MakeTestPki(const std::string& directory, const PkiNames& names) {
  std::filesystem::create_directories(directory);
  const std::string dir = directory + "/";
  long serial = 1000;

  // The counter is shared with the server lambda and raised before use, so serials run on from
  // 1001 without repeats under an issuer.
  auto authority = [&serial](const std::string& name, const Authority* parent) {
    Authority made{NewKey(), nullptr};
    made.cert = MakeCert(CertPlan{name, "", true, -2, 3650}, made.key.get(),
                         parent ? parent->cert.get() : nullptr,
                         parent ? parent->key.get() : nullptr, ++serial);
    return made;
  };
  const Authority root = authority("Tripbook Test Root CA", nullptr);
  const Authority pinned_1 = authority(names.pinned_issuer_1, &root);
  const Authority pinned_2 = authority(names.pinned_issuer_2, &root);
  const Authority unpinned = authority("Tripbook Test Unpinned CA", &root);
  const Authority stranger_root = authority("Tripbook Untrusted Root CA", nullptr);
  // Bears the same name as the first pinned issuer but has another key and another root, so only a
  // check of the key or chain tells them apart.
  const Authority stranger_pinned = authority(names.pinned_issuer_1, &stranger_root);

  TestPki pki;
  pki.root_file = dir + "root.pem";
  WriteCerts(pki.root_file, {root.cert.get()});

  auto server = [&](const std::string& file_name, const std::string& common_name,
                    const std::string& alt_name, const Authority& issuer, long not_before,
                    long not_after) {
    Key key = NewKey();
    Cert cert = MakeCert(CertPlan{common_name, alt_name, false, not_before, not_after}, key.get(),
                         issuer.cert.get(), issuer.key.get(), ++serial);
    ServerIdentity identity{dir + file_name + ".chain.pem", dir + file_name + ".key.pem"};
    // The server's certificate goes first and its issuer second, the order a TLS server sends
    // them; the root is left to the root file.
    WriteCerts(identity.chain_file, {cert.get(), issuer.cert.get()});
    WriteKey(identity.key_file, key.get());
    return identity;
  };
  const std::string& domain = names.service_domain;
  const std::string domain_san = "DNS:" + domain;
  pki.good = server("good", domain, domain_san, pinned_1, -1, 365);
  pki.good_issuer_2 = server("good-issuer-2", domain, domain_san, pinned_2, -1, 365);
  pki.wrong_name =
      server("wrong-name", "wrong-name.invalid", "DNS:wrong-name.invalid", pinned_1, -1, 365);
  // The validity ran from 30 days ago to yesterday, while name and issuer match the good identity,
  // leaving the dates as the reason to refuse it.
  pki.expired = server("expired", domain, domain_san, pinned_1, -30, -1);
  pki.unpinned = server("unpinned", domain, domain_san, unpinned, -1, 365);
  pki.untrusted = server("untrusted", domain, domain_san, stranger_pinned, -1, 365);
  pki.foreign = server("foreign", "127.0.0.1", "IP:127.0.0.1", unpinned, -1, 365);
  pki.foreign_untrusted =
      server("foreign-untrusted", "127.0.0.1", "IP:127.0.0.1", stranger_pinned, -1, 365);
  return pki;
}

}  // namespace tools::support_service
