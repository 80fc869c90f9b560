// The personal position list as a KML 2.0 document: 8 normal and 8 highlighted arrow styles,
// one per heading sector, a style map per sector, and one placemark per position.
//
// Numbers are written by FormatCoordinate and std::to_string of integers, which never use the
// process locale, so no number format of the process is changed while the document is built.
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>
#include <string>

#include "build_settings.h"
#include "device/memory/position_codes.h"
#include "device/memory/position_pic32.h"
#include "device/memory/position_text.h"
#include "device/pathvane_sivrek.h"
#include "platform/whole_file.h"

namespace {

constexpr const char* kKmlNamespace = "http://earth.google.com/kml/2.0";
constexpr int kSectors = 8;

// pugixml escapes markup characters when the document is saved, so callers pass plain text.
void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).text().set(text.c_str());
}

// The normal and highlighted styles of a sector differ only in id and scale. The heading is the
// sector times 45 degrees, so sector 3 points to 135 and sector 7, the last, to 315.
void AddStyle(pugi::xml_node document, const std::string& id, const char* scale, int sector) {
  pugi::xml_node style = document.append_child("Style");
  style.append_attribute("id").set_value(id.c_str());
  pugi::xml_node icon_style = style.append_child("IconStyle");
  AddText(icon_style, "scale", scale);
  AddText(icon_style, "heading", std::to_string(sector * 45));
  pugi::xml_node icon = icon_style.append_child("Icon");
  AddText(icon, "href", std::string(build_settings::kKmlIconUrl));
}

// Ties the two styles of a sector together under one id, the one placemarks refer to. The names
// must match the ids BuildPersonalCamKML gives the styles: map mtrack3 points to dn_track3 and
// dh_track3.
void AddStyleMap(pugi::xml_node document, int sector) {
  const std::string k = std::to_string(sector);
  pugi::xml_node map = document.append_child("StyleMap");
  map.append_attribute("id").set_value(("mtrack" + k).c_str());
  pugi::xml_node normal = map.append_child("Pair");
  AddText(normal, "key", "normal");
  AddText(normal, "styleUrl", "#dn_track" + k);
  pugi::xml_node highlight = map.append_child("Pair");
  AddText(highlight, "key", "highlight");
  AddText(highlight, "styleUrl", "#dh_track" + k);
}

void AddPlacemark(pugi::xml_node document, std::size_t number, const FileRecord& position) {
  pugi::xml_node placemark = document.append_child("Placemark");
  AddText(placemark, "name", "Egen position nr: " + std::to_string(number));
  AddText(placemark, "description", DisplayCam(position));
  AddText(placemark, "styleUrl", "#mtrack" + std::to_string(GetXmlBearing(position.Bearing)));
  pugi::xml_node point = placemark.append_child("Point");
  // KML expects longitude first, then latitude, then altitude; swapped, the positions would land
  // elsewhere on the map.
  AddText(point, "coordinates",
          FormatCoordinate(Pic32ToFloat(position.Longitude)) + "," +
              FormatCoordinate(Pic32ToFloat(position.Latitude)) + ",0");
}

std::string DocumentText(const pugi::xml_document& xml) {
  std::ostringstream text;
  xml.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
  return text.str();
}

}  // namespace

// Starts from an emptied document, so nothing of an earlier build remains. With no positions the
// result still holds the styles and has no placemarks.
void TPathvaneSivrek::BuildPersonalCamKML(pugi::xml_document& xml) const {
  xml.reset();
  pugi::xml_node declaration = xml.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  pugi::xml_node kml = xml.append_child("kml");
  kml.append_attribute("xmlns").set_value(kKmlNamespace);
  pugi::xml_node document = kml.append_child("Document");

  for (int k = 0; k < kSectors; ++k) AddStyle(document, "dn_track" + std::to_string(k), "1.2", k);
  for (int k = 0; k < kSectors; ++k) AddStyle(document, "dh_track" + std::to_string(k), "1.6", k);
  for (int k = 0; k < kSectors; ++k) AddStyleMap(document, k);

  // A negative NumPC is raised to 0 before the cast, which would otherwise turn it into a huge
  // count. The list size is the second bound: NumPC 5 with 3 entries gives 3 placemarks.
  const std::size_t count =
      std::min(static_cast<std::size_t>(std::max(NumPC, 0)), PersonalCamList.size());
  for (std::size_t i = 0; i < count; ++i) AddPlacemark(document, i + 1, PersonalCamList[i]);
}

// The text is complete in memory before the file is written. The caller's xml serves as working
// space and is empty on return, whether or not the file could be saved.
bool TPathvaneSivrek::PersonalCamToKML(const std::string& Filename, pugi::xml_document& xml) {
  BuildPersonalCamKML(xml);
  const int error = platform::WriteWholeFile(Filename, DocumentText(xml));
  xml.reset();
  if (error != 0) {
    ErrorString = "Kan inte spara filen " + Filename;
    return false;
  }
  return true;
}
