/*
 * Turns position records into JSON objects for output and writes the device's own KML to a file.
 */
#include "host/positions_export.h"

#include <pugixml.hpp>
#include <sstream>

namespace host {

std::string CountryText(const FileRecord& record) {
  // The field has a fixed width and may be full without a closing zero, so its size bounds the
  // copy; the text is then cut at the first zero, if there is one.
  const std::string code(record.CountryCode, sizeof record.CountryCode);
  return code.substr(0, code.find('\0'));
}

nlohmann::ordered_json PositionJson(const FileRecord& record) {
  float lat = 0;
  float lon = 0;
  const bool has_lat = TPathvaneSivrek::TryPic32ToFloat(record.Latitude, lat);
  const bool has_lon = TPathvaneSivrek::TryPic32ToFloat(record.Longitude, lon);
  // A coordinate that does not convert becomes null, since 0 would read as a real position.
  return {{"lat", has_lat ? nlohmann::ordered_json(lat) : nlohmann::ordered_json(nullptr)},
          {"lon", has_lon ? nlohmann::ordered_json(lon) : nlohmann::ordered_json(nullptr)},
          {"speed", record.SpeedLimit.Value()},
          {"bearing", record.Bearing},
          {"flags", record.Flags},
          {"country", CountryText(record)},
          {"text", TPathvaneSivrek::DisplayCam(record)}};
}

ExportResult WritePositionsKml(const TPathvaneSivrek& device, const std::string& path) {
  pugi::xml_document xml;
  device.BuildPersonalCamKML(xml);
  std::ostringstream text;
  xml.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  return WriteTextFile(path, text.str());
}

}  // namespace host
