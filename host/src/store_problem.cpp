/*
 * Sorts file errors into problem kinds and puts a problem into an English sentence for the user.
 * FileOperationProblem yields just three kinds, each with the path and the errno value; the other
 * kinds are set by the code that reads, keeps and loads backups. EnglishStoreText picks the
 * sentence by kind and fills in the fields that kind uses, so whoever raises a problem must set
 * those fields.
 */
#include "host/store_problem.h"

#include <cerrno>
#include <cstring>

namespace host {

StoreProblem FileOperationProblem(const std::string& path, int error) {
  using Kind = StoreProblem::Kind;
  switch (error) {
    // A full disk, a used-up quota and a file size limit share one kind because the same advice
    // helps: free space or another disk.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return StoreProblem(Kind::kNoSpace, path, error);
    // ENOTDIR and EEXIST mean that something else stands where a folder is needed; like missing
    // rights, that calls for a change at the path or another folder.
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case EEXIST:
      return StoreProblem(Kind::kNoRights, path, error);
    default:
      return StoreProblem(Kind::kStoreFailed, path, error);
  }
}

std::string EnglishStoreText(const StoreProblem& p) {
  using Kind = StoreProblem::Kind;
  // Shared by the kinds that stop a backup from being made; the kinds about a stored backup word
  // their own ending.
  const std::string nothing = "; nothing was written to the unit";
  switch (p.kind) {
    case Kind::kNoSpace:
      return "no backup: the disk is full at " + p.path + nothing +
             " (free some space, or give --data-dir on another disk)";
    case Kind::kNoRights:
      return "no backup: cannot write " + p.path + " (" + std::strerror(p.error) + ")" + nothing +
             " (give yourself the rights to it, or give --data-dir elsewhere)";
    case Kind::kStoreFailed:
      return "no backup: cannot write " + p.path + " (" + std::strerror(p.error) + ")" + nothing;
    case Kind::kUnitUnknown:
      return "no backup: the unit's serial number could not be read" + nothing +
             " (check that the unit is plugged in and try again)";
    // The detail is optional: "timeout" gives "reading the unit failed (timeout)", and an empty
    // one leaves out the brackets.
    case Kind::kUnitGone:
      return "no backup: reading the unit failed" +
             (p.detail.empty() ? "" : " (" + p.detail + ")") + nothing +
             " (check that the unit is plugged in and try again)";
    // The detail is the place of the first difference, such as "EEPROM offset 12".
    case Kind::kUnstableRead:
      return "no backup: two reads of the unit differ at " + p.detail + nothing +
             " (try another cable or USB port)";
    case Kind::kCopyDiffers:
      return "no backup: " + p.path + " reads back differently from what was written" + nothing +
             " (the disk may be failing; give --data-dir on another disk)";
    case Kind::kCancelled:
      return "no backup: stopped before it was complete" + nothing;
    case Kind::kMemoryUnknown:
      return "no backup: the unit's memory size is not known, so what the write changes cannot "
             "be read" +
             nothing + " (give --no-backup to write without a backup)";
    case Kind::kNoSuchBackup:
      return "there is no backup " + p.backup + " of this unit (see tripbook-unit backups)";
    case Kind::kManifestMissing:
      return "backup " + p.backup +
             " is damaged: its manifest.json is missing; nothing was written";
    case Kind::kManifestDamaged:
      return "backup " + p.backup +
             " is damaged: its manifest.json cannot be read; nothing was "
             "written";
    case Kind::kFileMissing:
      return "backup " + p.backup + " is damaged: " + p.path + " is missing; nothing was written";
    case Kind::kFileDamaged:
      return "backup " + p.backup + " is damaged: " + p.path +
             " does not match its SHA-256; nothing was written";
    case Kind::kOtherUnit:
      return "backup " + p.backup + " belongs to unit " + p.detail +
             ", not to this one; nothing "
             "was written";
    // `detail` is the backup's firmware and `other` the unit's: with "2.10" and "2.20" the text
    // asks to install 2.10 first.
    case Kind::kOtherFirmware:
      return "backup " + p.backup + " was taken with firmware " + p.detail +
             " and the unit now has " + p.other +
             "; its memory layout belongs to that firmware, so nothing was written "
             "(install firmware " +
             p.detail + " first)";
    case Kind::kOtherGeometry:
      return "backup " + p.backup + " does not fit this unit's memories; nothing was written";
  }
  // Reached only by a kind without a case above.
  return "the unit's store failed";
}

}  // namespace host
