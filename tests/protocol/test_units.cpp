/*
 * Emulates two kinds of serial unit so that device code can be tested without hardware. Received
 * bytes collect in a buffer, a unit-specific parser cuts off one complete command at a time and
 * carries it out on in-memory contents, and the answer passes through an optional test filter
 * before it is sent. One unit speaks a binary protocol that starts with '*', the other sends lines
 * of hex digits that start with '&'. A mutex guards the state shared by the link and the test, and
 * the parsers run with it already held.
 */
#include "test_units.h"

#include <algorithm>
#include <utility>

namespace protocol_test {

namespace {

// Reads a number stored lowest byte first: 10 27 00 gives 0x2710, or 10000. The caller must
// already know that all count bytes are there.
uint32_t Le(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// Accepts both letter cases and returns -1 for anything else, which the line parser uses as its
// stop sign.
int HexDigit(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

void AppendHex(std::vector<uint8_t>& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
  out.push_back(static_cast<uint8_t>(kDigits[byte & 15]));
}

// XORs the bytes together from a start value of 0xAA. The bytes 01 and 02 give 0xAA ^ 0x03 = 0xA9,
// and an empty range gives 0xAA.
uint8_t Check(const uint8_t* bytes, size_t count) {
  uint8_t value = 0xAA;
  for (size_t i = 0; i < count; ++i) value = static_cast<uint8_t>(value ^ bytes[i]);
  return value;
}

}  // namespace

// Bytes may arrive in pieces of any size, so one call can complete no command, one or several. The
// loop goes on until the parser reports that the rest is incomplete.
void TestUnitBase::OnReceived(std::span<const uint8_t> bytes,
                              tools::unit_emulator::UnitLink& link) {
  std::unique_lock lock(mutex_);
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  for (;;) {
    HeardCommand command;
    std::vector<uint8_t> answer;
    const size_t used = Parse(pending_, command, answer);
    // Zero means that more bytes are needed; what has arrived stays in pending_ for the next call.
    if (used == 0) return;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    if (command.letter == 0) continue;  // noise
    const size_t index = commands_.size();
    commands_.push_back(command);
    // The filter is copied and the lock released so that the filter can call methods such as
    // Commands or Flash, which take the same mutex, and so that a slow send does not hold up the
    // test.
    AnswerFilter filter = filter_;
    lock.unlock();
    if (filter) filter(index, command, answer, link);
    // An empty answer is silence, which filters use to provoke timeouts.
    if (!answer.empty()) link.Send(answer);
    lock.lock();
  }
}

std::vector<HeardCommand> TestUnitBase::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

std::vector<uint8_t> TestUnitBase::Flash() const {
  std::lock_guard lock(mutex_);
  return flash_;
}

void TestUnitBase::SetFlash(std::vector<uint8_t> flash) {
  std::lock_guard lock(mutex_);
  flash_ = std::move(flash);
}

void TestUnitBase::SetFilter(AnswerFilter filter) {
  std::lock_guard lock(mutex_);
  filter_ = std::move(filter);
}

void SivrekTestUnit::QueueNak(char letter, uint8_t flags) {
  std::lock_guard lock(mutex_);
  naks_.emplace_back(letter, flags);
}

void SivrekTestUnit::SetWrongCheckValues(int count) {
  std::lock_guard lock(mutex_);
  wrong_check_values_ = count;
}

// Returns 0x06, or 0x15 when a refusal is queued for this letter. The first matching refusal is
// used up, and its flags are kept for the next 'c' command to fetch. It takes no lock because
// Parse calls it with the mutex held.
uint8_t SivrekTestUnit::Status(char letter) {
  const auto nak = std::find_if(naks_.begin(), naks_.end(),
                                [letter](const auto& queued) { return queued.first == letter; });
  if (nak == naks_.end()) return 0x06;
  reported_flags_ = nak->second;
  naks_.erase(nak);
  return 0x15;
}

// Works out the full size of the command first and touches nothing until that many bytes are
// present, so an incomplete command can be parsed again from the start. Returns 0 to wait, 1 to
// drop a stray byte, or the size of the command handled.
size_t SivrekTestUnit::Parse(const std::vector<uint8_t>& pending, HeardCommand& command,
                             std::vector<uint8_t>& answer) {
  if (pending.empty()) return 0;
  if (pending[0] != '*') return 1;
  if (pending.size() < 2) return 0;
  const char letter = static_cast<char>(pending[1]);
  size_t size = 2;
  switch (letter) {
    case 'd':
      // The data length sits in bytes 5 to 7, so the total size is unknown until the eight-byte
      // header is complete. A length of 256 makes the command 264 bytes long.
      if (pending.size() < 8) return 0;
      size = 8 + Le(pending, 5, 3);
      break;
    case 'e':
    case 's':
      size = 8;
      break;
    case 'o':
      size = 7;
      break;
    case 'g':
      size = 4;
      break;
    case 'u':
      size = 6;
      break;
    case 'f':
      if (pending.size() < 4) return 0;
      size = 4 + size_t{pending[3]};
      break;
    case 't':
      if (pending.size() < 6) return 0;
      size = 6 + Le(pending, 4, 2);
      break;
    case 'j':
      size = 3 + 64;
      break;
    // Other letters are complete with the two bytes already read.
    default:
      break;
  }
  if (pending.size() < size) return 0;
  command.letter = letter;
  // This layout suits 'd', 'e' and 's'. Longer commands with another layout pass through here too,
  // and their own cases below overwrite both fields.
  if (size >= 8) {
    command.address = Le(pending, 2, 3);
    command.length = Le(pending, 5, 3);
  }
  const uint32_t address = command.address;
  const uint32_t length = command.length;
  // A range that ends exactly at the end of the flash still counts as inside.
  const bool in_flash = size_t{address} + length <= flash_.size();
  switch (letter) {
    case 'a':
      answer = {2, 1, 3, 0, 0, 0x06};
      answer.back() = Status(letter);
      break;
    case 'c':
      // The flags of the latest refusal are handed out once and then cleared.
      answer = {reported_flags_, 0x06};
      reported_flags_ = 0;
      break;
    case 'd':
      // The data is stored even when a queued refusal makes the status 0x15. Outside the flash
      // nothing is stored, yet the status is sent as usual.
      if (in_flash) {
        std::copy_n(pending.begin() + 8, length, flash_.begin() + address);
      }
      answer = {Status(letter)};
      break;
    case 'e':
      if (in_flash) {
        answer.assign(flash_.begin() + address, flash_.begin() + address + length);
      } else {
        // Outside the flash the answer keeps the length asked for, so the receiver stays in step.
        answer.assign(length, 0xFF);
      }
      answer.push_back(Status(letter));
      break;
    case 's': {
      uint8_t value = in_flash ? Check(flash_.data() + address, length) : 0;
      // Inverting all bits guarantees a value different from the right one; the counter limits how
      // many answers are spoiled.
      if (wrong_check_values_ > 0) {
        --wrong_check_values_;
        value = static_cast<uint8_t>(~value);
      }
      answer = {value, Status(letter)};
      break;
    }
    case 'o': {
      command.address = Le(pending, 2, 3);
      command.length = Le(pending, 5, 2);
      for (uint32_t i = 0; i < command.length; ++i) {
        // Addresses past the end of ram wrap round to its start.
        answer.push_back(ram[(command.address + i) % ram.size()]);
      }
      answer.push_back(Status(letter));
      break;
    }
    case 'g':
    case 'u':
    case 'f':
    case 't': {
      // The wide forms carry address and length in two bytes each, the narrow ones in one byte
      // each, so the data starts at 6 or at 4.
      const bool wide = letter == 'u' || letter == 't';
      command.address = wide ? Le(pending, 2, 2) : pending[2];
      command.length = wide ? Le(pending, 4, 2) : pending[3];
      const size_t data_at = wide ? 6 : 4;
      const bool fits = size_t{command.address} + command.length <= eeprom.size();
      if (letter == 'f' || letter == 't') {
        if (fits) {
          std::copy_n(pending.begin() + static_cast<std::ptrdiff_t>(data_at), command.length,
                      eeprom.begin() + command.address);
        }
      } else if (fits) {
        answer.assign(eeprom.begin() + command.address,
                      eeprom.begin() + command.address + command.length);
      }
      answer.push_back(Status(letter));
      break;
    }
    case 'i':
      answer = program_data;
      answer.push_back(Status(letter));
      break;
    case 'j':
      command.address = pending[2];
      command.length = 64;
      // The byte after the letter counts blocks of 64, so block 2 covers bytes 128 to 191. A block
      // beyond the end is ignored but still answered.
      if (size_t{pending[2]} * 64 + 64 <= program_data.size()) {
        std::copy_n(pending.begin() + 3, 64, program_data.begin() + pending[2] * 64);
      }
      answer = {Status(letter)};
      break;
    default:
      answer = {Status(letter)};
      break;
  }
  return size;
}

std::vector<uint8_t> SivrekTestUnit::Eeprom() const {
  std::lock_guard lock(mutex_);
  return eeprom;
}

std::vector<uint8_t> PathvaneTestUnit::Eeprom() const {
  std::lock_guard lock(mutex_);
  return eeprom;
}

// Results are used in the order they were queued, one for each 'G' command; once they run out, the
// result is 0.
void PathvaneTestUnit::QueueWriteResult(uint8_t result) {
  std::lock_guard lock(mutex_);
  write_results_.push_back(result);
}

// Handles one line at a time and waits until its line feed has arrived. A byte other than '&' at
// the front is dropped alone, so the parser finds its way back to the next command.
size_t PathvaneTestUnit::Parse(const std::vector<uint8_t>& pending, HeardCommand& command,
                               std::vector<uint8_t>& answer) {
  if (pending.empty()) return 0;
  if (pending[0] != '&') return 1;
  const auto end = std::find(pending.begin(), pending.end(), uint8_t{0x0A});
  if (end == pending.end()) return 0;
  const size_t size = static_cast<size_t>(end - pending.begin()) + 1;
  // Arguments: the hex digits between the letter and the line end.
  std::vector<uint8_t> args;
  // The bound keeps both digits of a pair ahead of the line feed, and a carriage return or other
  // non-hex character ends the list. "&E001000" with a line feed is 9 bytes long and gives 00 10
  // 00.
  for (size_t i = 2; i + 1 < size - 1; i += 2) {
    const int high = HexDigit(pending[i]);
    const int low = HexDigit(pending[i + 1]);
    if (high < 0 || low < 0) break;
    args.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  command.letter = static_cast<char>(pending[1]);
  // Reads a number stored highest byte first, so 00 10 00 becomes 0x1000. Missing arguments end it
  // early, and with none at all it is 0.
  auto be = [&](size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count && at + i < args.size(); ++i) value = value << 8 | args[at + i];
    return value;
  };
  switch (command.letter) {
    case 'A':
      AppendHex(answer, 0);
      break;
    case 'E':
      // The address is kept between commands, because block reads carry none of their own.
      address_ = be(0, 3);
      command.address = address_;
      AppendHex(answer, 0);
      break;
    case 'H':
      command.length = be(0, 2);
      AppendHex(answer, 0);
      break;
    case 'F':
      command.address = address_;
      command.length = 1024;
      // Reading past the end of the flash continues from its start. The 1024 bytes become 2048
      // digits, followed by the result 00.
      for (uint32_t i = 0; i < 1024; ++i) {
        const size_t at = (size_t{address_} + i) % flash_.size();
        AppendHex(answer, flash_[at]);
      }
      AppendHex(answer, 0);
      // Moving the pointer lets the next block read carry on without a new address command.
      address_ += 1024;
      break;
    case 'G': {
      command.address = be(0, 3);
      command.length = static_cast<uint32_t>(args.size() >= 3 ? args.size() - 3 : 0);
      uint8_t result = 0;
      if (!write_results_.empty()) {
        result = write_results_.front();
        write_results_.pop_front();
      }
      // A non-zero result leaves the flash as it was. A write that does not fit is also left out,
      // though it still answers 00.
      if (result == 0 && size_t{command.address} + command.length <= flash_.size()) {
        std::copy(args.begin() + 3, args.end(), flash_.begin() + command.address);
      }
      AppendHex(answer, result);
      break;
    }
    case 'J':
      // This answer is the contents alone, with no result digits after them.
      for (uint8_t byte : eeprom) AppendHex(answer, byte);
      break;
    case 'I':
      command.address = args.empty() ? 0 : args[0];
      command.length = static_cast<uint32_t>(args.empty() ? 0 : args.size() - 1);
      if (size_t{command.address} + command.length <= eeprom.size()) {
        std::copy(args.begin() + 1, args.end(), eeprom.begin() + command.address);
      }
      AppendHex(answer, 0);
      break;
    default:
      break;
  }
  // The line end closes the answer to unknown letters too, so silence comes from a filter and not
  // from here.
  answer.push_back(0x0D);
  answer.push_back(0x0A);
  return size;
}

}  // namespace protocol_test
