// The error raised when a text that must hold a number does not.
#pragma once

#include <string>

#include "device/base/device_error.h"

class ConvertError : public DeviceError {
 public:
  explicit ConvertError(const std::string& message) : DeviceError("ConvertError", message) {}
};
