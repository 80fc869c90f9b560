// tbf-support-service: the loopback stand-in for the maker's REST support
// service, for the demo and for trying the program by hand.
//
//   tbf-support-service --pki DIR (--build-credentials | --user NAME --password-file FILE)
//                       [--port N]
//
// With --pki it makes a throw-away certificate authority in DIR (trust
// DIR/root.pem in the client) and serves DIR/good.chain.pem. With
// --build-credentials it accepts the REST credentials this build's programs
// log in with, revealed here and never written anywhere.
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "build_settings.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"

namespace {
// The signal handler does nothing but set this flag; printing and stopping the service are left to
// the main loop, since little else may be done inside a handler.
std::atomic<bool> stop_requested{false};
void RequestStop(int) {
  stop_requested = true;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace tools::support_service;
  CLI::App app{"Loopback stand-in for the REST support service"};
  ServiceConfig config;
  std::string pki_dir;
  std::string password_file;
  std::string domain = "localhost";
  std::string issuer_1 = "Tripbook Test Issuing CA 1";
  std::string issuer_2 = "Tripbook Test Issuing CA 2";
  app.add_option("--port", config.port, "Port (0: any free one, printed at start)");
  app.add_option("--bind", config.bind_address, "Address to listen on");
  app.add_option("--pki", pki_dir, "Make a test PKI here and serve its service certificate");
  app.add_option("--domain", domain, "Service domain of the test PKI");
  app.add_option("--issuer-1", issuer_1, "Common name of the first pinned issuer");
  app.add_option("--issuer-2", issuer_2, "Common name of the second pinned issuer");
  app.add_option("--chain", config.chain_file, "Certificate chain (PEM), instead of --pki");
  app.add_option("--key", config.key_file, "Private key (PEM), instead of --pki");
  bool build_credentials = false;
  auto* build_flag = app.add_flag("--build-credentials", build_credentials,
                                  "Accept the REST credentials this build's programs log in with");
  auto* user = app.add_option("--user", config.user_name, "User name the service accepts");
  auto* password =
      app.add_option("--password-file", password_file, "File holding the password it accepts");
  user->excludes(build_flag)->needs(password);
  password->excludes(build_flag)->needs(user);
  app.add_option("--store", config.upload_directory, "Directory for received files");
  CLI11_PARSE(app, argc, argv);

  if (build_credentials) {
    config.user_name = RevealSecret(service::StoredSecret(sidApiUser), sidApiUser);
    config.password = RevealSecret(service::StoredSecret(sidApiPassword), sidApiPassword);
  } else if (user->count() == 0) {
    std::cerr << "give --build-credentials or --user and --password-file\n";
    return 2;
  } else {
    std::ifstream password_in(password_file);
    if (!std::getline(password_in, config.password)) {
      std::cerr << "cannot read the password file\n";
      return 2;
    }
  }
  try {
    if (!config.upload_directory.empty())
      std::filesystem::create_directories(config.upload_directory);
    if (!pki_dir.empty()) {
      const TestPki pki = MakeTestPki(pki_dir, PkiNames{domain, issuer_1, issuer_2});
      config.chain_file = pki.good.chain_file;
      config.key_file = pki.good.key_file;
      std::cout << "trust root: " << pki.root_file << "\n";
    }
    SupportService service(config);
    service.Start();
    service::WipeString(config.user_name);
    service::WipeString(config.password);
    std::cout << "listening on " << config.bind_address << ":" << service.Port() << std::endl;
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    service.Stop();
    for (const auto& [name, bytes] : service.CompletedFiles()) {
      std::cout << "received " << name << " (" << bytes.size() << " bytes)\n";
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
