#include "host/export_result.h"

#include "host/errors.h"
#include "host/parsing.h"

namespace host {

ExportResult WriteTextFile(const std::string& path, const std::string& text) {
  try {
    WriteFileBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  } catch (const Failure& e) {
    return {false, e.what()};
  }
  return {};
}

}  // namespace host
