// The text rules and checks of the certificate guard, free of state so that
// each can be tested alone.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/net/server_certificate.h"

namespace service {

// The service domain and the two accepted issuing authorities.
struct CertPinning {
  std::string ServiceDomain;
  std::array<std::string, 2> PinnedIssuers;
};

// Pinning of this build.
CertPinning BuildCertPinning();

inline constexpr std::string_view kPinningRefusal =
    "Säkerhetsvarning: certifikatet avvisades, anslutningen avbröts.";
inline constexpr std::string_view kPlatformRefusal =
    "Säkerhetsvarning: operativsystemet underkände certifikatet, anslutningen avbröts.";

// Removes every character with a code of 32 or less from both ends.
std::string Trim(std::string_view text);
// ASCII A-Z to a-z; other characters unchanged.
std::string LowerCase(std::string_view text);
// Equal after mapping ASCII a-z to upper case.
bool SameText(std::string_view a, std::string_view b);

std::vector<std::string> SplitDistinguishedName(std::string_view S);
std::string CleanNamePart(std::string_view S);
bool IssuerIsPinned(std::string_view Issuer, const std::array<std::string, 2>& PinnedIssuers);
bool NameMatchesServiceDomain(std::string_view CertName, std::string_view ServiceDomain);
bool HostIsServiceHost(std::string_view Host, std::string_view ServiceDomain);

// The expiry line's form: local date and time as "YYYY-MM-DD HH:MM:SS".
std::string FormatExpiry(TDateTime expiry);

// `now` is the current local date-time.
bool CheckPinnedCertificate(const platform::ServerCertificate& Certificate,
                            const CertPinning& pinning, TDateTime now, std::string& Msg);
bool CheckServerCertificate(std::string_view Host, const platform::ServerCertificate& Certificate,
                            bool PlatformAccepted, const CertPinning& pinning, TDateTime now,
                            std::string& Msg);

}  // namespace service
