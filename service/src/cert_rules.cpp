/*
 * Decides whether a server certificate is good enough for a given host. CheckServerCertificate
 * sorts the hosts first: one outside the service domain keeps the platform's verdict, while a
 * service host must satisfy both the platform and CheckPinnedCertificate. Issuer and certificate
 * names arrive as one string of several parts, so both matchers split it and clean each part
 * before comparing. The reason for refusing a service host comes back as a multi-line text in Msg.
 */
#include "service/cert_rules.h"

#include <cstdio>

#include "build_settings.h"

namespace service {
namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBlank(char c) {
  // Control characters count as blank along with the space. The cast keeps bytes from 128 up from
  // turning negative and passing as blank too.
  return static_cast<unsigned char>(c) <= 32;
}

std::string RefusalText(std::string_view first_line, const platform::ServerCertificate& cert) {
  std::string text(first_line);
  text += "\n  Issuer   : " + cert.Issuer;
  text += "\n  CertName : " + cert.CertName;
  text += "\n  Subject  : " + cert.Subject;
  text += "\n  Expiry   : " + FormatExpiry(cert.Expiry);
  return text;
}

}  // namespace

CertPinning BuildCertPinning() {
  return CertPinning{
      std::string(build_settings::kServiceDomain),
      {std::string(build_settings::kPinnedIssuer1), std::string(build_settings::kPinnedIssuer2)}};
}

std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitDistinguishedName(std::string_view S) {
  std::vector<std::string> parts;
  std::string current;
  for (const char c : S) {
    if (c == ',' || c == ';' || c == '\r' || c == '\n') {
      // Empty pieces are dropped, so "a,,b" gives two parts and a CR LF pair acts as one break.
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string CleanNamePart(std::string_view S) {
  std::string part = Trim(S);
  // Without the size test a lone quote mark would match as both ends and be stripped to nothing.
  if (part.size() > 1 && part.front() == '"' && part.back() == '"') {
    part = Trim(std::string_view(part).substr(1, part.size() - 2));
  }
  return part;
}

bool IssuerIsPinned(std::string_view Issuer, const std::array<std::string, 2>& PinnedIssuers) {
  for (const std::string& raw : SplitDistinguishedName(Issuer)) {
    const std::string part = CleanNamePart(raw);
    for (const std::string& name : PinnedIssuers) {
      // The whole part must equal a pinned name, bare or after CN=: with the pin "Foo CA", "cn=foo
      // ca" matches and "CN=Foo CA 2" does not. One matching part is enough.
      if (SameText(part, name) || SameText(part, "CN=" + name)) return true;
    }
  }
  return false;
}

bool NameMatchesServiceDomain(std::string_view CertName, std::string_view ServiceDomain) {
  const std::string domain(ServiceDomain);
  for (const std::string& raw : SplitDistinguishedName(CertName)) {
    // Only the certificate's side is lowered, so ServiceDomain has to be given in lower case.
    std::string name = LowerCase(CleanNamePart(raw));
    if (name.rfind("cn=", 0) == 0) name = Trim(std::string_view(name).substr(3));
    // The dot in front of the domain keeps the match on a label border: for example.com,
    // a.example.com passes and badexample.com does not.
    if (name == domain || name == "*." + domain || EndsWith(name, "." + domain)) return true;
  }
  return false;
}

bool HostIsServiceHost(std::string_view Host, std::string_view ServiceDomain) {
  const std::string host = LowerCase(Trim(Host));
  const std::string domain(ServiceDomain);
  // An empty host counts as a service host, so a request whose host is unknown gets the strict
  // check instead of the platform's verdict alone.
  return host.empty() || host == domain || EndsWith(host, "." + domain);
}

std::string FormatExpiry(TDateTime expiry) {
  platform::DateParts date;
  platform::TimeParts time;
  platform::DecodeDateTime(expiry, date, time);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                time.hour, time.minute, time.second);
  return text;
}

bool CheckPinnedCertificate(const platform::ServerCertificate& Certificate,
                            const CertPinning& pinning, TDateTime now, std::string& Msg) {
  Msg.clear();
  const bool passed = IssuerIsPinned(Certificate.Issuer, pinning.PinnedIssuers) &&
                      NameMatchesServiceDomain(Certificate.CertName, pinning.ServiceDomain) &&
                      Certificate.Expiry > now;
  if (!passed) Msg = RefusalText(kPinningRefusal, Certificate);
  return passed;
}

bool CheckServerCertificate(std::string_view Host, const platform::ServerCertificate& Certificate,
                            bool PlatformAccepted, const CertPinning& pinning, TDateTime now,
                            std::string& Msg) {
  Msg.clear();
  // Msg stays empty on this way out, even when the platform refused the certificate.
  if (!HostIsServiceHost(Host, pinning.ServiceDomain)) return PlatformAccepted;
  const bool passed = CheckPinnedCertificate(Certificate, pinning, now, Msg);
  if (passed && PlatformAccepted) return true;
  // Msg is still empty only if pinning passed, so here the platform alone refused. When both
  // refuse, the pinning text is the one that is kept.
  if (Msg.empty()) Msg = RefusalText(kPlatformRefusal, Certificate);
  Msg += "\n  Host     : " + std::string(Host);
  return false;
}

}  // namespace service
