/*
 * Reads numbers, hex records and whole files for the commands, and refuses what does not fit
 * completely. The text parsers throw UsageError naming the option or value in `what`; the file
 * functions throw Failure. A file is checked by path first, then again through its open
 * descriptor, and its length once more after reading, because it can change between these steps.
 */
#include "host/parsing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/errors.h"

namespace host {

// "31" and "0x1F" both give 31, and "010" is decimal 10. A bare "0x" is too short for the prefix
// rule and fails as decimal at the "x". Signs, blanks and values above 4294967295 are refused.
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
  // from_chars stops at the first character it cannot use and still reports success, so "12ab" is
  // caught by `end` alone.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNotNumber, what, text));
  }
  return value;
}

// from_chars ignores the locale: the decimal sign is a point everywhere, and "1,5" is refused
// because parsing ends at the comma.
double ParseDecimal(const std::string& text, const std::string& what) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw UsageError(UsageProblem(UsageProblem::Kind::kNotNumber, what, text));
  }
  return value;
}

// Two digits make one byte, in text order: "0A1F" with count 2 gives 0x0A, 0x1F. A "0x" prefix or
// blanks are not accepted.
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
    // "1G" parses as 1 without an error; that just one digit was used shows in `end`.
    if (error != std::errc() || end != first + 2) {
      throw UsageError(UsageProblem(UsageProblem::Kind::kNotHexadecimal, what, text));
    }
  }
  return bytes;
}

namespace {

[[noreturn]] void ThrowOpenProblem(const std::string& path, int error) {
  FileProblem problem(FileProblem::Kind::kCannotOpen, path);
  problem.error = error;
  throw Failure(std::move(problem));
}

// A folder, or a device such as /dev/zero whose reading might never end.
void RequireRegularFile(const std::string& path, const struct stat& info) {
  if (S_ISDIR(info.st_mode)) throw Failure(FileProblem(FileProblem::Kind::kDirectory, path));
  if (!S_ISREG(info.st_mode)) {
    throw Failure(FileProblem(FileProblem::Kind::kNotRegularFile, path));
  }
}

// A size equal to the bound passes.
void RequireAtMost(const std::string& path, std::size_t size, std::size_t largest) {
  if (size > largest) {
    throw Failure(FileProblem(FileProblem::Kind::kTooLarge, path, size, largest));
  }
}

}  // namespace

// stat follows symbolic links, so a link to a regular file is accepted with its target's size.
std::size_t CheckedFileSize(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) ThrowOpenProblem(path, errno);
  RequireRegularFile(path, info);
  return static_cast<std::size_t>(info.st_size);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, std::size_t largest) {
  RequireAtMost(path, CheckedFileSize(path), largest);
  // Not blocking: a node swapped for a pipe after the look must not hang the open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) ThrowOpenProblem(path, errno);
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    // close may change errno, so the value is saved first.
    const int error = errno;
    close(fd);
    ThrowOpenProblem(path, error);
  }
  // The checks throw, and the descriptor is a plain int that nothing closes by itself.
  try {
    RequireRegularFile(path, info);
    RequireAtMost(path, static_cast<std::size_t>(info.st_size), largest);
  } catch (...) {
    close(fd);
    throw;
  }
  // Room for one byte more than the look saw tells a file that grew since; it gets more room up
  // to one byte beyond the bound.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    // With a bound of 100 and 10 bytes seen, the buffer has 11 and grows to 22, 44, 88 and 101.
    // Once 101 bytes are in, the file is known to be too large and reading stops. There is always
    // room left before a read, so a read of 0 means the end of the file.
    if (got == bytes.size()) {
      if (got > largest) break;
      bytes.resize(std::min(largest + 1, 2 * bytes.size()));
    }
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before it delivered data; it is simply repeated.
      if (errno == EINTR) continue;
      close(fd);
      throw Failure(FileProblem(FileProblem::Kind::kReadFailed, path));
    }
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  // Comes after the close, so a throw leaves no descriptor open.
  RequireAtMost(path, got, largest);
  bytes.resize(got);
  return bytes;
}

// Opening with "wb" empties an existing file at once, so a write that fails later has already lost
// the old content.
void WriteFileBytes(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw Failure("cannot write " + path + ": " + std::strerror(errno));
  // An empty file is written without touching `data`, which may then be null.
  const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
  // fclose stands first so that it runs even after a failed write; it also flushes the buffer, and
  // a full disk may show up only there.
  if (std::fclose(out) != 0 || !written) throw Failure("cannot write " + path);
}

// Fills from the right with leading zeros: Hex(10, 4) is "000A". Higher digits that do not fit are
// dropped, so Hex(0x12345, 4) is "2345". `digits` must not be negative.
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
