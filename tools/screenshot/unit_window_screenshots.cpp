// Pictures of every page of TripbookUnit's window, for the documentation: the window is built
// as the program builds it, against an emulated unit (a Sivrek journal unit with speed cameras,
// personal positions and a GPS receiver) and the maker's web server and REST service on
// loopback; on each page the actions a user would take first are run, then the window is
// drawn into OUTDIR/unit-window-<page>.png.
//
// Usage: tbf_unit_window_screenshots OUTDIR
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "build_settings.h"
#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "platform/qt_ui.h"
#include "sample_offer.h"
#include "service/net_http_client.h"
#include "service/rest_connection.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/gps_receivers.h"
#include "unit_emulator/sample_unit.h"
#include "unit_window.h"

namespace {

namespace ue = tools::unit_emulator;
namespace sup = tools::support_service;

std::string Stored(TSecretId id) {
  return RevealSecret(service::StoredSecret(id), id);
}

bool WaitUntil(const std::function<bool()>& done, int seconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > seconds * 1000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: tbf_unit_window_screenshots OUTDIR\n", stderr);
    return 2;
  }
  const QString out_dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out_dir);
  platform::QtUi ui;
  platform::InstallUi(&ui);

  const std::string pki_dir =
      (std::filesystem::temp_directory_path() /
       ("tbf-screenshot-pki-" + std::to_string(QCoreApplication::applicationPid())))
          .string();
  const sup::TestPki pki =
      sup::MakeTestPki(pki_dir, sup::PkiNames{std::string(build_settings::kServiceDomain),
                                              std::string(build_settings::kPinnedIssuer1),
                                              std::string(build_settings::kPinnedIssuer2)});
  sup::ServiceConfig config = tools::demo_service::SampleServiceConfig();
  config.chain_file = pki.good.chain_file;
  config.key_file = pki.good.key_file;
  sup::SupportService web(config);
  ue::UnitDescription description = ue::SampleJournalUnit(ue::UnitKind::kSivrek32Mbit);
  tools::demo_service::OfferSampleContent(web, description.identification);
  web.Start();

  ue::EmulatedUnit unit(std::move(description));
  unit.Model().SetPassThroughPeer(std::make_shared<ue::GpsReceiver>());
  FixedUsbSerialSearch search(unit.Path(), false);
  SetUsbSerialSearch(&search);

  int status = 0;
  {
    // The installation's question is answered yes, as the user would.
    unit_window::WindowDialogs().confirm = [](QWidget*, const QString&) { return true; };
    unit_window::WindowDialogs().confirm_write = [](QWidget*, const QString&) {
      return std::optional<bool>(true);
    };
    unit_window::WindowOptions options;
    // The installation's backup goes to a folder of the run's own, never the user's store.
    options.data_dir = pki_dir + "-store";
    options.watch_interval_ms = 100;
    unit_window::UnitWindow window(options);
    window.resize(900, 660);
    window.show();
    if (!WaitUntil([&] { return window.HasUnit() && !window.Runner().Busy(); }, 30)) {
      std::fputs("tbf_unit_window_screenshots: the window did not connect to the unit\n", stderr);
      return 1;
    }
    service::TNetHTTPClient http;
    http.SetExtraTrustFile(pki.root_file);
    TPathvaneSivrek& d = window.Unit();
    d.Http = &http;
    d.WebServer = "https://" + std::string(build_settings::kServiceDomain) + ":" +
                  std::to_string(web.Port()) + tools::demo_service::kSampleWebRoot;
    auto rest = std::make_unique<service::TDSRestConnection>();
    rest->SetHost(std::string(build_settings::kServiceDomain));
    rest->SetPort(static_cast<uint16_t>(web.Port()));
    rest->SetExtraTrustFile(pki.root_file);
    rest->SetUserName(Stored(sidApiUser));
    rest->SetPassword(Stored(sidApiPassword));
    d.Rest = std::move(rest);

    struct Shot {
      const char* page;
      const char* file;
      std::vector<const char*> clicks;
    };
    const Shot shots[] = {
        {"Körjournal", "korjournal", {"Hämta körjournal"}},
        {"Databaser",
         "databaser",
         {"Hämta databaslistan", "Visa fartkameror per land", "Installera"}},
        {"Minne", "minne", {"Läs flashkartan", "Kontrollera flashinnehållet"}},
        {"Programvara", "programvara", {"Kontrollera programvaran", "Hämta programvarulistan"}},
        {"Egna positioner", "egna-positioner", {"Läs egna positioner"}},
        {"Enhet", "enhet", {"Identifiera GPS-mottagaren"}},
    };
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("Sidor"));
    for (const Shot& shot : shots) {
      const QString title = QString::fromUtf8(shot.page);
      auto* page = window.findChild<unit_window::UnitPage*>(title);
      if (tabs == nullptr || page == nullptr) {
        std::fprintf(stderr, "tbf_unit_window_screenshots: no page %s\n", shot.page);
        status = 1;
        continue;
      }
      tabs->setCurrentWidget(page);
      // Room for more personal positions, as the installation is asked to keep.
      if (auto* reserve = page->findChild<QSpinBox*>(
              QStringLiteral("Reserverade platser för egna positioner"))) {
        reserve->setValue(50);
      }
      for (const char* name : shot.clicks) {
        auto* button = page->findChild<QAbstractButton*>(QString::fromUtf8(name));
        if (button == nullptr || !button->isEnabled()) {
          std::fprintf(stderr, "tbf_unit_window_screenshots: %s: no enabled %s\n", shot.page, name);
          status = 1;
          continue;
        }
        button->click();
        if (!WaitUntil([&] { return !window.Runner().Busy(); }, 120)) {
          std::fprintf(stderr, "tbf_unit_window_screenshots: %s: %s did not end\n", shot.page,
                       name);
          return 1;
        }
      }
      WaitUntil([] { return false; }, 0);
      const QString file = out_dir + QStringLiteral("/unit-window-") +
                           QString::fromUtf8(shot.file) + QStringLiteral(".png");
      // A palette of 256 colours keeps the files small; the window has few of its own.
      const QImage image = window.grab().toImage().convertToFormat(
          QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
      if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "tbf_unit_window_screenshots: cannot write %s\n", qPrintable(file));
        status = 1;
        continue;
      }
      std::printf("%s: %dx%d\n", qPrintable(file), image.width(), image.height());
    }
  }
  SetUsbSerialSearch(nullptr);
  platform::InstallUi(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(pki_dir, ignored);
  std::filesystem::remove_all(pki_dir + "-store", ignored);
  return status;
}
