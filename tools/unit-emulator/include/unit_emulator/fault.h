// Faults that an emulated unit shows on request, for tests of the host's failure handling.
// A fault applies to the next matching commands: `On` picks a command letter (Sivrek lower
// case, Pathvane upper case; any command when not set), `AtAddress` a flash address, `After`
// lets that many matching commands pass first and `Times` says how many it then affects.
// Every command on the wire counts, "*c" included.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tools::unit_emulator {

struct Fault {
  enum class Kind {
    kFlags,          // Sivrek: raise these error-flag bits before answering (status NAK)
    kStatus,         // Sivrek: this status byte instead of ACK or NAK
    kFlagTrailer,    // Sivrek "*c": this byte instead of the 0x06 after the flag byte
    kWrongCheck,     // Sivrek s: a check value that differs from the true one
    kNoise,          // these bytes before the answer
    kReplace,        // these bytes instead of the answer (garbled, non-hex)
    kFlip,           // the answer byte at index `count` with the bits of `value` inverted
    kShort,          // only the first `count` bytes of the answer
    kLate,           // the answer after `delay`
    kSilent,         // no answer
    kProgramResult,  // Pathvane G: this answer byte; nothing is written
    kUnplug,         // the first `count` bytes of the answer, then the cable is pulled
  };

  Kind kind = Kind::kSilent;
  uint8_t value = 0;
  std::vector<uint8_t> bytes;
  size_t count = 0;
  std::chrono::milliseconds delay{0};
  // kUnplug: come back on the same path after this long; not set: stay away.
  std::optional<std::chrono::milliseconds> return_after;

  char letter = 0;
  std::optional<uint32_t> address;
  int skip = 0;
  int times = 1;

  static Fault Flags(uint8_t flags) { return Make(Kind::kFlags, flags); }
  static Fault Status(uint8_t status) { return Make(Kind::kStatus, status); }
  static Fault FlagTrailer(uint8_t byte) { return Make(Kind::kFlagTrailer, byte).On('c'); }
  static Fault WrongCheck() { return Make(Kind::kWrongCheck, 0).On('s'); }
  static Fault Noise(std::vector<uint8_t> noise) {
    Fault f = Make(Kind::kNoise, 0);
    f.bytes = std::move(noise);
    return f;
  }
  static Fault Replace(std::vector<uint8_t> answer) {
    Fault f = Make(Kind::kReplace, 0);
    f.bytes = std::move(answer);
    return f;
  }
  static Fault Flip(size_t at, uint8_t bits) {
    Fault f = Make(Kind::kFlip, bits);
    f.count = at;
    return f;
  }
  static Fault Short(size_t kept) {
    Fault f = Make(Kind::kShort, 0);
    f.count = kept;
    return f;
  }
  static Fault Late(std::chrono::milliseconds after) {
    Fault f = Make(Kind::kLate, 0);
    f.delay = after;
    return f;
  }
  static Fault Silent() { return Make(Kind::kSilent, 0); }
  static Fault ProgramResult(uint8_t result) { return Make(Kind::kProgramResult, result).On('G'); }
  static Fault Unplug(size_t kept = 0,
                      std::optional<std::chrono::milliseconds> back = std::nullopt) {
    Fault f = Make(Kind::kUnplug, 0);
    f.count = kept;
    f.return_after = back;
    return f;
  }

  Fault On(char command) && {
    letter = command;
    return std::move(*this);
  }
  Fault AtAddress(uint32_t flash_address) && {
    address = flash_address;
    return std::move(*this);
  }
  Fault After(int commands) && {
    skip = commands;
    return std::move(*this);
  }
  Fault Times(int count_of_commands) && {
    times = count_of_commands;
    return std::move(*this);
  }

 private:
  static Fault Make(Kind kind, uint8_t value) {
    Fault f;
    f.kind = kind;
    f.value = value;
    return f;
  }
};

}  // namespace tools::unit_emulator
