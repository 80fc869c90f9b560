// Keeps the computer awake while a unit is written: logind's "block" inhibitor for sleep and
// shutdown, asked for over the system bus (org.freedesktop.login1.Manager.Inhibit) and held for
// as long as the object lives. Without a system bus or logind nothing is held and nothing is
// said: the write goes on as before.
#pragma once

#include <string>

namespace host {

class SleepInhibitor {
 public:
  // `who` names the program, `why` the write, as logind lists them ("systemd-inhibit --list").
  SleepInhibitor(const std::string& who, const std::string& why);
  ~SleepInhibitor();
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  // logind granted the inhibitor.
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;  // closing it releases the inhibitor
};

// The program's name alone, as logind lists who holds an inhibitor: "tripbook-unit" from
// "tripbook-unit 1.4.0".
std::string InhibitorWho(const std::string& program_and_version);

}  // namespace host
