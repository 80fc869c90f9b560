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
#include <string>
#include <vector>

#include "build_settings.h"
#include "device/base/little_endian.h"
#include "device/link/norcom_search.h"
#include "device/memory/flash_map_structs.h"
#include "device/pathvane_sivrek.h"
#include "dialogs.h"
#include "platform/qt_ui.h"
#include "service/net_http_client.h"
#include "service/rest_connection.h"
#include "service/secret_vault.h"
#include "support_service/support_service.h"
#include "support_service/test_pki.h"
#include "test_zip.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/gps_receivers.h"
#include "unit_window.h"

namespace {

namespace ue = tools::unit_emulator;
namespace sup = tools::support_service;

constexpr char kRoot[] = "/files/";
constexpr uint32_t kCamStart = 0x400;
constexpr uint32_t kCameras = 40;
constexpr uint32_t kJournalStart = 0x20000;
constexpr uint32_t kJournalStop = 0x2FFFF;
constexpr uint32_t kJournalRecords = 100;

std::string Stored(TSecretId id) {
  return RevealSecret(service::StoredSecret(id), id);
}

void PutCamera(std::vector<uint8_t>& flash, uint32_t at, float lat, float lon, uint8_t speed,
               uint8_t flags) {
  PutLeFloat(&flash[at], lat);
  PutLeFloat(&flash[at + 4], lon);
  flash[at + 8] = speed;
  flash[at + 9] = flags;
}

void PutIndexEntry(std::vector<uint8_t>& flash, FlashAreaType type, uint32_t start, uint32_t stop,
                   uint32_t records) {
  const std::size_t at = 2 + std::size_t{flash[1]} * 10;
  flash[at] = static_cast<uint8_t>(type);
  PutLeU24(&flash[at + 1], start);
  PutLeU24(&flash[at + 4], stop);
  PutLeU24(&flash[at + 7], records);
  ++flash[1];
}

// A journal point of 19 bytes: position, trip meter, UTC time stamp, point code.
void PutPoint(std::vector<uint8_t>& flash, uint32_t slot, float lat, float lon, float meter,
              int month, int day, int hour, int minute, uint8_t code) {
  uint8_t* p = &flash[kJournalStart + slot * 19];
  PutLeFloat(p, lat);
  PutLeFloat(p + 4, lon);
  PutLeFloat(p + 8, meter);
  p[12] = 26;
  p[13] = static_cast<uint8_t>(month);
  p[14] = static_cast<uint8_t>(day);
  p[15] = static_cast<uint8_t>(hour);
  p[16] = static_cast<uint8_t>(minute);
  p[17] = 0;
  p[18] = code;
}

// The unit on the bus: cameras along the west coast with three personal positions after
// them, and a journal of three trips.
ue::UnitDescription ShownUnit() {
  ue::UnitDescription d =
      ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.cam = true, .tripbook = true}, 1, 9);
  std::vector<uint8_t>& flash = d.flash;
  flash[0] = 1;
  flash[1] = 0;
  PutIndexEntry(flash, FlashAreaType::Cam, kCamStart, kCamStart + (kCameras + 10) * 10 - 1,
                kCameras);
  PutIndexEntry(flash, FlashAreaType::Log, kJournalStart, kJournalStop, kJournalRecords);
  for (uint32_t k = 0; k < kCameras; ++k) {
    PutCamera(flash, kCamStart + k * 10, 57.6f + 0.02f * static_cast<float>(k),
              11.9f + 0.01f * static_cast<float>(k), 70, 1);
  }
  const uint32_t personal = kCamStart + kCameras * 10;
  PutCamera(flash, personal, 59.3293f, 18.0686f, 50, 12);
  PutCamera(flash, personal + 10, 57.7089f, 11.9746f, 70, 2);
  PutCamera(flash, personal + 20, 55.6050f, 13.0038f, 90, 9);
  // Point codes: 0x10 start (travel type 1), 0x06 end, 0x3C button (travel type 3).
  PutPoint(flash, 0, 57.70f, 11.97f, 1000.0f, 5, 1, 6, 0, 0x10);
  PutPoint(flash, 1, 58.28f, 12.29f, 81000.0f, 5, 1, 7, 10, 0x06);
  PutPoint(flash, 2, 58.28f, 12.29f, 81000.0f, 5, 2, 14, 0, 0x10);
  PutPoint(flash, 3, 58.35f, 11.93f, 104000.0f, 5, 2, 14, 35, 0x06);
  PutPoint(flash, 4, 58.35f, 11.93f, 104000.0f, 5, 3, 9, 15, 0x10);
  PutPoint(flash, 5, 57.95f, 11.96f, 152000.0f, 5, 3, 10, 0, 0x3C);
  std::vector<uint8_t>& ee = d.eeprom;
  PutLeFloat(&ee[0], 57.70f);
  PutLeFloat(&ee[4], 11.97f);
  ee[10] = 26;
  ee[11] = 5;
  ee[12] = 3;
  ee[13] = 10;
  ee[14] = 40;
  ee[15] = 0;
  PutLeFloat(&ee[20], 188000.0f);  // the trip in progress ends here
  PutLeU16(&ee[26], 6);            // TripbookCount
  PutLeU16(&ee[120], 3);           // PersonalCamPos
  ue::SealSivrekEeprom(ee);
  return d;
}

