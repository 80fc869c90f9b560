// Why a file the user named was not taken, as data: it could not be read, or it does not fit
// the unit it is to be an image of. Each host says it in its own language (tripbook-unit in
// English, EnglishFileText); the host library throws it as a Failure.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace host {

struct FileProblem {
  enum class Kind {
    kDirectory,         // `file` is a directory
    kNotRegularFile,    // `file` is a device, a pipe, ...: reading it might never end
    kCannotOpen,        // `file` could not be opened: errno `error`
    kReadFailed,        // reading `file` failed partway
    kTooLarge,          // `file` has `size` bytes, more than the `unit_size` such a file can have
    kFlashSizeUnknown,  // the unit's flash size is unknown, so no image can fit it
    kFlashImageSize,    // `file` has `size` bytes: none, or more than the unit's `unit_size`
    kNoEeprom,          // an EEPROM image for a unit without EEPROM
    kEepromImageSize,   // `file` has `size` bytes, not the unit's `unit_size`
  };
  explicit FileProblem(Kind problem_kind, std::string file_name = {}, std::size_t file_size = 0,
                       std::size_t unit_bytes = 0)
      : kind(problem_kind), file(std::move(file_name)), size(file_size), unit_size(unit_bytes) {}

  Kind kind;
  std::string file;  // the path as the user gave it
  std::size_t size = 0;
  std::size_t unit_size = 0;  // the unit's flash or EEPROM size, or the file's largest size
  int error = 0;              // errno of a failed open
};

// tripbook-unit's line for it.
std::string EnglishFileText(const FileProblem& problem);

}  // namespace host
