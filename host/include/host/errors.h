// The two ways a host's request ends early, each with one line of text: the user asked for
// something that cannot be taken (a malformed option value, options that do not go together),
// or the work failed (a file that cannot be read, a server address refused).
#pragma once

#include <stdexcept>
#include <string>

namespace host {

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& text) : std::runtime_error(text) {}
};

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace host
