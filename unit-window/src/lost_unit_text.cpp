#include "lost_unit_text.h"

#include "device/pathvane_sivrek.h"

namespace unit_window {

QString FlashNotRestoredText(bool sivrek) {
  const QString what = sivrek
                           ? QStringLiteral(
                                 "flashindex och databas, så enheten hittar varken databas, egna "
                                 "positioner eller körjournal (den säger ”Ogiltigt innehåll i "
                                 "flashminnet”)")
                           : QStringLiteral("enhetens inställningar och de första fartkamerorna");
  return QStringLiteral(
             "flashminnet har inte kunnat skrivas tillbaka. Enheten kan ha den nya programvaran, "
             "men början av flashminnet håller programvarufilen, helt eller delvis, i stället "
             "för ") +
         what +
         QStringLiteral(
             ". Anslut enheten och återställ säkerhetskopian som togs före "
             "installationen.");
}

QString LostUnitText(const TPathvaneSivrek& unit, bool after_write) {
  if (after_write && unit.Error == TPathvaneSivrek::kErrorFlashNotRestored) {
    return QStringLiteral("Enheten försvann under programvaruinstallationen: ") +
           FlashNotRestoredText(unit.IsSivrek);
  }
  return QStringLiteral("Enheten försvann");
}

}  // namespace unit_window
