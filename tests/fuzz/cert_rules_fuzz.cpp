// The certificate guard's text rules on arbitrary names and hosts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/cert_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The input is split into a name and a host at the first NUL, if any.
  const size_t cut = text.find('\0');
  const std::string_view name = text.substr(0, cut);
  const std::string_view host = cut == std::string_view::npos ? text : text.substr(cut + 1);
  const service::CertPinning pinning = service::BuildCertPinning();
  service::SplitDistinguishedName(name);
  service::CleanNamePart(name);
  service::IssuerIsPinned(name, pinning.PinnedIssuers);
  service::NameMatchesServiceDomain(name, pinning.ServiceDomain);
  service::HostIsServiceHost(host, pinning.ServiceDomain);
  service::Trim(name);
  service::LowerCase(name);
  service::SameText(name, host);
  return 0;
}