// A database for the unit: more cameras, and the stolen-unit area every database keeps.
std::vector<uint8_t> DatabaseImage() {
  const uint32_t cameras = 120;
  const uint32_t cam_end = 0x200 + cameras * 10;
  std::vector<uint8_t> image(cam_end + 0x100, 0x00);
  image[0] = 1;
  PutIndexEntry(image, FlashAreaType::Cam, 0x200, cam_end - 1, cameras);
  PutIndexEntry(image, FlashAreaType::Stolen, cam_end, cam_end + 0xFF, 0);
  for (uint32_t k = 0; k < cameras; ++k) {
    const float step = static_cast<float>(k);
    // Sweden, then Norway and Denmark.
    const float lat = k < 80 ? 57.5f + 0.05f * step : k < 100 ? 59.9f : 55.7f;
    const float lon = k < 80 ? 12.5f + 0.05f * step : k < 100 ? 10.7f : 12.5f;
    PutCamera(image, 0x200 + k * 10, lat, lon, 70, 1);
  }
  return image;
}

std::string Hex(std::initializer_list<uint8_t> bytes) {
  std::string text;
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

// A Sivrek firmware file: a 65536-byte program whose last byte is the XOR of the others, then
// its 128-byte description.
std::vector<uint8_t> Firmware(const std::string& text) {
  std::vector<uint8_t> file(65536 + 128, 0);
  uint8_t x = 0;
  for (std::size_t i = 0; i + 1 < 65536; ++i) {
    file[i] = static_cast<uint8_t>((i * 31 + 7) % 253);
    x ^= file[i];
  }
  file[65535] = x;
  std::copy(text.begin(), text.end(), file.begin() + 65536);
  return file;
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
  sup::ServiceConfig config;
  config.chain_file = pki.good.chain_file;
  config.key_file = pki.good.key_file;
  config.user_name = Stored(sidApiUser);
  config.password = Stored(sidApiPassword);
  config.web_root = kRoot;
  sup::SupportService web(config);
  web.ProtectArea(
      {std::string(kRoot) + "sivrek/", Stored(sidSivrekUser), Stored(sidSivrekPassword)});
  web.Start();

  ue::UnitDescription description = ShownUnit();
  const std::vector<uint8_t>& id = description.identification;
  web.SetFile(std::string(kRoot) + "sivrek.txt",
              "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\nDB 0602" +
                  Hex({id[3], id[4], id[5], id[0], id[1]}) +
                  " norden.bin 0004 01\r\nNAME_DB 01 Fartkameror Sverige, Norge och Danmark\r\n");
  web.SetFile(std::string(kRoot) + "sivrek/norden.zip",
              test_zip::Make({test_zip::Named("norden.bin", DatabaseImage())}));
  web.SetFirmwareAnswers(R"(["sivrek_2_0.bin"])", {});
  web.SetFile(std::string(kRoot) + "sivrek/sivrek_2_0.bin", Firmware("Sivrek 2.0 Tripbook Cam"));

  ue::EmulatedUnit unit(std::move(description));
  unit.Model().SetPassThroughPeer(std::make_shared<ue::GpsReceiver>());
  FixedUsbSerialSearch search(unit.Path(), false);
  SetUsbSerialSearch(&search);

  int status = 0;
  {
    // The installation's question is answered yes, as the user would.
    unit_window::WindowDialogs().confirm = [](QWidget*, const QString&) { return true; };
    unit_window::WindowOptions options;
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
                  std::to_string(web.Port()) + kRoot;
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
  return status;
}
