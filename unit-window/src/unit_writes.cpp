#include "unit_writes.h"

namespace unit_window {
namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

constexpr char kWindowProgram[] = "TripbookUnit " TBF_VERSION;

// The memo's line once a backup is kept and verified (device-work thread).
std::function<void(const std::string&)> BackupTakenMemo(TPathvaneSivrek& unit) {
  return [&unit](const std::string& id) {
    unit.ShowMemo(QStringLiteral("Säkerhetskopia %1 togs och kontrollerades.")
                      .arg(QString::fromStdString(id))
                      .toStdString());
  };
}

}  // namespace

std::string& WindowDataDirectory() {
  static std::string data_dir;
  return data_dir;
}

host::UnitWriteSettings WindowWriteSettings(TPathvaneSivrek& unit, bool backup) {
  return {WindowDataDirectory(), kWindowProgram, backup, BackupTakenMemo(unit)};
}

host::UnitWriteResult RunWindowWrite(TPathvaneSivrek& unit, host::UnitWriteRequest request,
                                     bool backup, const std::function<bool()>& write) {
  const host::UnitWriteSettings settings = WindowWriteSettings(unit, backup);
  request.backup = settings.backup;
  request.program = settings.program;
  request.backup_taken = settings.backup_taken;
  return host::RunUnitWrite(settings.data_dir, unit, request, write);
}

host::UpdateWriter WindowUpdateWriter(TPathvaneSivrek& unit, bool backup) {
  const host::UnitWriteSettings settings = WindowWriteSettings(unit, backup);
  return host::UpdateWriter(
      {settings.data_dir, settings.program, settings.backup, settings.backup_taken});
}

QString SwedishStoreText(const host::StoreProblem& p) {
  using Kind = host::StoreProblem::Kind;
  const QString nothing = QStringLiteral("; inget skrevs till enheten.");
  const QString again = QStringLiteral(" Kontrollera att enheten är ansluten och försök igen.");
  switch (p.kind) {
    case Kind::kNoSpace:
      return QStringLiteral("Ingen säkerhetskopia: disken är full vid %1").arg(Q(p.path)) +
             nothing + QStringLiteral(" Frigör utrymme eller välj en annan plats med --data-dir.");
    case Kind::kNoRights:
      return QStringLiteral(
                 "Ingen säkerhetskopia: %1 kan inte skrivas (rättigheter saknas "
                 "eller skrivskyddat)")
                 .arg(Q(p.path)) +
             nothing +
             QStringLiteral(" Ge dig rätt till mappen eller välj en annan plats med --data-dir.");
    case Kind::kStoreFailed:
      return QStringLiteral("Ingen säkerhetskopia: %1 kan inte skrivas").arg(Q(p.path)) + nothing;
    case Kind::kUnitUnknown:
      return QStringLiteral("Ingen säkerhetskopia: enhetens serienummer kunde inte läsas") +
             nothing + again;
    case Kind::kUnitGone:
      return QStringLiteral("Ingen säkerhetskopia: enheten kunde inte läsas") +
             (p.detail.empty() ? QString() : QStringLiteral(" (%1)").arg(Q(p.detail))) + nothing +
             again;
    case Kind::kUnstableRead:
      return QStringLiteral("Ingen säkerhetskopia: två läsningar av enheten skiljer sig vid %1")
                 .arg(Q(p.detail)) +
             nothing + QStringLiteral(" Prova en annan kabel eller USB-port.");
    case Kind::kCopyDiffers:
      return QStringLiteral("Ingen säkerhetskopia: %1 läses tillbaka annorlunda än det skrevs")
                 .arg(Q(p.path)) +
             nothing + QStringLiteral(" Disken kan vara trasig; välj en annan med --data-dir.");
    case Kind::kCancelled:
      return QStringLiteral("Säkerhetskopieringen avbröts") + nothing;
    case Kind::kMemoryUnknown:
      return QStringLiteral(
                 "Ingen säkerhetskopia: enhetens minnesstorlek är okänd, så det som skulle "
                 "skrivas över kan inte läsas") +
             nothing;
    case Kind::kNoSuchBackup:
      return QStringLiteral("Säkerhetskopian %1 finns inte för den här enheten.").arg(Q(p.backup));
    case Kind::kManifestMissing:
      return QStringLiteral("Säkerhetskopian %1 är skadad: manifest.json saknas").arg(Q(p.backup)) +
             nothing;
    case Kind::kManifestDamaged:
      return QStringLiteral("Säkerhetskopian %1 är skadad: manifest.json kan inte läsas")
                 .arg(Q(p.backup)) +
             nothing;
    case Kind::kFileMissing:
      return QStringLiteral("Säkerhetskopian %1 är skadad: %2 saknas").arg(Q(p.backup), Q(p.path)) +
             nothing;
    case Kind::kFileDamaged:
      return QStringLiteral("Säkerhetskopian %1 är skadad: %2 stämmer inte med sin SHA-256")
                 .arg(Q(p.backup), Q(p.path)) +
             nothing;
    case Kind::kOtherUnit:
      return QStringLiteral("Säkerhetskopian %1 hör till enheten %2, inte till den här")
                 .arg(Q(p.backup), Q(p.detail)) +
             nothing;
    case Kind::kOtherFirmware:
      return QStringLiteral(
                 "Säkerhetskopian %1 togs med programvara %2 och enheten har nu %3; "
                 "minnets indelning hör till den programvaran, så inget skrevs till "
                 "enheten. Installera programvara %2 först.")
          .arg(Q(p.backup), Q(p.detail), Q(p.other));
    case Kind::kOtherGeometry:
      return QStringLiteral("Säkerhetskopian %1 passar inte enhetens minnen").arg(Q(p.backup)) +
             nothing;
  }
  return QStringLiteral("Enhetens arkiv kunde inte användas.");
}

QString BackupLine(const host::UnitWriteResult& result) {
  if (result.backup_id.empty()) return QStringLiteral("Ingen säkerhetskopia togs.");
  return QStringLiteral("Säkerhetskopia %1 togs och kontrollerades före skrivningen.")
      .arg(Q(result.backup_id));
}

}  // namespace unit_window
