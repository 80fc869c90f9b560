#include "file_problem_text.h"

#include <cerrno>

namespace unit_window {
namespace {

// The C library words its reasons after the process locale, not after the window: the usual
// ones get the window's own words, the rest their number.
std::string OpenErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "filen finns inte";
    case EACCES:
    case EPERM:
      return "ingen behörighet";
    case ENOTDIR:
      return "en del av sökvägen är ingen mapp";
    case ENAMETOOLONG:
      return "sökvägen är för lång";
    case ELOOP:
      return "för många symboliska länkar";
    case EIO:
      return "in- eller utmatningsfel";
    default:
      return "felkod " + std::to_string(error);
  }
}

}  // namespace

std::string SwedishFileText(const host::FileProblem& p) {
  using Kind = host::FileProblem::Kind;
  switch (p.kind) {
    case Kind::kDirectory:
      return p.file + " kan inte läsas: det är en mapp";
    case Kind::kNotRegularFile:
      return p.file + " kan inte läsas: det är ingen vanlig fil";
    case Kind::kCannotOpen:
      return p.file + " kan inte läsas: " + OpenErrorText(p.error);
    case Kind::kReadFailed:
      return p.file + " kunde inte läsas till slut";
    case Kind::kTooLarge:
      return p.file + " har " + std::to_string(p.size) + " byte, fler än de " +
             std::to_string(p.unit_size) + " den kan ha";
    case Kind::kFlashSizeUnknown:
      return "enhetens flashminnesstorlek är okänd";
    case Kind::kFlashImageSize:
      return p.file + " har " + std::to_string(p.size) + " byte; enhetens flashminne har " +
             std::to_string(p.unit_size);
    case Kind::kNoEeprom:
      return "enheten har inget EEPROM-minne";
    case Kind::kEepromImageSize:
      return p.file + " har " + std::to_string(p.size) + " byte; enhetens EEPROM-minne har " +
             std::to_string(p.unit_size);
  }
  return p.file + " godtas inte";
}

std::string FailureText(const host::Failure& failure) {
  const host::FileProblem* problem = failure.Problem();
  return problem != nullptr ? SwedishFileText(*problem) : failure.what();
}

}  // namespace unit_window
