/*
 * Turns an OpenSSL certificate into the plain ServerCertificate that the validation handler
 * receives, with names as text and the expiry in local time. A part that cannot be read stays
 * empty or zero instead of raising an error.
 */
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>

#include "tls_verifier.h"

namespace platform::detail {
namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

std::string NameText(const X509_NAME* name) {
  if (!name) return {};
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  if (!bio) return {};
  // RFC 2253 order and escaping, but UTF-8 kept as it is.
  const unsigned long flags = XN_FLAG_RFC2253 & ~static_cast<unsigned long>(ASN1_STRFLGS_ESC_MSB);
  if (X509_NAME_print_ex(bio.get(), name, 0, flags) < 0) return {};
  // The pointer refers to memory owned by the BIO, so the text is copied before bio is destroyed.
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

TDateTime ExpiryLocal(const ASN1_TIME* time) {
  std::tm parts{};
  if (!time || ASN1_TIME_to_tm(time, &parts) != 1) return 0;
  // The parsed fields are in UTC, hence timegm; mktime would read them as local time and shift the
  // result.
  const std::time_t unix_seconds = timegm(&parts);
  return UtcToLocal(UnixToDateTime(static_cast<int64_t>(unix_seconds)));
}

}  // namespace

ServerCertificate DescribeCertificate(X509* certificate) {
  ServerCertificate described;
  // The names and times read below are borrowed from the certificate and must not be freed.
  if (!certificate) return described;
  described.Subject = NameText(X509_get_subject_name(certificate));
  described.CertName = described.Subject;
  described.Issuer = NameText(X509_get_issuer_name(certificate));
  described.Expiry = ExpiryLocal(X509_get0_notAfter(certificate));
  return described;
}

}  // namespace platform::detail
