// The time zone a test names, for as long as the object lives; the previous TZ (or none) comes
// back afterwards. nullptr leaves the environment's zone as it is.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace test_support {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* time_zone) : set_(time_zone != nullptr) {
    if (!set_) return;
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", time_zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (!set_) return;
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool set_;
  std::optional<std::string> saved_;
};

}  // namespace test_support
