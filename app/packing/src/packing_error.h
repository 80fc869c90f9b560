// Failure while packing the data folder; its message goes into the caption.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/named_error.h"

namespace app {

class PackingError : public std::runtime_error, public platform::NamedError {
 public:
  using std::runtime_error::runtime_error;
  const char* TypeName() const noexcept override { return "PackingError"; }
};

// "<what> "<name>": <text of the system error `error_number`>"
PackingError SystemPackingError(const std::string& what, const std::string& name, int error_number);

}  // namespace app
