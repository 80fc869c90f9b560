// The network side of a session: the maker's web server and REST service, reached as the
// window reaches them (certificate guard, stored credentials), at the build's addresses or at
// the ones the user gives (a test or staging server).
#include <charconv>
#include <memory>
#include <string>

#include "build_settings.h"
#include "errors.h"
#include "parsing.h"
#include "platform/net/url.h"
#include "service/cert_guard.h"
#include "service/rest_connection.h"
#include "service/secret_vault.h"
#include "session.h"

namespace cli {

namespace {

struct HostPort {
  std::string host;
  uint16_t port = 0;
};

// The stored credentials go to whatever server a session talks to, so another address may
// change the port and folder but not the host: only the hosts this build was made for.
void RequireBuildHost(const char* option, const std::string& host) {
  const std::string known[] = {platform::UrlHost(build_settings::kWebServerUrl),
                               std::string(build_settings::kRestHost),
                               std::string(build_settings::kServiceDomain)};
  for (const std::string& allowed : known) {
    if (!allowed.empty() && host == allowed) return;
  }
  throw UsageError(std::string(option) + ": only the hosts this build serves are allowed (" +
                   known[0] + ", " + known[1] + ", " + known[2] + "), got \"" + host + "\"");
}

HostPort ParseHostPort(const std::string& text) {
  const std::size_t colon = text.rfind(':');
  HostPort parsed;
  if (colon == std::string::npos || colon == 0) {
    throw UsageError("--service: expected HOST:PORT, got \"" + text + "\"");
  }
  parsed.host = text.substr(0, colon);
  const std::string digits = text.substr(colon + 1);
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), parsed.port);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      parsed.port == 0) {
    throw UsageError("--service: not a port: \"" + digits + "\"");
  }
  RequireBuildHost("--service", parsed.host);
  return parsed;
}

std::string WebServerBase(const std::string& text) {
  if (text.rfind("https://", 0) != 0 || text.size() <= 8) {
    throw UsageError("--web-server: an https address is needed, got \"" + text + "\"");
  }
  RequireBuildHost("--web-server", platform::UrlHost(text));
  return text.back() == '/' ? text : text + "/";
}

}  // namespace

void Session::ConnectServers() {
  const std::string web_server = options_.web_server.empty()
                                     ? std::string(build_settings::kWebServerUrl)
                                     : WebServerBase(options_.web_server);
  auto rest = std::make_unique<service::TDSRestConnection>();
  if (!options_.service.empty()) {
    const HostPort service = ParseHostPort(options_.service);
    rest->SetHost(service.host);
    rest->SetPort(service.port);
  }
  http_ = std::make_unique<service::TNetHTTPClient>();
  if (!options_.trust_file.empty()) {
    // Extra roots only add to what is trusted; the guard's pinning still decides.
    ReadFileBytes(options_.trust_file);  // a missing or unreadable file ends the command
    http_->SetExtraTrustFile(options_.trust_file);
    rest->SetExtraTrustFile(options_.trust_file);
  }
  http_->SetOnValidateServerCertificate(CertGuard().Handler());
  rest->SetOnValidateCertificate(CertGuard().Handler());
  std::string user_name = RevealSecret(service::StoredSecret(sidApiUser), sidApiUser);
  std::string password = RevealSecret(service::StoredSecret(sidApiPassword), sidApiPassword);
  rest->SetUserName(user_name);
  rest->SetPassword(password);
  service::WipeString(user_name);
  service::WipeString(password);
  device_->Http = http_.get();
  device_->Rest = std::move(rest);
  device_->WebServer = web_server;
}

}  // namespace cli
