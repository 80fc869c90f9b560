// The certificate guard's text rules and decisions, case by case.
#include "service/cert_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using service::CertPinning;

// Tests the rules from the bottom up: trimming, ASCII case and the splitting of distinguished
// names, then the issuer, name and host matches built on them, and last the two decisions that
// combine these with the expiry and the platform's verdict. The time is passed in as an argument,
// so the fixed Now() makes every expiry case repeatable. Most tests walk a table and print the
// failing row's input or name.
const std::string kIssuer1 = "Example Secure Server Issuing CA 2024 G1x";  // 41 characters
const std::string kIssuer2 = "Example RSA Domain Validation CA G2xx";      // 37 characters
const CertPinning kPinning{"kvarnlund.se", {kIssuer1, kIssuer2}};
// A function, not a constant: the date module may not be initialised before this file.
TDateTime Now() {
  return platform::EncodeDateTime(2025, 6, 1, 12, 0, 0);
}

platform::ServerCertificate Certificate(std::string name, std::string issuer, TDateTime expiry) {
  platform::ServerCertificate certificate;
  certificate.CertName = std::move(name);
  // Built from the stored CertName, because name has already been moved from.
  certificate.Subject = certificate.CertName + ",O=Kvarnlund AB";
  certificate.Issuer = std::move(issuer);
  certificate.Expiry = expiry;
  return certificate;
}

TEST(CertRules, PinnedNamesHaveTheirExpectedLengths) {
  EXPECT_EQ(kIssuer1.size(), 41u);
  EXPECT_EQ(kIssuer2.size(), 37u);
}

TEST(CertRules, TrimRemovesControlCharactersAndBlanksAtBothEnds) {
  // Everything up to and including the blank (0x20) goes at the ends, while the blank between c
  // and d stays.
  EXPECT_EQ(service::Trim(" \t\x01\r\nabc d \x1F\x20"), "abc d");
  EXPECT_EQ(service::Trim("   "), "");
  EXPECT_EQ(service::Trim(""), "");
  // The UTF-8 bytes of å are above 0x7F and negative where char is signed, so a signed comparison
  // with the blank would strip them.
  EXPECT_EQ(service::Trim("å "), "å");
}

TEST(CertRules, CaseRulesTouchOnlyAsciiLetters) {
  EXPECT_EQ(service::LowerCase("CN=ÅÄÖ.Example"), "cn=ÅÄÖ.example");
  EXPECT_TRUE(service::SameText("Abc-1", "aBC-1"));
  // Only A to Z are folded, so Å and å remain different bytes.
  EXPECT_FALSE(service::SameText("Åbc", "åbc"));
  EXPECT_FALSE(service::SameText("abc", "abcd"));
}

TEST(CertRules, SplitDistinguishedNameDropsOnlyEmptyParts) {
  using Parts = std::vector<std::string>;
  // Comma, semicolon, CR and LF all separate. The empty parts inside ";;" and "\r\n" vanish, but
  // the blank before O=b is kept for CleanNamePart to remove.
  EXPECT_EQ(service::SplitDistinguishedName("CN=a, O=b;;C=c\r\nX"),
            (Parts{"CN=a", " O=b", "C=c", "X"}));
  EXPECT_EQ(service::SplitDistinguishedName("a,  ,b,"), (Parts{"a", "  ", "b"}));
  EXPECT_TRUE(service::SplitDistinguishedName(",;\r\n").empty());
}

TEST(CertRules, CleanNamePartTrimsAndDropsSurroundingQuotes) {
  EXPECT_EQ(service::CleanNamePart("  \" x y \"  "), "x y");
  // A lone quote is both the first and the last character, so a pair needs at least two characters
  // before it is removed.
  EXPECT_EQ(service::CleanNamePart("\""), "\"");
  EXPECT_EQ(service::CleanNamePart("\"\""), "");
  EXPECT_EQ(service::CleanNamePart("\"abc"), "\"abc");
  EXPECT_EQ(service::CleanNamePart(" CN=x "), "CN=x");
}

