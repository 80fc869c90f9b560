// Building commands in UtBuffer. Sivrek commands are '*', a letter and binary arguments
// (least significant byte first); Pathvane commands are '&', a letter and arguments as
// upper-case hexadecimal digits (most significant byte first).
#include <algorithm>
#include <cstring>

#include "device/pathvane_sivrek.h"

namespace {

constexpr uint8_t kSivrekLead = 0x2A;    // '*'
constexpr uint8_t kPathvaneLead = 0x26;  // '&'
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// UtBufferPtr is both the next write position and the length that SendCommand transmits, so it
// moves only after a successful copy.
bool TPathvaneSivrek::AppendToCommand(const uint8_t* bytes, size_t count) {
  // The flag stays set until the next command is started; otherwise a short argument could still
  // fit after a long one was dropped, leaving a gap. Comparing with the room left avoids adding to
  // the position first.
  if (FCommandOverflow || count > UtBuffer.size() - UtBufferPtr) {
    // Nothing of a command that does not fit is kept; SendCommand refuses it.
    FCommandOverflow = true;
    return false;
  }
  if (count != 0) std::memcpy(UtBuffer.data() + UtBufferPtr, bytes, count);
  UtBufferPtr = static_cast<uint16_t>(UtBufferPtr + count);
  return true;
}

void TPathvaneSivrek::AddSivrekCommand(uint8_t ch) {
  // Starting a command discards whatever was built before, including its overflow, so this must
  // come before the arguments.
  FCommandOverflow = false;
  UtBuffer[0] = kSivrekLead;
  UtBuffer[1] = ch;
  UtBufferPtr = 2;
}

void TPathvaneSivrek::AddSivrek24int(uint32_t n) {
  // 0x123456 is stored as 56 34 12; the top eight bits of n are dropped.
  const uint8_t bytes[3] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                            static_cast<uint8_t>(n >> 16)};
  AppendToCommand(bytes, sizeof bytes);
}

void TPathvaneSivrek::AddSivrek16int(uint16_t s) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8)};
  AppendToCommand(bytes, sizeof bytes);
}

void TPathvaneSivrek::AddSivrekChar(uint8_t ch) {
  AppendToCommand(&ch, 1);
}

void TPathvaneSivrek::AddSivrekData(const uint8_t* buffer, uint16_t size) {
  if (size == 0) return;
  if (buffer == nullptr) {
    // Missing data counts as an overflow, so that SendCommand refuses the command instead of
    // sending it without its argument.
    FCommandOverflow = true;
    return;
  }
  AppendToCommand(buffer, size);
}

void TPathvaneSivrek::AddPathvaneCommand(uint8_t ch) {
  FCommandOverflow = false;
  UtBuffer[0] = kPathvaneLead;
  UtBuffer[1] = ch;
  UtBufferPtr = 2;
}

void TPathvaneSivrek::AddPathvaneByte(uint8_t ch) {
  // 0x3F becomes the characters '3' and 'F', so a byte takes two places in UtBuffer.
  const uint8_t digits[2] = {static_cast<uint8_t>(kHexDigits[ch >> 4]),
                             static_cast<uint8_t>(kHexDigits[ch & 0xFU])};
  AppendToCommand(digits, sizeof digits);
}

void TPathvaneSivrek::AddPathvaneData(const uint8_t* buffer, uint16_t size) {
  if (size == 0) return;
  // The room for the whole block is checked first, so that either all of its digits are added or
  // none.
  if (buffer == nullptr || size_t{size} * 2 > UtBuffer.size() - UtBufferPtr) {
    FCommandOverflow = true;
    return;
  }
  for (uint16_t i = 0; i < size; ++i) AddPathvaneByte(buffer[i]);
}

void TPathvaneSivrek::AddPathvane24(uint32_t n) {
  // 0x123456 is stored as the six characters "123456", the reverse of the byte order in
  // AddSivrek24int.
  AddPathvaneByte(static_cast<uint8_t>(n >> 16));
  AddPathvaneByte(static_cast<uint8_t>(n >> 8));
  AddPathvaneByte(static_cast<uint8_t>(n));
}

void TPathvaneSivrek::AddPathvane16(uint16_t n) {
  AddPathvaneByte(static_cast<uint8_t>(n >> 8));
  AddPathvaneByte(static_cast<uint8_t>(n));
}
