// Failure while packing the data folder; its message goes into the caption.
#pragma once

#include <stdexcept>
#include <string>

namespace app {

class PackingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  static const char* TypeName() { return "PackingError"; }
};

// "<what> "<name>": <text of the system error `error_number`>"
PackingError SystemPackingError(const std::string& what, const std::string& name, int error_number);

}  // namespace app
