/*
 * Words a file problem as one English line, chosen by its kind, which also decides which of the
 * other fields are read.
 */
#include "host/file_problem.h"

#include <cstring>

namespace host {

std::string EnglishFileText(const FileProblem& p) {
  using Kind = FileProblem::Kind;
  switch (p.kind) {
    case Kind::kDirectory:
      return "cannot read " + p.file + ": it is a directory";
    case Kind::kNotRegularFile:
      return "cannot read " + p.file + ": not a regular file";
    case Kind::kCannotOpen:
      // `error` holds an errno value that whoever reports the problem has stored; the global errno
      // may have changed by now.
      return "cannot read " + p.file + ": " + std::strerror(p.error);
    case Kind::kReadFailed:
      return "cannot read " + p.file;
    case Kind::kTooLarge:
      // With size 70000 and unit_size 65536 the line ends "has 70000 bytes, more than the 65536 it
      // can have".
      return p.file + " has " + std::to_string(p.size) + " bytes, more than the " +
             std::to_string(p.unit_size) + " it can have";
    case Kind::kFlashSizeUnknown:
      return "the unit's flash size is unknown";
    case Kind::kFlashImageSize:
      return p.file + " has " + std::to_string(p.size) + " bytes; this unit's flash has " +
             std::to_string(p.unit_size);
    case Kind::kNoEeprom:
      return "this unit has no EEPROM";
    case Kind::kEepromImageSize:
      return p.file + " has " + std::to_string(p.size) + " bytes; this unit's EEPROM has " +
             std::to_string(p.unit_size);
  }
  // Each case above returns, so this serves the kinds that have none.
  return "cannot use " + p.file;
}

}  // namespace host
