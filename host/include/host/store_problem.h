// Why the unit's store refused a backup, a restore or a record, as data: the host library
// decides, and each host says it in its own language (tripbook-unit in English,
// EnglishStoreText) with what helps.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace host {

struct StoreProblem {
  enum class Kind {
    kNoSpace,          // writing `path` failed: the disk (or the file size limit) is full
    kNoRights,         // `path` cannot be made or written: no rights, or a read-only disk
    kStoreFailed,      // `path` cannot be made or written: errno `error`
    kUnitUnknown,      // the unit's serial number could not be read (the unit gone?)
    kUnitGone,         // reading the unit for the backup failed: `detail` is the device's text
    kUnstableRead,     // the second read of the unit gave other bytes (at `detail`)
    kCopyDiffers,      // `path` read back from the disk differs from what was written
    kNoSuchBackup,     // no backup `backup` in the unit's store
    kManifestMissing,  // backup `backup` has no manifest.json
    kManifestDamaged,  // backup `backup`'s manifest.json is unreadable
    kFileMissing,      // backup `backup` lacks its file `path`
    kFileDamaged,      // backup `backup`'s file `path` does not match its SHA-256
    kOtherUnit,        // backup `backup` belongs to unit `detail`, not to this one
    kOtherFirmware,    // backup `backup` was taken with firmware `detail`; the unit has `other`
    kOtherGeometry,    // backup `backup` does not fit this unit's memories
    kCancelled,        // the backup was stopped before it was complete
    kMemoryUnknown,    // the unit's memory size is unknown: what the write changes cannot be read
  };
  explicit StoreProblem(Kind problem_kind, std::string path_name = {}, int error_number = 0)
      : kind(problem_kind), path(std::move(path_name)), error(error_number) {}

  Kind kind;
  std::string path;    // a file or folder of the store
  int error = 0;       // errno of a failed file operation
  std::string backup;  // a backup's id
  std::string detail;  // what the kind says
  std::string other;
};

// The problem a failed file operation on `path` with errno `error` is.
StoreProblem FileOperationProblem(const std::string& path, int error);

// tripbook-unit's line for it: what went wrong, that nothing was written where that is so,
// and what helps.
std::string EnglishStoreText(const StoreProblem& problem);

// Thrown by the store's reading functions; what() is tripbook-unit's line.
class StoreFailure : public std::runtime_error {
 public:
  explicit StoreFailure(StoreProblem problem)
      : std::runtime_error(EnglishStoreText(problem)), problem_(std::move(problem)) {}
  const StoreProblem& Problem() const { return problem_; }

 private:
  StoreProblem problem_;
};

}  // namespace host
