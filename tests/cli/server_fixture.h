// An emulated unit and the maker's web server and REST service on loopback, which
// tripbook-unit reaches through --web-server, --service and --trust (the test PKI's root).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "build_settings.h"
#include "unit_fixture.h"
#include "web_loopback.h"

namespace cli_test {

class ServerUnitTest : public UnitTest {
 protected:
  // The options that point tripbook-unit at the loopback servers.
  std::vector<std::string> ServerOptions() const {
    return {"--web-server",
            web_loopback::BaseUrl(*web_),
            "--service",
            std::string(build_settings::kServiceDomain) + ":" + std::to_string(web_->Port()),
            "--trust",
            web_loopback::Pki().root_file};
  }
  std::vector<std::string> WithServers(const std::vector<std::string>& args) const {
    std::vector<std::string> all = ServerOptions();
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }
  Finished RunWithServers(const std::vector<std::string>& args) {
    return RunOnUnit(WithServers(args));
  }
  nlohmann::json JsonWithServers(const std::vector<std::string>& args, int expected_status = 0) {
    return JsonOnUnit(WithServers(args), expected_status);
  }

  // Puts a file below the web server's base address ("sivrek/a.bin").
  void Serve(const std::string& name, std::vector<uint8_t> bytes) {
    web_->SetFile(web_loopback::kRoot + name, std::move(bytes));
  }
  void Serve(const std::string& name, const std::string& text) {
    web_->SetFile(web_loopback::kRoot + name, text);
  }

  std::unique_ptr<web_loopback::sup::SupportService> web_ = web_loopback::StartWebServer();
};

}  // namespace cli_test
