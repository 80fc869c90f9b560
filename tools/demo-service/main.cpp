// tbf-demo-service PKI_DIR STORE_DIR
//
// The loopback support service for trying the program: it answers where this
// build's REST settings point (host and port), with a certificate of a
// throw-away authority made in PKI_DIR under the build's service domain and
// pinned issuer names, accepts this build's REST credentials (revealed here,
// never written anywhere) and keeps every received archive in STORE_DIR.
// The program trusts PKI_DIR/root.pem when built with
// TBF_EXTRA_TRUST_FILE pointing there (scripts/run.sh does that).
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

#include "build_settings.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"

namespace {
std::atomic<bool> stop_requested{false};
void RequestStop(int) {
  stop_requested = true;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace tools::support_service;
  if (argc != 3) {
    std::cerr << "usage: tbf-demo-service PKI_DIR STORE_DIR\n";
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[2]);
    const TestPki pki = MakeTestPki(argv[1], PkiNames{std::string(build_settings::kServiceDomain),
                                                      std::string(build_settings::kPinnedIssuer1),
                                                      std::string(build_settings::kPinnedIssuer2)});
    ServiceConfig config;
    config.bind_address = "127.0.0.1";
    config.port = build_settings::kRestPort;
    config.chain_file = pki.good.chain_file;
    config.key_file = pki.good.key_file;
    config.upload_directory = argv[2];
    config.user_name = RevealSecret(service::StoredSecret(sidApiUser), sidApiUser);
    config.password = RevealSecret(service::StoredSecret(sidApiPassword), sidApiPassword);
    SupportService service(config);
    service.Start();
    service::WipeString(config.user_name);
    service::WipeString(config.password);
    std::cout << "demo support service listening on " << build_settings::kRestHost << ":"
              << service.Port() << std::endl;
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    service.Stop();
  } catch (const std::exception& error) {
    std::cerr << "tbf-demo-service: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
