#include "host/parsing.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "host/errors.h"
#include "platform/whole_file.h"

namespace host {

uint32_t ParseUnsigned(const std::string& text, const std::string& what) {
  std::string_view digits(text);
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNotNumber, what, text));
  }
  return value;
}

double ParseDecimal(const std::string& text, const std::string& what) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNotNumber, what, text));
  }
  return value;
}

std::vector<uint8_t> ParseHexBytes(const std::string& text, std::size_t count,
                                   const std::string& what) {
  if (text.size() != count * 2) {
    UsageProblem problem(UsageProblem::Kind::kWrongDigitCount, what);
    problem.expected = count * 2;
    problem.got = text.size();
    throw UsageError(std::move(problem));
  }
  std::vector<uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) {
    const char* first = text.data() + 2 * i;
    const auto [end, error] = std::from_chars(first, first + 2, bytes[i], 16);
    if (error != std::errc() || end != first + 2) {
      throw UsageError(UsageProblem(UsageProblem::Kind::kNotHexadecimal, what, text));
    }
  }
  return bytes;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::error_code error;
  using Kind = FileProblem::Kind;
  if (std::filesystem::is_directory(path, error)) {
    throw Failure(FileProblem(Kind::kDirectory, path));
  }
  // A device such as /dev/zero would never end.
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
    throw Failure(FileProblem(Kind::kNotRegularFile, path));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int open_error = errno;
    FileProblem problem(Kind::kCannotOpen, path);
    problem.error = open_error;
    throw Failure(std::move(problem));
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) throw Failure(FileProblem(Kind::kReadFailed, path));
  return bytes;
}

void WriteFileBytes(const std::string& path, const uint8_t* data, std::size_t size) {
  if (const int error = platform::WriteWholeFile(path, data, size); error != 0) {
    throw Failure(WriteProblem(path, error));
  }
}

std::string Hex(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<size_t>(i)] = kDigits[value & 0x0F];
    value >>= 4;
  }
  return text;
}

}  // namespace host
