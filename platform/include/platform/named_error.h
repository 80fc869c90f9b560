// The readable name every error type of this program carries. Where an error
// is turned into a result ("TypeName: message"), this name is shown; it
// never depends on the compiler's name for the class.
#pragma once

namespace platform {

class NamedError {
 public:
  virtual const char* TypeName() const noexcept = 0;

 protected:
  NamedError() = default;
  NamedError(const NamedError&) = default;
  NamedError& operator=(const NamedError&) = default;
  ~NamedError() = default;
};

}  // namespace platform
