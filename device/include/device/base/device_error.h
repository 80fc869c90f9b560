// Errors raised inside the device library, and the readable type name of any
// error that reaches a job boundary (RunAsync turns it into
// "TypeName: message").
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/named_error.h"

// Base of the device library's own errors. Each kind passes its own name,
// which is what reports show; the name never depends on the compiler.
class DeviceError : public std::runtime_error, public platform::NamedError {
 public:
  explicit DeviceError(const std::string& message) : DeviceError("DeviceError", message) {}
  const char* TypeName() const noexcept override { return type_name_.c_str(); }

 protected:
  DeviceError(std::string type_name, const std::string& message)
      : std::runtime_error(message), type_name_(std::move(type_name)) {}

 private:
  std::string type_name_;
};

// The name an error of this program carries (platform::NamedError, among
// them every DeviceError); the standard name ("std::out_of_range") of a
// standard library error; the demangled class name of any other error.
std::string ErrorTypeName(const std::exception& error);
