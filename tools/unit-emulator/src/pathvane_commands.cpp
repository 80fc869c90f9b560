// Pathvane firmware: ASCII command lines "&" + letter + arguments as hexadecimal digits (most
// significant byte first) + CR LF, answered with every byte as two upper-case hexadecimal
// digits and a CR LF.
#include <algorithm>
#include <optional>

#include "unit_emulator/hex.h"
#include "unit_emulator/unit_model.h"

namespace tools::unit_emulator {

namespace {

constexpr size_t kReadBlock = 1024;
// The older models' baud generator runs from 8 MHz: value v gives 500000 / (v + 1) baud.
constexpr uint32_t kBaudClock = 500000;
// A line this long without an end is not a command; it is dropped.
constexpr size_t kLongestLine = 70000;

uint32_t Be(std::span<const uint8_t> bytes, size_t offset, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[offset + i];
  return value;
}

// Fewest argument bytes each known letter needs; nothing for unknown letters.
std::optional<size_t> LeastArguments(char letter) {
  switch (letter) {
    case 'A':
    case 'B':
    case 'D':
    case 'F':
    case 'J':
      return 0;
    case 'C':
    case 'I':
      return 1;
    case 'H':
      return 2;
    case 'E':
    case 'G':
      return 3;
    default:
      return std::nullopt;
  }
}

}  // namespace

void UnitModel::HearPathvane(uint32_t rate, std::vector<Reply>& out) {
  while (!unplugged_ && !pass_through_) {
    // A speed change takes effect at once: what follows it at the old speed is garbled.
    if (!Hears(rate)) {
      ++ignored_blocks_;
      pending_.clear();
      return;
    }
    const auto line_end = std::find(pending_.begin(), pending_.end(), uint8_t{'\n'});
    if (line_end == pending_.end()) {
      if (pending_.size() > kLongestLine) pending_.clear();
      return;
    }
    std::string line(pending_.begin(), line_end);
    pending_.erase(pending_.begin(), line_end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t lead = line.find('&');
    if (lead == std::string::npos || lead + 1 >= line.size()) continue;
    const char letter = line[lead + 1];
    const std::optional<std::vector<uint8_t>> args = ParseHex(line.substr(lead + 2));
    const std::optional<size_t> least = LeastArguments(letter);
    // Malformed digits or a short argument list: the firmware does not take the line.
    if (!args || !least || args->size() < *least) continue;
    RunPathvane(letter, *args, rate, out);
  }
}

void UnitModel::RunPathvane(char letter, std::span<const uint8_t> args, uint32_t rate,
                            std::vector<Reply>& out) {
  HeardCommand heard{letter, 0, 0, rate};
  std::optional<uint32_t> address;
  switch (letter) {
    case 'E':
    case 'G':
      heard.address = Be(args, 0, 3);
      heard.length = static_cast<uint32_t>(args.size() - 3);
      address = heard.address;
      break;
    case 'C':
      heard.address = args[0];
      break;
    case 'H':
      heard.address = Be(args, 0, 2);
      break;
    case 'I':
      heard.address = args[0];
      heard.length = static_cast<uint32_t>(args.size() - 1);
      break;
    default:
      break;
  }
  heard_commands_.Add(heard);
  const ActiveFaults active = TakeFaults(letter, address);

  std::optional<std::vector<uint8_t>> answer;
  auto& flash = description_.flash;
  auto& eeprom = description_.eeprom;
  switch (letter) {
    case 'A':
      answer = std::vector<uint8_t>{description_.probe_status};
      break;
    case 'B':
      answer = description_.identification;
      break;
    case 'C':
      // Only the models behind the FTDI bridge change speed; it takes effect at once.
      if (IsFtdiKind(description_.kind)) listening_rate_ = kBaudClock / (uint32_t{args[0]} + 1);
      break;
    case 'D':
      pass_through_ = true;
      break;
    case 'E':
      pathvane_address_ = heard.address;
      answer = std::vector<uint8_t>{0};
      break;
    case 'F': {
      std::vector<uint8_t> block(kReadBlock + 1, 0xFF);
      const bool wraps = IsFtdiKind(description_.kind) && !flash.empty();
      for (size_t i = 0; i < kReadBlock; ++i) {
        size_t at = size_t{pathvane_address_} + i;
        if (wraps) at %= flash.size();
        if (at < flash.size()) block[i] = flash[at];
      }
      block[kReadBlock] = CheckValue(block.data(), kReadBlock);
      pathvane_address_ += kReadBlock;
      answer = std::move(block);
      break;
    }
    case 'G': {
      const std::span<const uint8_t> data = args.subspan(3);
      // The I2C memories of the older models ignore the address bits above their size.
      if (IsFtdiKind(description_.kind) && !flash.empty()) {
        heard.address %= static_cast<uint32_t>(flash.size());
      }
      uint8_t result = 0;
      if (const Fault* f = active.Find(Fault::Kind::kProgramResult)) {
        result = f->value;
      } else if (!IsFtdiKind(description_.kind) && (!block_size_ || data.size() != *block_size_)) {
        result = 1;  // the current model takes exactly the announced block size
      } else if (heard.address > flash.size() || data.size() > flash.size() - heard.address) {
        result = 1;
      } else {
        std::copy(data.begin(), data.end(),
                  flash.begin() + static_cast<std::ptrdiff_t>(heard.address));
      }
      answer = std::vector<uint8_t>{result};
      break;
    }
    case 'H':
      block_size_ = heard.address;
      answer = std::vector<uint8_t>{0};
      break;
    case 'I': {
      const std::span<const uint8_t> data = args.subspan(1);
      uint8_t result = 1;
      if (heard.address <= eeprom.size() && data.size() <= eeprom.size() - heard.address) {
        std::copy(data.begin(), data.end(),
                  eeprom.begin() + static_cast<std::ptrdiff_t>(heard.address));
        result = 0;
      }
      answer = std::vector<uint8_t>{result};
      break;
    }
    case 'J': {
      std::vector<uint8_t> bytes = eeprom;
      bytes.push_back(CheckValue(eeprom.data(), eeprom.size()));
      answer = std::move(bytes);
      break;
    }
    default:
      break;
  }

  std::vector<uint8_t> text;
  if (answer) {
    const std::string digits = FormatHex(*answer);
    text.assign(digits.begin(), digits.end());
    text.push_back('\r');
    text.push_back('\n');
  }
  const size_t first_reply = out.size();
  Finish(std::move(text), active, out);
  if (letter == 'G') AfterPageProgram(out, first_reply);
}

}  // namespace tools::unit_emulator
