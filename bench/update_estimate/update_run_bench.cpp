// update_run_bench: the update check and the whole update of emulated units behind their
// bridges' models (cdc; ftdi with a 1 ms latency timer, as the library asks of the driver),
// against the loopback web server and REST service: the check's time, the plan's estimate of
// the update and the time the update took.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "build_settings.h"
#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "host/update_check.h"
#include "host/update_plan.h"
#include "platform/headless_ui.h"
#include "service/net_http_client.h"
#include "service/rest_connection.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"
#include "unit_emulator/emulated_unit.h"
#include "update_scenario.h"

namespace {

namespace ue = tools::unit_emulator;
namespace sup = tools::support_service;
namespace us = update_scenario;
using Clock = std::chrono::steady_clock;

// Each case gets its own loopback service, filled with catalogue, archives and firmware, and its
// own emulated unit; a device object is connected to both. The update check is timed, a plan is
// made from its result, and where the case asks for it that plan is run and its time set against
// the plan's estimate. The service must be started before its port goes into the device's
// addresses, and the serial search must be installed before Connect. The test certificates are
// made once in main and shared by the cases.
constexpr char kRoot[] = "/files/";

// The id goes in twice, to fetch the stored form and to reveal it, so both uses must name the same
// secret.
std::string Stored(TSecretId id) {
  return RevealSecret(service::StoredSecret(id), id);
}

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Case {
  const char* name;
  ue::UnitDescription unit;
  ue::LinkSettings link;
  // False ends the case after the check and the plan, with no update run.
  bool apply;
  bool new_firmware;  // a Sivrek unit that comes back from its restart with the new version
};

// Returns false when Connect fails, the check reports a problem or the update ends in anything but
// kDone. A poor ratio to the plan is only printed.
bool Run(const Case& c, const sup::TestPki& pki) {
  sup::ServiceConfig config;
  config.chain_file = pki.good.chain_file;
  config.key_file = pki.good.key_file;
  config.user_name = Stored(sidApiUser);
  config.password = Stored(sidApiPassword);
  config.web_root = kRoot;
  sup::SupportService web(config);
  // The area's path ends in a slash: /files/sivrek/db.zip and /files/sivrek/fw.bin lie under it,
  // while the catalogue /files/sivrek.txt lies beside it.
  web.ProtectArea(
      {std::string(kRoot) + "sivrek/", Stored(sidSivrekUser), Stored(sidSivrekPassword)});
  web.ProtectArea(
      {std::string(kRoot) + "quillon/", Stored(sidQuillonUser), Stored(sidQuillonPassword)});
  web.Start();
  web.SetFile(std::string(kRoot) + "sivrek.txt", us::Catalogue(c.unit));
  web.SetFile(std::string(kRoot) + "sivrek/db.zip", us::DatabaseArchive());
  web.SetFile(std::string(kRoot) + "sivrek/fw.bin", us::SivrekFirmwareFile());
  web.SetFirmwareAnswers(R"(["fw.bin"])", {});
  web.SetFile(std::string(kRoot) + "quillon/Pathvane.zip", us::PathvaneArchive());
  web.SetFile(std::string(kRoot) + "quillon/fw.txt", std::string("1,0,0,0,none.hex\n"));

  ue::EmulatedUnit unit(c.unit, c.link);
  if (c.new_firmware) us::ComeBackWithNewFirmware(unit.Model());
  FixedUsbSerialSearch search(unit.Path(), ue::IsFtdiKind(c.unit.kind));
  // The search is a local object handed over by address, so both ways out of this function set it
  // back to null before it goes out of scope.
  SetUsbSerialSearch(&search);
  bool ok = true;
  {
    // Declared before the device, which holds a plain pointer to it: locals are destroyed in
    // reverse order, so the client outlives the device. The REST connection below is moved into
    // the device instead.
    service::TNetHTTPClient http;
    http.SetExtraTrustFile(pki.root_file);
    TPathvaneSivrek device;
    device.MainProgram = 4;
    device.Http = &http;
    // The host is the domain main names in the test certificates, not a numeric address. With port
    // 40123 the result is https, that domain, then :40123/files/.
    device.WebServer = "https://" + std::string(build_settings::kServiceDomain) + ":" +
                       std::to_string(web.Port()) + kRoot;
    auto rest = std::make_unique<service::TDSRestConnection>();
    rest->SetHost(std::string(build_settings::kServiceDomain));
    rest->SetPort(static_cast<uint16_t>(web.Port()));
    rest->SetExtraTrustFile(pki.root_file);
    rest->SetUserName(Stored(sidApiUser));
    rest->SetPassword(Stored(sidApiPassword));
    device.Rest = std::move(rest);
    if (!device.Connect(true, true, true, true)) {
      std::printf("%s: Connect failed: %s\n", c.name, device.ErrorString.c_str());
      SetUsbSerialSearch(nullptr);
      return false;
    }
    const auto check_start = Clock::now();
    const host::UpdateCheck check = host::CheckForUpdates(device, std::nullopt);
    const double check_s = Seconds(check_start);
    const host::UpdatePlan plan = host::MakeUpdatePlan(device, check);
    // The line is left without its end, so that the update's figures can follow on it; the newline
    // comes after the block below.
    std::printf("%-32s check %6.3f s (%s); plan: %zu steps, %llu bytes, %7.3f s", c.name, check_s,
                check.problems.empty() ? "ok" : check.problems.front().text.c_str(),
                plan.steps.size(), static_cast<unsigned long long>(plan.Bytes()), plan.Seconds());
    ok = check.problems.empty();
    // A check with problems is not followed by an update, even where the case asks for one.
    if (c.apply && ok) {
      host::MemoryBackupWriter writer;
      const auto run_start = Clock::now();
      const host::UpdateOutcome outcome = host::RunUpdatePlan(device, check, plan, writer);
      const double run_s = Seconds(run_start);
      // Above 1 the update was slower than planned: 12 s against an estimate of 10 s prints 1.200.
      std::printf("; update %7.3f s (%s), ratio to the plan %.3f", run_s,
                  host::EnglishOutcomeText(plan, outcome).c_str(), run_s / plan.Seconds());
      ok = outcome.result == host::UpdateOutcome::Result::kDone;
    }
    std::printf("\n");
  }
  SetUsbSerialSearch(nullptr);
  return ok;
}

// The older model with a configuration block that fits it (24FC512: memory type 2) and no
// positions, as a unit in use has.
ue::UnitDescription FtdiUnit() {
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600);
  position_images::PutPathvaneConfig(d.flash, 0, 2);
  return d;
}

}  // namespace

