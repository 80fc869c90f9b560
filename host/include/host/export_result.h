// The answer of an export: written, or one line naming the file and what went wrong.
#pragma once

#include <optional>
#include <string>

#include "host/file_problem.h"

namespace host {

struct ExportResult {
  bool ok = true;
  std::string error;  // tripbook-unit's line; empty when ok
  // Why the file could not be written, for a host's own words; none for a failure said in one
  // language only.
  std::optional<FileProblem> problem;
  explicit operator bool() const { return ok; }
};

// Writes `text` to `path` whole (platform/whole_file.h): replaced, or left as it was.
ExportResult WriteTextFile(const std::string& path, const std::string& text);

}  // namespace host
