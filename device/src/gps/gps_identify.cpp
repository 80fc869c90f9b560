// Identifying the make and firmware of the unit's GPS receiver: SkyTraq (binary protocol) and
// NemeriX receivers on Pathvane units, MediaTek receivers everywhere.
#include <array>
#include <cstdint>
#include <string>

#include "device/gps/gps_sentences.h"
#include "device/pathvane_sivrek.h"

namespace {

// SkyTraq binary message: query the software version of the system code.
constexpr std::array<uint8_t, 9> kSkyTraqVersionQuery = {0xA0, 0xA1, 0x00, 0x02, 0x02,
                                                         0x01, 0x03, 0x0D, 0x0A};
constexpr uint8_t kSkyTraqStart = 0xA0;
constexpr uint16_t kSkyTraqAckLength = 9;
constexpr uint16_t kSkyTraqVersionLength = 21;
constexpr char kNemeriXQuery[] = "\r\n$PNMRX111,HOT*17\r\n";
constexpr const char* kUnknownReceiver = "Okänd";

std::string Decimal(uint32_t value) {
  return std::to_string(value);
}

std::string TwoDigits(uint8_t value) {
  std::string text = Decimal(value);
  return text.size() < 2 ? "0" + text : text;
}

std::string Dotted(const uint8_t* bytes) {
  return Decimal(bytes[0]) + "." + Decimal(bytes[1]) + "." + Decimal(bytes[2]);
}

// The 21-byte software version message: kernel version at bytes 7-9, the receiver's own version
// at 11-13 and the revision date (years since 2000, month, day) at 15-17. Dates are shown in the
// Swedish short form, year-month-day.
std::string SkyTraqText(const std::array<uint8_t, kSkyTraqVersionLength>& message) {
  const std::string date =
      Decimal(2000U + message[15]) + "-" + TwoDigits(message[16]) + "-" + TwoDigits(message[17]);
  return "SkyTraq, Kernel " + Dotted(&message[7]) + " Version " + Dotted(&message[11]) +
         " Revision " + date;
}

// The text of a NemeriX answer between "$" and "*", from the first "NemeriX" on.
std::string NemeriXText(const std::string& sentence) {
  const size_t star = sentence.find('*');
  std::string text = sentence.substr(1, star == std::string::npos ? std::string::npos : star - 1);
  const size_t name = text.find("NemeriX");
  if (name != std::string::npos) text = text.substr(name, 999);
  return text;
}

}  // namespace

bool TPathvaneSivrek::IdentifyGPS() {
  GPSInfoString.clear();
  if (!EnableGPS(true)) return false;
  std::string response;
  if (IsPathvane) {
    SendBuffer(kSkyTraqVersionQuery.data(), kSkyTraqVersionQuery.size());
    std::array<uint8_t, kSkyTraqVersionLength> message{};
    if (CatchMessage(kSkyTraqStart, kSkyTraqAckLength, message.data(), 3000)) {
      CatchMessage(kSkyTraqStart, kSkyTraqAckLength, message.data(), 1000);
      CatchMessage(kSkyTraqStart, kSkyTraqVersionLength, message.data(), 1000);
      GPSInfoString = SkyTraqText(message);
      DisableGPS();
      return true;
    }
    const auto* query = reinterpret_cast<const uint8_t*>(kNemeriXQuery);
    SendBuffer(query, sizeof kNemeriXQuery - 1);
    if (ReceiveGPS("$PNM", response, 3000)) {
      GPSInfoString = gps_sentences::Latin1ToUtf8(NemeriXText(response));
      DisableGPS();
      return true;
    }
  }
  SendGPS("$PMTK605");
  if (ReceiveGPS("$PMTK705", response, 1000)) {
    // A model id that is not a decimal number leaves the receiver unidentified.
    if (const std::optional<uint32_t> model = gps_sentences::DecimalField(GetNMEA(response, 2))) {
      GPSInfoString = gps_sentences::Latin1ToUtf8(
          "MediaTek Firmware Release " + GetNMEA(response, 1) + " Model ID " + Decimal(*model));
      DisableGPS();
      return true;
    }
  }
  GPSInfoString = kUnknownReceiver;
  DisableGPS();
  return false;
}