TEST(CertRules, IssuerIsPinned) {
  struct Case {
    std::string issuer;
    bool pinned;
  };
  // A pinned name has to equal a whole cleaned part, with or without "CN=" and in any case. One
  // extra character, as in the "x" and " extra" rows, is enough to fail, so a prefix or substring
  // search would be wrong.
  const Case cases[] = {
      {"CN=" + kIssuer2 + ", O=Example Ltd, C=GB", true},
      {"cn=" + service::LowerCase(kIssuer2) + ",O=Example", true},
      {"\"" + kIssuer1 + "\"", true},
      {"O=Example;  " + kIssuer1 + "  ", true},
      {"C=SE\nCN=" + kIssuer1, true},
      {"CN=Some Other CA, O=" + kIssuer1 + "x", false},
      {"CN=" + kIssuer1 + " extra", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(service::IssuerIsPinned(c.issuer, kPinning.PinnedIssuers), c.pinned) << c.issuer;
  }
}

TEST(CertRules, NameMatchesServiceDomain) {
  struct Case {
    const char* name;
    bool matches;
  };
  // A name matches when it is the domain itself or ends in a dot and the domain, which is why
  // "evilkvarnlund.se" fails. Quotes around a whole part come off before "CN=" is looked for, but
  // "CN = " with blanks is not taken as that prefix.
  const Case cases[] = {
      {"cn=*.kvarnlund.se", true},
      {"CN=api.kvarnlund.se, O=Kvarnlund", true},
      {"deep.api.KVARNLUND.SE", true},
      {"kvarnlund.se", true},
      {"O=Kvarnlund, CN = \"kvarnlund.se\"", false},
      {"O=Kvarnlund;\"CN=kvarnlund.se\"", true},
      {"evilkvarnlund.se", false},
      {"CN=kvarnlund.se.example.com", false},
      {"CN=*.kvarnlund.se.example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(service::NameMatchesServiceDomain(c.name, kPinning.ServiceDomain), c.matches)
        << c.name;
  }
}

TEST(CertRules, HostIsServiceHost) {
  struct Case {
    const char* host;
    bool service_host;
  };
  // Blanks and case are ignored, and an empty host counts as the service's own, so an unknown host
  // gets the stricter check.
  const Case cases[] = {
      {"  KVARNLUND.SE  ", true},  {"", true},
      {"api.kvarnlund.se", true},  {"xkvarnlund.se", false},
      {"kvarnlund.se.com", false}, {"127.0.0.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(service::HostIsServiceHost(c.host, kPinning.ServiceDomain), c.service_host) << c.host;
  }
}

TEST(CertRules, ExpiryIsShownAsLocalDateAndTime) {
  // All fields differ, so swapped ones would show, and the single digits prove the zero padding.
  EXPECT_EQ(service::FormatExpiry(platform::EncodeDateTime(2025, 1, 2, 3, 4, 5)),
            "2025-01-02 03:04:05");
}

TEST(CertRules, PinningRefusalTextHasItsFiveLines) {
  const auto certificate =
      Certificate("CN=api.kvarnlund.se", "CN=" + kIssuer1, Now() - 1.0);  // expired yesterday
  // The old content shows that a refusal replaces the text instead of adding to it.
  std::string msg = "old";
  EXPECT_FALSE(service::CheckPinnedCertificate(certificate, kPinning, Now(), msg));
  EXPECT_EQ(msg,
            "Säkerhetsvarning: certifikatet avvisades, anslutningen avbröts.\n"
            "  Issuer   : CN=" +
                kIssuer1 +
                "\n"
                "  CertName : CN=api.kvarnlund.se\n"
                "  Subject  : CN=api.kvarnlund.se,O=Kvarnlund AB\n"
                "  Expiry   : 2025-05-31 12:00:00");
}

TEST(CertRules, CheckPinnedCertificateTestsIssuerNameAndExpiry) {
  struct Case {
    const char* name;
    platform::ServerCertificate certificate;
    bool passes;
  };
  // Each failing row breaks one condition only. 0.001 of a day is about 86 seconds, and the last
  // row shows that the expiry must lie strictly after the current time.
  const Case cases[] = {
      {"all good", Certificate("CN=kvarnlund.se", "CN=" + kIssuer1, Now() + 30), true},
      {"second issuer", Certificate("CN=*.kvarnlund.se", "CN=" + kIssuer2, Now() + 30), true},
      {"unpinned issuer", Certificate("CN=kvarnlund.se", "CN=Other CA", Now() + 30), false},
      {"wrong name", Certificate("CN=kvarnlund.com", "CN=" + kIssuer1, Now() + 30), false},
      {"expired", Certificate("CN=kvarnlund.se", "CN=" + kIssuer1, Now() - 0.001), false},
      {"expires now", Certificate("CN=kvarnlund.se", "CN=" + kIssuer1, Now()), false},
  };
  for (const Case& c : cases) {
    std::string msg;
    EXPECT_EQ(service::CheckPinnedCertificate(c.certificate, kPinning, Now(), msg), c.passes)
        << c.name;
    EXPECT_EQ(msg.empty(), c.passes) << c.name;
  }
}

TEST(CertRules, CheckServerCertificateDecides) {
  const auto good = Certificate("CN=kvarnlund.se", "CN=" + kIssuer1, Now() + 30);
  const auto unpinned = Certificate("CN=kvarnlund.se", "CN=Other CA", Now() + 30);
  struct Case {
    const char* name;
    const char* host;
    const platform::ServerCertificate* certificate;
    bool platform_verdict;
    bool accepted;
    const char* first_line;  // "" for no text
  };
  // A service host needs both verdicts, and the pinning text wins when both refuse. For a foreign
  // host the platform's verdict stands alone and no text is written, even on refusal.
  const Case cases[] = {
      {"service, both accept", "kvarnlund.se", &good, true, true, ""},
      {"service, platform refuses", "api.kvarnlund.se", &good, false, false,
       "Säkerhetsvarning: operativsystemet underkände certifikatet, anslutningen avbröts."},
      {"service, pinning refuses", "kvarnlund.se", &unpinned, true, false,
       "Säkerhetsvarning: certifikatet avvisades, anslutningen avbröts."},
      {"service, both refuse", "kvarnlund.se", &unpinned, false, false,
       "Säkerhetsvarning: certifikatet avvisades, anslutningen avbröts."},
      {"no host is a service host", "", &unpinned, true, false,
       "Säkerhetsvarning: certifikatet avvisades, anslutningen avbröts."},
      {"foreign, platform accepts", "example.com", &unpinned, true, true, ""},
      {"foreign, platform refuses", "example.com", &good, false, false, ""},
  };
  for (const Case& c : cases) {
    std::string msg = "old";
    EXPECT_EQ(service::CheckServerCertificate(c.host, *c.certificate, c.platform_verdict, kPinning,
                                              Now(), msg),
              c.accepted)
        << c.name;
    if (std::string(c.first_line).empty()) {
      EXPECT_EQ(msg, "") << c.name;
    } else {
      EXPECT_EQ(msg.substr(0, msg.find('\n')), c.first_line) << c.name;
      // The host is the last line, present even when the host is empty. Five line breaks make six
      // lines: the message, four certificate fields and the host.
      EXPECT_EQ(msg.substr(msg.rfind('\n')), "\n  Host     : " + std::string(c.host)) << c.name;
      EXPECT_EQ(std::count(msg.begin(), msg.end(), '\n'), 5) << c.name;
    }
  }
}

}  // namespace
