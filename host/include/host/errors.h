// The two ways a host's request ends early, each with one line of text: the user asked for
// something that cannot be taken (a malformed option value, options that do not go together),
// or the work failed (a file that cannot be read, a server address refused).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/file_problem.h"
#include "host/usage_problem.h"

namespace host {

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& text) : std::runtime_error(text) {}
  // An option of the host library refused: what() is tripbook-unit's line; another host says
  // Problem() in its own words.
  explicit UsageError(UsageProblem problem)
      : std::runtime_error(EnglishUsageText(problem)), problem_(std::move(problem)) {}

  // Null for a refusal a host made in its own words.
  const UsageProblem* Problem() const { return problem_ ? &*problem_ : nullptr; }

 private:
  std::optional<UsageProblem> problem_;
};

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& text) : std::runtime_error(text) {}
  // A file refused by the host library: what() is tripbook-unit's line; another host says
  // Problem() in its own words.
  explicit Failure(FileProblem problem)
      : std::runtime_error(EnglishFileText(problem)), problem_(std::move(problem)) {}

  // Null for a failure said in one language only.
  const FileProblem* Problem() const { return problem_ ? &*problem_ : nullptr; }

 private:
  std::optional<FileProblem> problem_;
};

}  // namespace host
