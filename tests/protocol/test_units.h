// Small units for the protocol tests, written from the wire descriptions of the two command
// sets: a Sivrek unit (binary commands, status byte, "*c" error flags, check values) and a
// Pathvane unit (ASCII-hex commands). Both keep their flash in memory, log every command they
// understood and let a test change or drop any answer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "unit_emulator/unit_link.h"

namespace protocol_test {

struct HeardCommand {
  char letter = 0;
  uint32_t address = 0;
  uint32_t length = 0;  // data length named in the command (or carried by it)
};

// Called with the index of the command (from 0), the command and the answer the unit would
// send; it may change the answer (an empty answer sends nothing) or act on the link.
using AnswerFilter =
    std::function<void(size_t index, const HeardCommand& command, std::vector<uint8_t>& answer,
                       tools::unit_emulator::UnitLink& link)>;

class TestUnitBase : public tools::unit_emulator::UnitBehaviour {
 public:
  explicit TestUnitBase(size_t flash_size) : flash_(flash_size) {}
  void OnReceived(std::span<const uint8_t> bytes, tools::unit_emulator::UnitLink& link) override;

  std::vector<HeardCommand> Commands() const;
  std::vector<uint8_t> Flash() const;
  void SetFlash(std::vector<uint8_t> flash);
  void SetFilter(AnswerFilter filter);

 protected:
  // Parses one command from the start of `pending`; returns the bytes it used (0: incomplete)
  // and fills `command` and `answer`. Bytes before a command's lead byte count as noise.
  virtual size_t Parse(const std::vector<uint8_t>& pending, HeardCommand& command,
                       std::vector<uint8_t>& answer) = 0;

  mutable std::mutex mutex_;
  std::vector<uint8_t> flash_;

 private:
  std::vector<uint8_t> pending_;
  std::vector<HeardCommand> commands_;
  AnswerFilter filter_;
};

class SivrekTestUnit : public TestUnitBase {
 public:
  explicit SivrekTestUnit(size_t flash_size = 1 << 20) : TestUnitBase(flash_size) {}
  // Each queued value makes the status byte of one later command `letter` a NAK whose "*c"
  // answer reports `flags`.
  void QueueNak(char letter, uint8_t flags);
  // The next `count` answers to command s carry a wrong check value.
  void SetWrongCheckValues(int count);
  std::vector<uint8_t> ram = std::vector<uint8_t>(256);
  // EEPROM (commands g, u, f, t) and program-flash data (i, j); read only between commands.
  std::vector<uint8_t> eeprom = std::vector<uint8_t>(512);
  std::vector<uint8_t> program_data = std::vector<uint8_t>(256);
  std::vector<uint8_t> Eeprom() const;

 protected:
  size_t Parse(const std::vector<uint8_t>& pending, HeardCommand& command,
               std::vector<uint8_t>& answer) override;

 private:
  uint8_t Status(char letter);
  std::deque<std::pair<char, uint8_t>> naks_;
  uint8_t reported_flags_ = 0;
  int wrong_check_values_ = 0;
};

class PathvaneTestUnit : public TestUnitBase {
 public:
  explicit PathvaneTestUnit(size_t flash_size = 540672) : TestUnitBase(flash_size) {}
  // Answer byte of the next write commands G (0 = programmed).
  void QueueWriteResult(uint8_t result);
  // EEPROM: command J answers the first `eeprom_answer` bytes (the host reads eepromsize + 1);
  // command I writes into it.
  std::vector<uint8_t> eeprom = std::vector<uint8_t>(129);
  std::vector<uint8_t> Eeprom() const;

 protected:
  size_t Parse(const std::vector<uint8_t>& pending, HeardCommand& command,
               std::vector<uint8_t>& answer) override;

 private:
  uint32_t address_ = 0;
  std::deque<uint8_t> write_results_;
};

}  // namespace protocol_test
