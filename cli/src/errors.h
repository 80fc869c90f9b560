// The two ways a command ends early: the user asked for something the program cannot take
// (exit status 2), or the operation failed (exit status 1). Each carries one line of text.
#pragma once

#include <stdexcept>
#include <string>

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& text) : std::runtime_error(text) {}
};

class CommandFailure : public std::runtime_error {
 public:
  explicit CommandFailure(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace cli
