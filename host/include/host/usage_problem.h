// Why an option of a host was refused, as data: the host library decides what is refused, and
// each host says it in its own language (tripbook-unit in English, EnglishUsageText).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace host {

struct UsageProblem {
  enum class Kind {
    kNoSuchPort,        // --port `value`: nothing at that path
    kNotSerialDevice,   // --port `value`: not a character device
    kForeignHost,       // `option`: host `value` is not one of `allowed`
    kNotHostPort,       // --service `value` is not HOST:PORT
    kNotPortNumber,     // --service: `value` (after the colon) is no port number
    kNotHttps,          // --web-server `value` is not an https address
    kBothUnitKinds,     // --sivrek-type and --pathvane-id together
    kNoUnitKind,        // an offline unit without either
    kMemoryWithSivrek,  // --memory without --pathvane-id
    kUnknownMemory,     // --memory `value` is not one of `allowed`
    kNoFlashImage,      // an offline unit without --flash
    kNoEepromImage,     // an offline unit with an EEPROM without --eeprom
    kNotNumber,         // `option` `value` is no number
    kWrongDigitCount,   // `option`: `expected` hexadecimal digits, `got` given
    kNotHexadecimal,    // `option` `value` has a character that is no hexadecimal digit
    kTooManySlots,      // `option` `value`: more than `expected` reserved slots
  };
  explicit UsageProblem(Kind problem_kind, std::string option_name = {},
                        std::string given_value = {}, std::vector<std::string> allowed_values = {})
      : kind(problem_kind),
        option(std::move(option_name)),
        value(std::move(given_value)),
        allowed(std::move(allowed_values)) {}

  Kind kind;
  std::string option;  // the option or argument, as the user wrote its name
  std::string value;
  std::vector<std::string> allowed;
  std::size_t expected = 0;
  std::size_t got = 0;
};

// tripbook-unit's line for it.
std::string EnglishUsageText(const UsageProblem& problem);

// What every host's wording of a problem uses: a value in double quotes, and a list of values
// with `separator` between them.
std::string QuotedValue(const std::string& text);
std::string JoinedValues(const std::vector<std::string>& items, const char* separator);

}  // namespace host
