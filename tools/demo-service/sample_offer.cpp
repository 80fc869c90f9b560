#include "sample_offer.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "service/secret_vault.h"
#include "test_zip.h"
#include "unit_emulator/sample_unit.h"

namespace tools::demo_service {

namespace {

namespace ue = tools::unit_emulator;

std::string Stored(TSecretId id) {
  return RevealSecret(service::StoredSecret(id), id);
}

// A database for the unit: more cameras, and the stolen-unit area every database keeps.
std::vector<uint8_t> DatabaseImage() {
  const uint32_t cameras = 120;
  const uint32_t cam_end = 0x200 + cameras * 10;
  std::vector<uint8_t> image(cam_end + 0x100, 0x00);
  image[0] = 1;
  ue::AddFlashArea(image, ue::kCameraArea, 0x200, cam_end - 1, cameras);
  ue::AddFlashArea(image, ue::kStolenArea, cam_end, cam_end + 0xFF, 0);
  for (uint32_t k = 0; k < cameras; ++k) {
    const float step = static_cast<float>(k);
    // Sweden, then Norway and Denmark.
    const float lat = k < 80 ? 57.5f + 0.05f * step : k < 100 ? 59.9f : 55.7f;
    const float lon = k < 80 ? 12.5f + 0.05f * step : k < 100 ? 10.7f : 12.5f;
    ue::PutCamera(image, 0x200 + k * 10, lat, lon, 70, 1);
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

}  // namespace

support_service::ServiceConfig SampleServiceConfig() {
  support_service::ServiceConfig config;
  config.user_name = Stored(sidApiUser);
  config.password = Stored(sidApiPassword);
  config.web_root = kSampleWebRoot;
  return config;
}

void OfferSampleContent(support_service::SupportService& web,
                        const std::vector<uint8_t>& identification) {
  const std::string root = kSampleWebRoot;
  web.ProtectArea({root + "sivrek/", Stored(sidSivrekUser), Stored(sidSivrekPassword)});
  const std::vector<uint8_t>& id = identification;
  web.SetFile(root + "sivrek.txt",
              "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\nDB 0602" +
                  Hex({id[3], id[4], id[5], id[0], id[1]}) +
                  " norden.bin 0004 01\r\nNAME_DB 01 Fartkameror Sverige, Norge och Danmark\r\n");
  web.SetFile(root + "sivrek/norden.zip",
              test_zip::Make({test_zip::Named("norden.bin", DatabaseImage())}));
  web.SetFirmwareAnswers(R"(["sivrek_2_0.bin"])", {});
  web.SetFile(root + "sivrek/sivrek_2_0.bin", Firmware("Sivrek 2.0 Tripbook Cam"));
}

}  // namespace tools::demo_service
