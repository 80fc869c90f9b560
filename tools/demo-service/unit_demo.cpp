// tbf-unit-demo PKI_DIR
//
// A unit and the maker's servers for trying TripbookUnit without hardware: the sample Sivrek
// journal unit (its journal, speed cameras and personal positions, with a GPS receiver behind
// it) on a pseudo-terminal, and the loopback web server and REST service offering it a database
// and a firmware image, with a certificate of a throw-away authority made in PKI_DIR. It prints
// what the window is to be given and runs until SIGINT or SIGTERM:
//
//   device /tmp/unit-emulator-AbC123/ttyACM0
//   web server https://localhost:40123/files/
//   service localhost:40123
//   trust root: PKI_DIR/root.pem
#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "build_settings.h"
#include "sample_offer.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/gps_receivers.h"
#include "unit_emulator/sample_unit.h"

namespace {
std::atomic<bool> stop_requested{false};
void RequestStop(int) {
  stop_requested = true;
}
}  // namespace

int main(int argc, char** argv) {
  namespace ue = tools::unit_emulator;
  namespace sup = tools::support_service;
  if (argc != 2) {
    std::cerr << "usage: tbf-unit-demo PKI_DIR\n";
    return 2;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  try {
    const sup::TestPki pki =
        sup::MakeTestPki(argv[1], sup::PkiNames{std::string(build_settings::kServiceDomain),
                                                std::string(build_settings::kPinnedIssuer1),
                                                std::string(build_settings::kPinnedIssuer2)});
    sup::ServiceConfig config = tools::demo_service::SampleServiceConfig();
    config.bind_address = "127.0.0.1";
    config.chain_file = pki.good.chain_file;
    config.key_file = pki.good.key_file;
    sup::SupportService web(config);
    service::WipeString(config.user_name);
    service::WipeString(config.password);

    ue::UnitDescription description = ue::SampleJournalUnit(ue::UnitKind::kSivrek32Mbit);
    tools::demo_service::OfferSampleContent(web, description.identification);
    web.Start();
    ue::EmulatedUnit unit(std::move(description));
    unit.Model().SetPassThroughPeer(std::make_shared<ue::GpsReceiver>());

    const std::string service =
        std::string(build_settings::kServiceDomain) + ":" + std::to_string(web.Port());
    std::cout << "device " << unit.Path() << "\n"
              << "web server https://" << service << tools::demo_service::kSampleWebRoot << "\n"
              << "service " << service << "\n"
              << "trust root: " << pki.root_file << std::endl;
    while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    web.Stop();
  } catch (const std::exception& error) {
    std::cerr << "tbf-unit-demo: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
