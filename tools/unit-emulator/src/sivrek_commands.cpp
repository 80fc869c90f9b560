// Sivrek firmware: binary commands "*" + letter + arguments (least significant byte first),
// answered with data bytes and one status byte (ACK 0x06, NAK 0x15 while error flags are set).
#include <algorithm>
#include <optional>

#include "unit_emulator/unit_model.h"

namespace tools::unit_emulator {

namespace {

constexpr uint8_t kLead = 0x2A;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr uint8_t kFlashTimeout = 1u << 0;
constexpr uint8_t kNoEeprom = 1u << 4;
constexpr uint8_t kNoFlash = 1u << 5;

// Least significant byte first: 0x34, 0x12 gives 0x1234. The caller must make sure that offset +
// count lies within the bytes.
uint32_t Le(std::span<const uint8_t> bytes, size_t offset, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

// Bytes of argument header after the letter; nothing for letters the unit does not know.
std::optional<size_t> HeaderLength(uint8_t letter) {
  switch (letter) {
    case 'a':
    case 'b':
    case 'c':
    case 'h':
    case 'i':
    case 'k':
    case 'q':
      return 0;
    case 'm':
      return 1;
    case 'f':
    case 'g':
    case 'n':
      return 2;
    case 't':
    case 'u':
      return 4;
    case 'o':
      return 5;
    case 'd':
    case 'e':
    case 's':
      return 6;
    // One block number and 64 data bytes; the size is fixed, so the data counts as header.
    case 'j':
      return 65;
    default:
      return std::nullopt;
  }
}

// Data bytes that follow the header.
size_t DataLength(uint8_t letter, std::span<const uint8_t> header) {
  // The header starts after the letter and must be complete, since the length fields are read from
  // it unchecked.
  switch (letter) {
    case 'd':
      return Le(header, 3, 3);
    case 'f':
      return header[1];
    case 't':
      return Le(header, 2, 2);
    default:
      return 0;
  }
}

// Written as a subtraction so that first + count cannot overflow; the first test keeps size -
// first from wrapping. With size 100 and first 90, a count of 10 passes and 11 does not.
bool InRange(size_t size, uint32_t first, uint32_t count) {
  return first <= size && count <= size - first;
}

}  // namespace

// Cuts complete commands out of pending_ and runs them in order. An incomplete one stays there
// until more bytes arrive; a hand-over or unplugging stops the loop with the remaining bytes
// unparsed.
void UnitModel::HearSivrek(uint32_t rate, std::vector<Reply>& out) {
  while (!pending_.empty() && !unplugged_ && !pass_through_) {
    if (pending_[0] != kLead) {
      pending_.erase(pending_.begin());
      continue;
    }
    if (pending_.size() < 2) return;
    const std::optional<size_t> header = HeaderLength(pending_[1]);
    if (!header) {
      // Only the lead byte goes, because the next byte may itself be a lead: of "**a" the first
      // "*" is dropped and "*a" runs.
      pending_.erase(pending_.begin());
      continue;
    }
    if (pending_.size() < 2 + *header) return;
    // An 'f' whose header announces 3 data bytes takes 2 + 2 + 3 = 7 bytes.
    const size_t total =
        2 + *header + DataLength(pending_[1], std::span(pending_).subspan(2, *header));
    if (pending_.size() < total) return;
    // Copied before the erase, because RunSivrek works on a span that must not point into the
    // shrinking buffer.
    const std::vector<uint8_t> command(pending_.begin(),
                                       pending_.begin() + static_cast<std::ptrdiff_t>(total));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(total));
    RunSivrek(command, rate, out);
  }
}

void UnitModel::RunSivrek(std::span<const uint8_t> command, uint32_t rate,
                          std::vector<Reply>& out) {
  const char letter = static_cast<char>(command[1]);
  const std::span<const uint8_t> args = command.subspan(2);
  HeardCommand heard{letter, 0, 0, rate};
  std::optional<uint32_t> address;
  switch (letter) {
    case 'd':
    case 'e':
    case 's':
      heard.address = Le(args, 0, 3);
      heard.length = Le(args, 3, 3);
      address = heard.address;
      break;
    case 'o':
      heard.address = Le(args, 0, 3);
      heard.length = Le(args, 3, 2);
      break;
    case 'f':
    case 'g':
      heard.address = args[0];
      heard.length = args[1];
      break;
    case 't':
    case 'u':
      heard.address = Le(args, 0, 2);
      heard.length = Le(args, 2, 2);
      break;
    case 'j':
    case 'm':
      heard.address = args[0];
      break;
    case 'n':
      heard.address = Le(args, 0, 2);
      break;
    default:
      break;
  }
  heard_commands_.Add(heard);

  const ActiveFaults active = TakeFaults(letter, address);
  const uint8_t raised = active.Flags();
  error_flags_ |= raised;

  std::vector<uint8_t> answer;
  bool has_status = true;
  bool restart = false;
  auto& flash = description_.flash;
  auto& eeprom = description_.eeprom;
  switch (letter) {
    case 'a':
      answer = description_.identification;
      break;
    case 'b':
      // The link now belongs to the GPS receiver or the radio module.
      has_status = false;
      pass_through_ = true;
      break;
    case 'c': {
      const Fault* trailer = active.Find(Fault::Kind::kFlagTrailer);
      answer = {error_flags_, trailer != nullptr ? trailer->value : kAck};
      error_flags_ = 0;
      has_status = false;
      break;
    }
    case 'd': {
      const std::span<const uint8_t> data = args.subspan(6, heard.length);
      if (!InRange(flash.size(), heard.address, heard.length)) {
        error_flags_ |= kNoFlash;
      } else if ((raised & (kFlashTimeout | kNoFlash)) == 0) {
        std::copy(data.begin(), data.end(), flash.begin() + heard.address);
      }
      break;
    }
    case 'e':
      if (InRange(flash.size(), heard.address, heard.length)) {
        answer.assign(flash.begin() + heard.address, flash.begin() + heard.address + heard.length);
      } else {
        answer.assign(heard.length, 0xFF);
        error_flags_ |= kNoFlash;
      }
      break;
    case 's': {
      uint8_t check = 0;
      if (InRange(flash.size(), heard.address, heard.length)) {
        check = CheckValue(flash.data() + heard.address, heard.length);
      } else {
        error_flags_ |= kNoFlash;
      }
      if (active.Find(Fault::Kind::kWrongCheck) != nullptr) check ^= 0xFF;
      answer = {check};
      break;
    }
    case 'f':
    case 't': {
      const size_t header = letter == 'f' ? 2 : 4;
      if (InRange(eeprom.size(), heard.address, heard.length)) {
        std::copy_n(args.begin() + static_cast<std::ptrdiff_t>(header), heard.length,
                    eeprom.begin() + heard.address);
      } else {
        error_flags_ |= kNoEeprom;
      }
      break;
    }
    case 'g':
    case 'u':
      if (InRange(eeprom.size(), heard.address, heard.length)) {
        answer.assign(eeprom.begin() + heard.address,
                      eeprom.begin() + heard.address + heard.length);
      } else {
        answer.assign(heard.length, 0);
        error_flags_ |= kNoEeprom;
      }
      break;
    case 'h':
      restart = true;
      break;
    case 'i': {
      answer.assign(256, 0);
      const auto& data = description_.program_flash_data;
      std::copy_n(data.begin(), std::min<size_t>(256, data.size()), answer.begin());
      break;
    }
    case 'j': {
      auto& data = description_.program_flash_data;
      const size_t offset = size_t{heard.address} * 64;
      if (data.size() < offset + 64) data.resize(offset + 64, 0xFF);
      std::copy_n(args.begin() + 1, 64, data.begin() + static_cast<std::ptrdiff_t>(offset));
      break;
    }
    case 'k':
      answer = {static_cast<uint8_t>(description_.gps_divisor),
                static_cast<uint8_t>(description_.gps_divisor >> 8)};
      break;
    case 'q':
      answer = {static_cast<uint8_t>(description_.radio_divisor),
                static_cast<uint8_t>(description_.radio_divisor >> 8)};
      break;
    case 'm':
      sounds_.Add(static_cast<uint8_t>(heard.address));
      break;
    case 'n': {
      answer.assign(12, 0);
      const auto found = description_.speed_limits.find(static_cast<uint16_t>(heard.address));
      if (found != description_.speed_limits.end()) {
        std::copy(found->second.begin(), found->second.end(), answer.begin());
      }
      break;
    }
    case 'o': {
      answer.assign(heard.length, 0);
      const auto& ram = description_.ram;
      for (size_t i = 0; i < heard.length && heard.address + i < ram.size(); ++i) {
        answer[i] = ram[heard.address + i];
      }
      break;
    }
    default:
      break;
  }

  if (has_status) {
    uint8_t status = error_flags_ != 0 ? kNak : kAck;
    if (const Fault* f = active.Find(Fault::Kind::kStatus)) status = f->value;
    answer.push_back(status);
  }
  const size_t first_reply = out.size();
  Finish(std::move(answer), active, out);
  if (letter == 'd') AfterPageProgram(out, first_reply);

  if (restart && !unplugged_) {
    Restart();
    if (description_.restart_absence.count() > 0) {
      Reply away;
      away.unplug = true;
      away.return_after = description_.restart_absence;
      unplugged_ = true;
      out.push_back(std::move(away));
    }
  }
}

}  // namespace tools::unit_emulator
