// The answer of an export: written, or one line naming the file and what went wrong.
#pragma once

#include <string>

namespace host {

struct ExportResult {
  bool ok = true;
  std::string error;  // empty when ok
  explicit operator bool() const { return ok; }
};

// Writes `text` to `path`, replacing what was there.
ExportResult WriteTextFile(const std::string& path, const std::string& text);

}  // namespace host
