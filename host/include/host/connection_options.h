// Where a host finds its unit and the maker's servers: the options --port, --ftdi,
// --web-server, --service and --trust, read with CLI11 and applied to the device object.
// Without them a host searches the USB bus and uses the servers the build was made for.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "host/option_help.h"
#include "host/port_access.h"
#include "service/net_http_client.h"

namespace host {

struct ConnectionOptions {
  std::string port;        // empty: search the USB bus
  bool ftdi = false;       // the port is the FTDI bridge of the older Pathvane models
  std::string web_server;  // base address of the web server, https; empty: the build's
  std::string service;     // HOST:PORT of the REST support service; empty: the build's
  std::string trust_file;  // PEM file of roots trusted besides the system's (test servers)
};

// --port and --ftdi, in the app's default group.
void AddPortOptions(CLI::App& app, ConnectionOptions& options,
                    const OptionHelp& help = EnglishOptionHelp());
// --web-server, --service and --trust, in a group of their own.
void AddServerOptions(CLI::App& app, ConnectionOptions& options,
                      const OptionHelp& help = EnglishOptionHelp());
// Both of the above.
void AddConnectionOptions(CLI::App& app, ConnectionOptions& options,
                          const OptionHelp& help = EnglishOptionHelp());

// With --port: checks that it is a character device (UsageError otherwise), installs a search
// that finds only that port (the FTDI bridge with --ftdi or when the bus lists it as one) and
// returns it; without --port, nothing is installed and the result is null. Keep the result
// while the device object may connect; after the device object is gone, call
// SetUsbSerialSearch(nullptr) before releasing it.
std::unique_ptr<FixedUsbSerialSearch> UsePort(const ConnectionOptions& options);

// Gives `device` its HTTP client, REST connection and WebServer for the maker's servers (the
// build's addresses unless the options say otherwise; only the build's hosts are allowed),
// behind the certificate guard, with the stored credentials. Returns the HTTP client, which the
// device borrows: keep it until the device object is released. UsageError for a malformed or
// foreign address, Failure for a trust file that cannot be read.
std::unique_ptr<service::TNetHTTPClient> ConnectServers(TPathvaneSivrek& device,
                                                        const ConnectionOptions& options);

// After a Connect that failed because the port would not open (GeneralAttachError -2): whether
// missing rights or another program holding the port are why (FindPortProblem). Nothing when
// the failure was another one or the check finds neither.
std::optional<PortProblem> OpenProblem(const TPathvaneSivrek& device,
                                       const ConnectionOptions& options);
// tripbook-unit's line for it (PortProblemLine); empty when there is none.
std::string OpenProblemLine(const TPathvaneSivrek& device, const ConnectionOptions& options);

}  // namespace host
