/*
 * Turns a host's command-line options into a chosen serial port and two configured server clients,
 * and explains a port that would not open. Options are first bound to a ConnectionOptions, which
 * parsing fills; UsePort and ConnectServers then check the values and throw UsageError for those
 * they refuse. Both hand the device library a plain pointer to an object that the caller receives
 * and must keep alive. OpenProblem applies only after an attach attempt, since it reads the error
 * codes that attempt left behind.
 */
#include "host/connection_options.h"

#include <sys/stat.h>

#include <charconv>
#include <optional>
#include <utility>

#include "build_settings.h"
#include "device/link/norcom.h"
#include "host/errors.h"
#include "host/input_bounds.h"
#include "host/parsing.h"
#include "host/port_access.h"
#include "host/usb_ports.h"
#include "platform/net/url.h"
#include "service/cert_guard.h"
#include "service/rest_connection.h"
#include "service/secret_vault.h"

namespace host {

namespace {

// The serial port's attach code for a device node that exists but could not be opened.
constexpr int32_t kOpenFailed = -2;

struct HostPort {
  std::string host;
  uint16_t port = 0;
};

// The stored credentials go to whatever server a host talks to, so another address may change
// the port and folder but not the host: only the hosts this build was made for.
void RequireBuildHost(const char* option, const std::string& host) {
  const std::string known[] = {platform::UrlHost(build_settings::kWebServerUrl),
                               std::string(build_settings::kRestHost),
                               std::string(build_settings::kServiceDomain)};
  for (const std::string& allowed : known) {
    // The match is exact, and an empty build setting matches nothing, so an empty host is refused
    // too.
    if (!allowed.empty() && host == allowed) return;
  }
  throw UsageError(
      UsageProblem(UsageProblem::Kind::kForeignHost, option, host, {known[0], known[1], known[2]}));
}

HostPort ParseHostPort(const std::string& text) {
  // Splits at the last colon: "example.org:8443" gives host "example.org" and digits "8443". A
  // colon in first place would leave the host empty, so it is refused like a missing one.
  const std::size_t colon = text.rfind(':');
  HostPort parsed;
  if (colon == std::string::npos || colon == 0) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNotHostPort, "--service", text));
  }
  parsed.host = text.substr(0, colon);
  const std::string digits = text.substr(colon + 1);
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), parsed.port);
  // Parsing into 16 bits rejects "65536" as out of range, and the end check rejects "80x", where
  // the conversion stops after two digits. Zero converts without error and needs its own test.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      parsed.port == 0) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNotPortNumber, "--service", digits));
  }
  RequireBuildHost("--service", parsed.host);
  return parsed;
}

std::string WebServerBase(const std::string& text) {
  // The prefix alone is eight characters long, so a longer text has something after it.
  if (text.rfind("https://", 0) != 0 || text.size() <= 8) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNotHttps, "--web-server", text));
  }
  RequireBuildHost("--web-server", platform::UrlHost(text));
  return text.back() == '/' ? text : text + "/";
}

}  // namespace

// CLI11 keeps references to these fields and writes them during parsing, so `options` must outlive
// the parse.
void AddPortOptions(CLI::App& app, ConnectionOptions& options, const OptionHelp& help) {
  app.add_option("--port", options.port, help.port);
  app.add_flag("--ftdi", options.ftdi, help.ftdi);
}

void AddServerOptions(CLI::App& app, ConnectionOptions& options, const OptionHelp& help) {
  app.add_option("--web-server", options.web_server, help.web_server)->group(help.servers_group);
  app.add_option("--service", options.service, help.service)->group(help.servers_group);
  app.add_option("--trust", options.trust_file, help.trust)->group(help.servers_group);
}

void AddConnectionOptions(CLI::App& app, ConnectionOptions& options, const OptionHelp& help) {
  AddPortOptions(app, options, help);
  AddServerOptions(app, options, help);
}

// Returns null without --port and leaves the library's current search in place.
std::unique_ptr<FixedUsbSerialSearch> UsePort(const ConnectionOptions& options) {
  if (options.port.empty()) return nullptr;
  struct stat info {};
  // stat follows links, so a symbolic link to a serial device passes the character device test
  // below.
  if (stat(options.port.c_str(), &info) != 0) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNoSuchPort, "--port", options.port));
  }
  if (!S_ISCHR(info.st_mode)) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNotSerialDevice, "--port", options.port));
  }
  bool ftdi = options.ftdi;
  // An explicit --ftdi skips the bus lookup. Otherwise a port that is not listed counts as not
  // FTDI.
  if (!ftdi) {
    const std::optional<UsbSerialDevice> listed = FindAcceptedPort(options.port);
    ftdi = listed && listed->ftdi;
  }
  auto search = std::make_unique<FixedUsbSerialSearch>(options.port, ftdi);
  SetUsbSerialSearch(search.get());
  return search;
}

// The device is assigned only at the end, so a refused option or an unreadable trust file throws
// before it is changed. It takes over the REST connection but gets only a pointer to the returned
// HTTP client.
std::unique_ptr<service::TNetHTTPClient> ConnectServers(TPathvaneSivrek& device,
                                                        const ConnectionOptions& options) {
  const std::string web_server = options.web_server.empty()
                                     ? std::string(build_settings::kWebServerUrl)
                                     : WebServerBase(options.web_server);
  auto rest = std::make_unique<service::TDSRestConnection>();
  if (!options.service.empty()) {
    const HostPort service = ParseHostPort(options.service);
    rest->SetHost(service.host);
    rest->SetPort(service.port);
  }
  auto http = std::make_unique<service::TNetHTTPClient>();
  if (!options.trust_file.empty()) {
    // Extra roots only add to what is trusted; the guard's pinning still decides.
    // A missing, unreadable or oversized file is a Failure here, not a refusal in the middle of
    // a handshake.
    ReadFileBytes(options.trust_file, kLargestTrustFile);
    http->SetExtraTrustFile(options.trust_file);
    rest->SetExtraTrustFile(options.trust_file);
  }
  http->SetOnValidateServerCertificate(CertGuard().Handler());
  rest->SetOnValidateCertificate(CertGuard().Handler());
  std::string user_name = RevealSecret(service::StoredSecret(sidApiUser), sidApiUser);
  std::string password = RevealSecret(service::StoredSecret(sidApiPassword), sidApiPassword);
  rest->SetUserName(user_name);
  rest->SetPassword(password);
  // Wiping has to follow both setters, which read the plain text from these strings.
  service::WipeString(user_name);
  service::WipeString(password);
  device.Http = http.get();
  device.Rest = std::move(rest);
  device.WebServer = web_server;
  return http;
}

std::optional<PortProblem> OpenProblem(const TPathvaneSivrek& device,
                                       const ConnectionOptions& options) {
  if (device.GeneralAttachError != kOpenFailed) return {};
  // Without --port the path is the one the library's own search settled on; if that is empty too,
  // there is nothing to report on.
  const std::string path = options.port.empty() ? Norcom()->Portname : options.port;
  if (path.empty()) return {};
  return FindPortProblem(path, CheckRefusedPort(path, Norcom()->AttachErrno));
}

std::string OpenProblemLine(const TPathvaneSivrek& device, const ConnectionOptions& options) {
  const std::optional<PortProblem> problem = OpenProblem(device, options);
  return problem ? PortProblemLine(*problem) : std::string();
}

}  // namespace host
