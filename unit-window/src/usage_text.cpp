#include "usage_text.h"

#include <regex>
#include <vector>

namespace unit_window {

std::string SwedishUsageText(const host::UsageProblem& p) {
  using Kind = host::UsageProblem::Kind;
  switch (p.kind) {
    case Kind::kNoSuchPort:
      return "--port " + p.value + ": ingen sådan enhet finns";
    case Kind::kNotSerialDevice:
      return "--port " + p.value + ": inte en serieport";
    case Kind::kForeignHost:
      return p.option + ": bara de värdar som programmet byggdes för godtas (" +
             host::JoinedValues(p.allowed, ", ") + "), inte " + host::QuotedValue(p.value);
    case Kind::kNotHostPort:
      return "--service: VÄRD:PORT behövs, inte " + host::QuotedValue(p.value);
    case Kind::kNotPortNumber:
      return "--service: " + host::QuotedValue(p.value) + " är inget portnummer";
    case Kind::kNotHttps:
      return "--web-server: en https-adress behövs, inte " + host::QuotedValue(p.value);
    case Kind::kBothUnitKinds:
      return "ange antingen --sivrek-type eller --pathvane-id, inte båda";
    case Kind::kNoUnitKind:
      return "beskriv enheten: --sivrek-type eller --pathvane-id";
    case Kind::kMemoryWithSivrek:
      return "--memory hör till --pathvane-id";
    case Kind::kUnknownMemory:
      return "--memory: " + host::JoinedValues(p.allowed, " eller ") + ", inte " +
             host::QuotedValue(p.value);
    case Kind::kNoFlashImage:
      return "avbilden behöver flashminnets fil: --flash FIL";
    case Kind::kNoEepromImage:
      return "avbilden behöver EEPROM-minnets fil: --eeprom FIL";
    case Kind::kNotNumber:
      return p.option + ": " + host::QuotedValue(p.value) + " är inget tal";
    case Kind::kWrongDigitCount:
      return p.option + ": " + std::to_string(p.expected) + " hexadecimala siffror behövs, " +
             std::to_string(p.got) + " gavs";
    case Kind::kNotHexadecimal:
      return p.option + ": " + host::QuotedValue(p.value) + " är inte hexadecimalt";
    case Kind::kTooManySlots:
      return p.option + ": högst " + std::to_string(p.expected) + " platser, inte " + p.value;
  }
  return p.option + ": godtas inte";
}

std::string UsageErrorText(const host::UsageError& error) {
  const host::UsageProblem* problem = error.Problem();
  return problem != nullptr ? SwedishUsageText(*problem) : error.what();
}

namespace {

// The image dialog's field for an option of the offline unit.
std::string DialogField(const std::string& option) {
  if (option == "--sivrek-type" || option == "--pathvane-id") return "Identifiering";
  if (option == "--memory") return "Minnestyp";
  if (option == "--flash") return "Flashavbild";
  if (option == "--eeprom") return "EEPROM-avbild";
  return option;
}

}  // namespace

std::string DialogUsageText(const host::UsageError& error) {
  const host::UsageProblem* problem = error.Problem();
  if (problem == nullptr) return error.what();
  using Kind = host::UsageProblem::Kind;
  switch (problem->kind) {
    case Kind::kBothUnitKinds:
    case Kind::kNoUnitKind:
      return "fyll i enhetens identifiering";
    case Kind::kMemoryWithSivrek:
      return "minnestypen hör till en Pathvane-enhet";
    case Kind::kNoFlashImage:
      return "välj en flashavbild";
    case Kind::kNoEepromImage:
      return "välj en EEPROM-avbild";
    default:
      break;
  }
  host::UsageProblem in_the_dialog = *problem;
  in_the_dialog.option = DialogField(problem->option);
  return SwedishUsageText(in_the_dialog);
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
    return m.str(1) + ": värdet " + host::QuotedValue(m.str(2)) + " godtas inte";
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr &&
      std::regex_match(text, m, std::regex(R"((\S+): (.*) not in \{(.*)\})"))) {
    return m.str(1) + ": " + host::QuotedValue(m.str(2)) + " är inte ett av {" + m.str(3) + "}";
  }
  return "kommandoraden kunde inte läsas: " + text;
}

}  // namespace unit_window
