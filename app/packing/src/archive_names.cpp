#include "packing/archive_names.h"

#include <array>
#include <bit>
#include <charconv>
#include <random>

#include "platform/clock.h"

namespace app {

std::string ArchiveName(int32_t number) {
  std::array<char, 16> digits{};
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
  (void)ec;  // 16 characters hold every int32_t
  return std::string(ArchiveBaseName) + "_" + std::string(digits.data(), end) + ".zip";
}

std::vector<std::string> DrawArchiveNames() {
  // Every bit of the clock reading takes part in the seed, so readings a
  // millisecond apart give unrelated numbers.
  const auto now_bits = std::bit_cast<uint64_t>(platform::CurrentClock().NowUtc());
  std::seed_seq seed{static_cast<uint32_t>(now_bits), static_cast<uint32_t>(now_bits >> 32)};
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int32_t> number(0, 65535);

  std::vector<std::string> names;
  names.reserve(UploadAttempts);
  for (int32_t i = 0; i < UploadAttempts; ++i) names.push_back(ArchiveName(number(generator)));
  return names;
}

}  // namespace app
