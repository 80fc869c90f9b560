// The personal positions read from a unit (GetPersonalCams) as KML for map programs and as
// JSON values.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "device/pathvane_sivrek.h"
#include "host/export_result.h"

namespace host {

// The record's country code without its padding.
std::string CountryText(const FileRecord& record);
// lat and lon (null when not a number), speed, bearing, flags, country and DisplayCam's text.
nlohmann::ordered_json PositionJson(const FileRecord& record);

// The device's PersonalCamList as a KML 2.0 file at `path`, the document of PersonalCamToKML,
// written whole; why not, as a FileProblem.
ExportResult WritePositionsKml(const TPathvaneSivrek& device, const std::string& path);

}  // namespace host
