#include "display_text.h"

#include <QStringList>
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
