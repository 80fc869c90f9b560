// The maker's web server and REST service on loopback for the server-content
// tests: a throw-away PKI made once per test program, the service with the two
// protected folders behind this build's stored credentials, and a device
// object whose HTTP client and REST connection trust the PKI.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "build_settings.h"
#include "device/pathvane_sivrek.h"
#include "device_test.h"
#include "service/net_http_client.h"
#include "service/rest_connection.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"
#include "test_service.h"

namespace web_loopback {

namespace sup = tools::support_service;

// Where the files lie on the loopback web server.
inline constexpr char kRoot[] = "/files/";

using test_service::Pki;
using test_service::Stored;

inline std::unique_ptr<sup::SupportService> StartWebServer() {
  sup::ServiceConfig config;
  config.chain_file = Pki().good.chain_file;
  config.key_file = Pki().good.key_file;
  config.user_name = Stored(sidApiUser);
  config.password = Stored(sidApiPassword);
  config.web_root = kRoot;
  auto service = std::make_unique<sup::SupportService>(config);
  service->ProtectArea(
      {std::string(kRoot) + "sivrek/", Stored(sidSivrekUser), Stored(sidSivrekPassword)});
  service->ProtectArea(
      {std::string(kRoot) + "quillon/", Stored(sidQuillonUser), Stored(sidQuillonPassword)});
  service->Start();
  return service;
}

inline std::string BaseUrl(const sup::SupportService& service) {
  return "https://" + std::string(build_settings::kServiceDomain) + ":" +
         std::to_string(service.Port()) + kRoot;
}

// A device object (DeviceTest, in the environment's time zone, its memo attached) wired to the
// loopback web server; the test thread is the main thread.
class WebTest : public test_support::DeviceTest {
 protected:
  explicit WebTest(TDateTime local_now = LocalNow()) : DeviceTest(nullptr, local_now) {
    http_.SetExtraTrustFile(Pki().root_file);
    device_->Http = &http_;
    device_->WebServer = BaseUrl(*web_);
    auto rest = std::make_unique<service::TDSRestConnection>();
    rest->SetHost(std::string(build_settings::kServiceDomain));
    rest->SetPort(static_cast<uint16_t>(web_->Port()));
    rest->SetExtraTrustFile(Pki().root_file);
    rest->SetUserName(Stored(sidApiUser));
    rest->SetPassword(Stored(sidApiPassword));
    device_->Rest = std::move(rest);
    device_->Memo = &memo_;
  }
  ~WebTest() override {
    // Work still queued uses the HTTP client and the service, which go before DeviceTest.
    ui_.WaitPoolIdle();
    ui_.PumpMain();
    device_.reset();
  }

  // Puts a file below the web server's base address ("sivrek/a.bin").
  void Serve(const std::string& name, std::vector<uint8_t> bytes,
             sup::FileTransfer transfer = sup::FileTransfer::WithLength) {
    web_->SetFile(kRoot + name, std::move(bytes), transfer);
  }
  void Serve(const std::string& name, const std::string& text) {
    web_->SetFile(kRoot + name, text);
  }

  bool MemoHas(const std::string& line) const {
    for (const std::string& l : memo_.lines) {
      if (l == line) return true;
    }
    return false;
  }

  std::unique_ptr<sup::SupportService> web_ = StartWebServer();
  service::TNetHTTPClient http_;
};

}  // namespace web_loopback
