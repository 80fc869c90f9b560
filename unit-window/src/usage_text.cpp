#include "usage_text.h"

#include <regex>
#include <vector>

namespace unit_window {

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

}  // namespace

std::string SwedishUsageText(const host::UsageProblem& p) {
  using Kind = host::UsageProblem::Kind;
  switch (p.kind) {
    case Kind::kNoSuchPort:
      return "--port " + p.value + ": ingen sådan enhet finns";
    case Kind::kNotSerialDevice:
      return "--port " + p.value + ": inte en serieport";
    case Kind::kForeignHost:
      return p.option + ": bara de värdar som programmet byggdes för godtas (" +
             Joined(p.allowed, ", ") + "), inte " + Quoted(p.value);
    case Kind::kNotHostPort:
      return "--service: VÄRD:PORT behövs, inte " + Quoted(p.value);
    case Kind::kNotPortNumber:
      return "--service: " + Quoted(p.value) + " är inget portnummer";
    case Kind::kNotHttps:
      return "--web-server: en https-adress behövs, inte " + Quoted(p.value);
    case Kind::kBothUnitKinds:
      return "ange antingen --sivrek-type eller --pathvane-id, inte båda";
    case Kind::kNoUnitKind:
      return "beskriv enheten: --sivrek-type eller --pathvane-id";
    case Kind::kMemoryWithSivrek:
      return "--memory hör till --pathvane-id";
    case Kind::kUnknownMemory:
      return "--memory: " + Joined(p.allowed, " eller ") + ", inte " + Quoted(p.value);
    case Kind::kNoFlashImage:
      return "avbilden behöver flashminnets fil: --flash FIL";
    case Kind::kNoEepromImage:
      return "avbilden behöver EEPROM-minnets fil: --eeprom FIL";
    case Kind::kNotNumber:
      return p.option + ": " + Quoted(p.value) + " är inget tal";
    case Kind::kWrongDigitCount:
      return p.option + ": " + std::to_string(p.expected) + " hexadecimala siffror behövs, " +
             std::to_string(p.got) + " gavs";
    case Kind::kNotHexadecimal:
      return p.option + ": " + Quoted(p.value) + " är inte hexadecimalt";
  }
  return p.option + ": godtas inte";
}

std::string UsageErrorText(const host::UsageError& error) {
  const host::UsageProblem* problem = error.Problem();
  return problem != nullptr ? SwedishUsageText(*problem) : error.what();
}

std::string ParseErrorText(const CLI::Error& error) {
  // CLI11 has no words of its own but its messages: they are read by kind of error.
  const std::string text = error.what();
  std::smatch m;
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    if (std::regex_match(text, m, std::regex(R"((\S+): \d+ required \S+ missing)"))) {
      return m.str(1) + " behöver ett värde";
    }
    if (std::regex_match(text, m, std::regex(R"((\S+): At Most 1 required but received \d+)"))) {
      return m.str(1) + " får bara ges en gång";
    }
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr &&
      std::regex_match(text, m, std::regex(R"(Could not convert: (\S+) = (.*))"))) {
    return m.str(1) + ": värdet " + Quoted(m.str(2)) + " godtas inte";
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr &&
      std::regex_match(text, m, std::regex(R"((\S+): (.*) not in \{(.*)\})"))) {
    return m.str(1) + ": " + Quoted(m.str(2)) + " är inte ett av {" + m.str(3) + "}";
  }
  return "kommandoraden kunde inte läsas: " + text;
}

}  // namespace unit_window
