/*
 * Saves a text to a file and hands a failed write back as data.
 */
#include "host/export_result.h"

#include "platform/whole_file.h"

namespace host {

ExportResult WriteTextFile(const std::string& path, const std::string& text) {
  if (const int error = platform::WriteWholeFile(path, text); error != 0) {
    FileProblem problem = WriteProblem(path, error);
    // Braced values are evaluated left to right, so the wording is built before `problem` is moved
    // away.
    return {false, EnglishFileText(problem), std::move(problem)};
  }
  return {};
}

}  // namespace host
