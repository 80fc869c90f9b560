// Firmware offered for the connected unit: the service's list for Sivrek
// units, "quillon/fw.txt" for Pathvane units; every image is downloaded once
// into its list entry.
#include <exception>
#include <nlohmann/json.hpp>

#include "device/pathvane_sivrek.h"
#include "protocol/protocol_text.h"
#include "server/firmware_image.h"
#include "server/server_fetch.h"
#include "server/server_text.h"
#include "service/net_http_client.h"
#include "service/server_methods_client.h"

namespace {

// One decoded line of fw.txt. Serial 0 marks a firmware for every unit of that hardware; another
// value ties it to the unit with that serial.
struct CatalogueLine {
  uint8_t ver_hi = 0;
  uint8_t ver_lo = 0;
  uint8_t hwid = 0;
  uint64_t serial = 0;
  std::string file_name;
};

std::string VersionText(uint8_t hi, uint8_t lo) {
  return protocol_text::Decimal(hi) + "." + protocol_text::Decimal(lo);
}

}  // namespace

// Asks the service about the installed version: 1 for accepted, 0 for not, -1 for a unit that is
// not Sivrek, -2 without a Rest client, -3 when the call throws.
int32_t TPathvaneSivrek::CheckSivrekFirmwareVersion() {
  if (!IsSivrek) return -1;
  if (!Rest) return -2;
  std::string version = VersionText(VerHi, VerLo);
  if (VersionType.empty()) {
    version += "c0";
  } else {
    // Version 8.5 with BV_char b and BV_subversion 2 is sent as 8.5b2; an empty VersionType gives
    // 8.5c0. A zero BV_char is skipped, as it would put a 0 byte into the text.
    if (SivrekEE.BV_char != 0) version += SivrekEE.BV_char;
    version += protocol_text::Decimal(SivrekEE.BV_subversion);
  }
  try {
    TServerMethods1Client client(*Rest);
    return client.OkSivrekFirmware(firmware_image::SivrekHardwareText(Sivrek_Type), version) ? 1
                                                                                             : 0;
  } catch (const std::exception&) {
    return -3;
  }
}

bool TPathvaneSivrek::DownloadFirmwareList() {
  auto release = [this] {
    FirmwareList.clear();
    FirmwareList.shrink_to_fit();
    NumFW = 0;
    FirmwareListUsed = false;
  };
  NumFW = 0;
  if (FirmwareListUsed) release();
  if (!Rest || Http == nullptr) return false;

  if (IsSivrek) {
    const std::string id = firmware_image::UnitIdText(GetSerial());
    std::vector<std::string> names;
    try {
      TServerMethods1Client client(*Rest);
      const service::JsonArrayResult list =
          client.ListSivrekFirmware(id, firmware_image::SivrekHardwareText(Sivrek_Type));
      if (!list.Value().is_array()) throw std::runtime_error("not a list");
      for (const nlohmann::json& element : list.Value()) {
        names.push_back(element.get<std::string>());
      }
    } catch (const std::exception&) {
      ShowFailureMemo("Kunde inte ladda hem en lista på tillgängliga programvaror");
      return false;
    }
    if (names.empty()) return true;

    FirmwareList.resize(names.size());
    FirmwareListUsed = true;
    const server_fetch::AuthScope auth(*this);
    for (std::size_t i = 0; i < names.size(); ++i) {
      FirmwareListStruct& entry = FirmwareList[i];
      entry.Filename = names[i];
      entry.personal = entry.Filename.find(id) != std::string::npos;
      std::vector<uint8_t> body;
      std::string reason;
      if (!server_text::SafeServerFileName(entry.Filename) ||
          !server_fetch::FetchBody(*Http, WebServer + "sivrek/" + entry.Filename,
                                   server_fetch::kSivrekFirmwareMaxBody, body, reason)) {
        ShowFailureMemo("Fel vid nedladdning av firmware " + entry.Filename);
        ErrorString = "Fel vid nedladdning av firmware " + entry.Filename +
                      (reason.empty() ? std::string() : ": " + reason);
        release();
        return false;
      }
      const std::string problem =
          firmware_image::SivrekFileProblem(Sivrek_Type.HW_Ver, body, entry.Filename);
      if (!problem.empty()) {
        release();
        ErrorString = problem;
        return false;
      }
      entry.buffer.assign(kFirmwareBufferSize, 0);
      std::copy(body.begin(), body.end(), entry.buffer.begin());
      entry.Description = firmware_image::SivrekDescription(body);
    }
    NumFW = static_cast<int32_t>(names.size());
    return true;
  }

  if (IsPathvane) {
    const server_fetch::AuthScope auth(*this);
    std::vector<uint8_t> body;
    std::string reason;
    if (!server_fetch::FetchBody(*Http, WebServer + "quillon/fw.txt",
                                 server_fetch::kCatalogueMaxBody, body, reason)) {
      ErrorString = "quillon/fw.txt gick inte att hämta: " + reason;
      return false;
    }
    const uint8_t hwid = Pathvane_Type.HardWare;
    const uint64_t serial = GetSerial();
    std::vector<CatalogueLine> personal;
    std::vector<CatalogueLine> general;
    for (const std::string& text : server_text::BodyLines(body)) {
      CatalogueLine line;
      if (!DecodeLine(text, line.ver_hi, line.ver_lo, line.hwid, line.serial, line.file_name)) {
        continue;
      }
      if (line.hwid != hwid) continue;
      if (line.serial == 0) {
        general.push_back(line);
      } else if (serial != 0 && line.serial == serial) {
        personal.push_back(line);
      }
    }
    if (personal.empty() && general.empty()) return false;

    FirmwareList.resize(personal.size() + general.size());
    FirmwareListUsed = true;
    std::size_t next = 0;
    for (const CatalogueLine& line : personal) {
      FirmwareListStruct& entry = FirmwareList[next++];
      entry.Filename = line.file_name;
      entry.Description =
          "Beställd uppdatering till Pathvane, Firmware " + VersionText(line.ver_hi, line.ver_lo);
      entry.personal = true;
      entry.VerHi = line.ver_hi;
      entry.VerLo = line.ver_lo;
    }
    for (const CatalogueLine& line : general) {
      FirmwareListStruct& entry = FirmwareList[next++];
      entry.Filename = line.file_name;
      entry.Description = "Pathvane Firmware " + VersionText(line.ver_hi, line.ver_lo);
      entry.personal = false;
      entry.VerHi = line.ver_hi;
      entry.VerLo = line.ver_lo;
    }
    for (FirmwareListStruct& entry : FirmwareList) {
      std::vector<uint8_t> image;
      if (!server_text::SafeServerFileName(entry.Filename) ||
          !server_fetch::FetchBody(*Http, WebServer + "quillon/" + entry.Filename,
                                   server_fetch::kPathvaneFirmwareMaxBody, image, reason) ||
          !firmware_image::PathvaneImageOk(image, hwid)) {
        ErrorString = "quillon/" + entry.Filename +
                      (reason.empty() ? std::string(" är ingen programvara för enheten")
                                      : " gick inte att hämta: " + reason);
        release();
        return false;
      }
      entry.buffer.assign(kFirmwareBufferSize, 0);
      // The image is the file's first bytes; anything after it is left out.
      std::copy_n(image.begin(), firmware_image::kPathvaneImageSize, entry.buffer.begin());
    }
    NumFW = static_cast<int32_t>(FirmwareList.size());
    return true;
  }
  return false;
}
