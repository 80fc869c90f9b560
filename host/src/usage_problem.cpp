#include "host/usage_problem.h"

namespace host {

std::string QuotedValue(const std::string& text) {
  return "\"" + text + "\"";
}

std::string JoinedValues(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

std::string EnglishUsageText(const UsageProblem& p) {
  using Kind = UsageProblem::Kind;
  switch (p.kind) {
    case Kind::kNoSuchPort:
      return "--port " + p.value + ": no such device";
    case Kind::kNotSerialDevice:
      return "--port " + p.value + ": not a serial device";
    case Kind::kForeignHost:
      return p.option + ": only the hosts this build serves are allowed (" +
             JoinedValues(p.allowed, ", ") + "), got " + QuotedValue(p.value);
    case Kind::kNotHostPort:
      return "--service: expected HOST:PORT, got " + QuotedValue(p.value);
    case Kind::kNotPortNumber:
      return "--service: not a port: " + QuotedValue(p.value);
    case Kind::kNotHttps:
      return "--web-server: an https address is needed, got " + QuotedValue(p.value);
    case Kind::kBothUnitKinds:
      return "give either --sivrek-type or --pathvane-id, not both";
    case Kind::kNoUnitKind:
      return "describe the unit: --sivrek-type or --pathvane-id";
    case Kind::kMemoryWithSivrek:
      return "--memory goes with --pathvane-id";
    case Kind::kUnknownMemory:
      return "--memory: " + JoinedValues(p.allowed, " or ") + ", got " + QuotedValue(p.value);
    case Kind::kNoFlashImage:
      return "an offline unit needs its image: --flash FILE";
    case Kind::kNoEepromImage:
      return "an offline unit needs its EEPROM image: --eeprom FILE";
    case Kind::kNotNumber:
      return p.option + ": not a number: " + QuotedValue(p.value);
    case Kind::kWrongDigitCount:
      return p.option + ": expected " + std::to_string(p.expected) + " hexadecimal digits, got " +
             std::to_string(p.got);
    case Kind::kNotHexadecimal:
      return p.option + ": not hexadecimal: " + QuotedValue(p.value);
    case Kind::kTooManySlots:
      return p.option + ": at most " + std::to_string(p.expected) + " slots, got " + p.value;
  }
  return p.option + ": refused";
}

}  // namespace host