int main() {
  platform::HeadlessUi ui;
  platform::InstallUi(&ui);
  // mkdtemp replaces the X's in this array and returns a pointer to it, so the array must stay
  // alive as long as the name is used.
  char pattern[] = "/tmp/tbf-bench-pki-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return 1;
  const sup::TestPki pki =
      sup::MakeTestPki(made, sup::PkiNames{std::string(build_settings::kServiceDomain),
                                           std::string(build_settings::kPinnedIssuer1),
                                           std::string(build_settings::kPinnedIssuer2)});
  const ue::LinkSettings cdc{ue::LinkKind::kCdc, {}};
  const ue::LinkSettings ftdi{ue::LinkKind::kFtdi, std::chrono::milliseconds(1)};
  const Case cases[] = {
      {"Sivrek 32 Mbit, cdc", us::SivrekUnit(), cdc, true, true},
      {"Pathvane (current), cdc", us::PathvaneUnit(), cdc, true, false},
      {"Pathvane FTDI 24FC512, ftdi 1 ms", FtdiUnit(), ftdi, true, false},
  };
  bool ok = true;
  // Run stands to the left of &&, so later cases still run after one has failed.
  for (const Case& c : cases) ok = Run(c, pki) && ok;
  std::error_code ignored;
  // The error_code form does not throw; a failed cleanup leaves the exit code to the cases.
  std::filesystem::remove_all(made, ignored);
  platform::InstallUi(nullptr);
  return ok ? 0 : 1;
}
