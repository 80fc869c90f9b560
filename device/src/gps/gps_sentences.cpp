// NMEA 0183 sentences to and from the GPS receiver in GPS talk, and raw strings to the line.
#include "device/gps/gps_sentences.h"

#include <algorithm>
#include <cstring>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "platform/timing.h"

namespace {

// Waits on the line are cut into slices this long so that Cancelled is noticed while it is quiet.
constexpr int64_t kWaitSliceMs = 25;

}  // namespace

bool TPathvaneSivrek::SendString(const std::string& Data) {
  TNorcom& port = *Norcom();
  if (!port.PortOpen || Data.size() > port.TX_Buffer.size()) return false;
  std::memcpy(port.TX_Buffer.data(), Data.data(), Data.size());
  return port.Write(static_cast<uint32_t>(Data.size()));
}

bool TPathvaneSivrek::SendGPS(const std::string& S) {
  return SendString(gps_sentences::Framed(S));
}

bool TPathvaneSivrek::ReceiveGPS(const std::string& Lookfor, std::string& Response,
                                 int32_t Maxwait) {
  return ReceiveGPS(Lookfor, Response, Maxwait, false);
}

bool TPathvaneSivrek::ReceiveGPS(const std::string& Lookfor, std::string& Response, int32_t Maxwait,
                                 bool Glonass) {
  TNorcom& port = *Norcom();
  Response.clear();
  std::string line;
  size_t matched = 0;
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  while (!Cancelled) {
    const int64_t left = int64_t{Maxwait} - stopwatch.ElapsedMs();
    if (left <= 0) break;
    if (port.ReadAvailable(1, static_cast<uint32_t>(std::min(left, kWaitSliceMs))) == 0) {
      if (!port.PortOpen) break;
      continue;
    }
    const char byte = static_cast<char>(port.RX_Buffer[0]);
    if (matched < Lookfor.size()) {
      // A combined GPS/GLONASS receiver names its sentences "$GN..." where others say "$GP...".
      const bool glonass_form = Glonass && matched == 2 && byte == 'N' && Lookfor[2] == 'P';
      if (byte == Lookfor[matched] || glonass_form) {
        line += byte;
        ++matched;
      } else if (matched > 0) {
        line.clear();
        Response.clear();
        matched = 0;
        if (byte == Lookfor[0]) {
          line += byte;
          matched = 1;
        }
      }
      continue;
    }
    if (byte == '\r' || byte == '\n') {
      Response = line;
      return gps_sentences::ChecksumMatches(line);
    }
    line += byte;
  }
  return false;
}

std::string TPathvaneSivrek::GetNMEA(const std::string& NMEA_Str, int32_t Msg) {
  size_t pos = 0;
  for (int32_t skipped = 0; skipped < Msg; ++skipped) {
    const size_t comma = NMEA_Str.find(',', pos);
    if (comma == std::string::npos) return {};
    pos = comma + 1;
  }
  const size_t end = NMEA_Str.find_first_of(",*", pos);
  return NMEA_Str.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}
