#include "display_text.h"

#include <QLocale>
#include <QStringList>
#include <cmath>
#include <utility>

#include "device/pathvane_sivrek.h"

namespace unit_window {

QString MinuteText(TDateTime value) {
  platform::DateParts date;
  platform::TimeParts time;
  platform::DecodeDateTime(value, date, time);
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(date.year, 4, 10, QLatin1Char('0'))
      .arg(date.month, 2, 10, QLatin1Char('0'))
      .arg(date.day, 2, 10, QLatin1Char('0'))
      .arg(time.hour, 2, 10, QLatin1Char('0'))
      .arg(time.minute, 2, 10, QLatin1Char('0'));
}

namespace {

QString Degrees(double value, const char* positive, const char* negative) {
  if (std::isnan(value)) return {};
  return QLocale(QLocale::Swedish).toString(std::abs(value), 'f', 5) + QStringLiteral("° ") +
         QString::fromUtf8(value < 0 ? negative : positive);
}

}  // namespace

QString MemoryText(const TPathvaneSivrek& unit) {
  // The library's word for a memory type identification could not tell.
  if (unit.MemoryTypeString == "Unknown") return QStringLiteral("okänd");
  return QString::fromStdString(unit.MemoryTypeString);
}

QString LatitudeText(double degrees) {
  return Degrees(degrees, "N", "S");
}

QString LongitudeText(double degrees) {
  return Degrees(degrees, "Ö", "V");
}

QString PositionText(double lat, double lon) {
  return LatitudeText(lat) + QStringLiteral(", ") + LongitudeText(lon);
}

QString SpeedText(unsigned km_per_hour) {
  return QString::number(km_per_hour) + QStringLiteral(" km/h");
}

QString CountryName(const std::string& code) {
  // The codes of the library's country outlines.
  static const std::pair<const char*, const char*> kNames[] = {
      {"se", "Sverige"},  {"ax", "Åland"},     {"dk", "Danmark"},
      {"fi", "Finland"},  {"no", "Norge"},     {"ae", "Förenade Arabemiraten"},
      {"de", "Tyskland"}, {"br", "Brasilien"}, {"ee", "Estland"},
      {"lv", "Lettland"}, {"lt", "Litauen"},   {"fo", "Färöarna"},
      {"is", "Island"}};
  if (code.empty()) return QStringLiteral("okänt");
  for (const auto& [known, name] : kNames) {
    if (code == known) return QString::fromUtf8(name);
  }
  return QString::fromStdString(code);
}

QString TravelTypeText(uint8_t type) {
  constexpr uint8_t kPassageLeg = 255;
  if (type == kPassageLeg) return QStringLiteral("passagepunkt");
  if (type == 0) return QStringLiteral("ingen vald");
  return QStringLiteral("typ %1").arg(type);
}

QString LatestJournalText(const TPathvaneSivrek& unit) {
  if (!unit.HasLatestLogg()) return QStringLiteral("ingen");
  return MinuteText(platform::UtcToLocal(unit.LatestLogg));
}

QString OptionsText(const TPathvaneSivrek& unit) {
  const std::pair<const char*, bool> options[] = {
      {"Körjournal", unit.IsTripbook},
      {"Kamera", unit.IsCam},
      {"GPS-kommunikation", unit.IsGPSTalkCapable},
      {"Betalstation", unit.IsPayStation},
      {"GPRS", unit.IsGPRS},
      {"WIFI", unit.IsWIFI},
      {"BLE", unit.IsBLE},
      {"PIC32", unit.IsPic32},
      {"Uppdaterbar programvara", unit.IsFirmwareUpdateable},
      {"Flashkontrollsumma", unit.IsFlashChecksum}};
  QStringList names;
  for (const auto& [name, present] : options) {
    if (present) names << QString::fromUtf8(name);
  }
  return names.isEmpty() ? QStringLiteral("inga") : names.join(QStringLiteral(", "));
}

}  // namespace unit_window
