// Commands that work without a unit: on image files written by the tests, for a unit described
// by its identification record, and the country lookup.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "database_image.h"
#include "test_files.h"
#include "unit_emulator/unit_description.h"

namespace cli_test {
namespace {

namespace ue = tools::unit_emulator;

// Runs the commands that need no connected unit, comparing their exit status, text and JSON. The
// unit is described on the command line instead, by the hex digits of an identification record
// that SivrekType or PathvaneId builds with the emulator's own code. Image files are written to a
// temporary folder and handed over by path. The country lookup takes just two coordinates, and the
// oversized file test names a port that does not exist to show that no unit is looked for.
std::string SivrekType() {
  return HexDigits(ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {}, 1, 9));
}

std::string PathvaneId(uint8_t version_hi, uint8_t version_lo) {
  ue::PathvaneIdentity identity;
  identity.version_hi = version_hi;
  identity.version_lo = version_lo;
  return HexDigits(ue::PathvaneIdentification(identity));
}

struct CheckCase {
  const char* name;
  // Because 0 means uncut, an empty image cannot be written as a case.
  std::size_t cut;  // image length; 0: the whole image
  int status;
  std::string out;      // text mode
  std::string message;  // JSON "message", the line on standard error: the library's text in English
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckFlashTest : public ::testing::TestWithParam<CheckCase> {
 protected:
  TestFolder folder_;
};

TEST_P(CheckFlashTest, ShowsOkOrTheFault) {
  const CheckCase& c = GetParam();
  std::vector<uint8_t> image = database_image::DatabaseImage().bytes;
  if (c.cut != 0) image.resize(c.cut);
  const std::string file = folder_.Write("image.bin", image);
  const Finished text = RunTripbookUnit({"--sivrek-type", SivrekType(), "check-flash", file});
  EXPECT_EQ(text.status, c.status) << text.err;
  EXPECT_EQ(text.out, c.out);
  if (c.status != 0) {
    EXPECT_EQ(text.err, "tripbook-unit check-flash: " + c.message + "\n");
  }

  const Finished json =
      RunTripbookUnit({"--json", "--sivrek-type", SivrekType(), "check-flash", file});
  EXPECT_EQ(json.status, c.status);
  const nlohmann::json result = nlohmann::json::parse(json.out);
  EXPECT_EQ(result["ok"], c.status == 0);
  EXPECT_EQ(result["message"], c.message);
  // Both faults share the code -8, so only the message tells them apart.
  EXPECT_EQ(result["error"], c.status == 0 ? 0 : -8);
}

// The cut decides the fault: 20 bytes past kSpeed, the data runs beyond the end of the image; at
// 100 bytes the index itself is incomplete and is reported as invalid content.
const CheckCase kCheckCases[] = {
    {"WholeImage", 0, 0, "OK\n", ""},
    {"CutInsideSpeedData", database_image::kSpeed + 20, 1, "",
     "the data lies outside the flash memory"},
    {"CutInsideIndex", 100, 1, "", "invalid content in the flash memory"},
};

INSTANTIATE_TEST_SUITE_P(Cli, CheckFlashTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct OfflineCase {
  const char* name;
  std::vector<std::string> args;  // after the unit description
  std::vector<std::string> unit;
  int status;
  std::string message;  // on standard error
};

void PrintTo(const OfflineCase& c, std::ostream* os) {
  *os << c.name;
}

class OfflineUnitTest : public ::testing::TestWithParam<OfflineCase> {};

TEST_P(OfflineUnitTest, TakesTheFamilysRules) {
  const OfflineCase& c = GetParam();
  std::vector<std::string> args = c.unit;
  // The unit description goes first, the command and its own arguments after it.
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Finished run = RunTripbookUnit(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

// The files named in the first two cases do not exist, yet the message must be about the unit: the
// family's rule has to win over the failure to open the file. /dev/zero never ends, so it must be
// refused for its type and not by reading it.
const OfflineCase kOfflineCases[] = {
    {"PathvaneHasNoFlashIndex",
     {"--flash", "/nonexistent.bin", "flash-map"},
     {"--pathvane-id", PathvaneId(2, 9)},
     1,
     "only Sivrek units have a flash index"},
    {"OlderPathvaneHasNoEeprom",
     {"--eeprom", "/nonexistent.eeprom", "eeprom"},
     {"--pathvane-id", PathvaneId(1, 2), "--memory", "24FC512"},
     1,
     "this unit has no EEPROM"},
    {"EndlessDevice",
     {"check-flash", "/dev/zero"},
     {"--pathvane-id", PathvaneId(1, 2), "--memory", "24FC256"},
     1,
     "not a regular file"},
};

INSTANTIATE_TEST_SUITE_P(Cli, OfflineUnitTest, ::testing::ValuesIn(kOfflineCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A file larger than any unit's flash is refused from its size, before the unit is looked for
// and before a byte of it is read.
TEST(WriteFlashFileTest, AFileLargerThanAnyFlashIsRefusedFromItsSize) {
  const TestFolder folder;
  const std::string image = folder.Write("huge.bin", {});
  // 4 << 30 is 4294967296, too large for an int, hence the wide type. It is also exactly 2 to the
  // power of 32, so a size cut to 32 bits would become 0 and slip under the limit of 16777216.
  std::filesystem::resize_file(image, std::uintmax_t{4} << 30);
  // If the port were opened first, the error would be about the port and not the size.
  const Finished run = RunTripbookUnit({"--port", "/dev/no-such-unit", "write-flash", "0", image});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tripbook-unit write-flash: " + image +
                         " has 4294967296 bytes, more than the 16777216 it can have\n");
}

struct CountryCase {
  const char* name;
  const char* lat;
  const char* lon;
  const char* country;
};

void PrintTo(const CountryCase& c, std::ostream* os) {
  *os << c.name;
}

class CountryTest : public ::testing::TestWithParam<CountryCase> {};

TEST_P(CountryTest, NamesTheCountry) {
  const CountryCase& c = GetParam();
  const Finished text = RunTripbookUnit({"country", c.lat, c.lon});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, std::string(c.country) + "\n");
  const Finished json = RunTripbookUnit({"--json", "country", c.lat, c.lon});
  EXPECT_EQ(nlohmann::json::parse(json.out)["country"], c.country);
}

// The last case is a point at sea: no country is a valid answer, printed as an empty line with
// status 0 and as an empty string in JSON.
const CountryCase kCountries[] = {
    {"Stockholm", "59.33", "18.06", "se"},  {"Helsinki", "60.17", "24.94", "fi"},
    {"Copenhagen", "55.68", "12.57", "dk"}, {"Trondheim", "63.4", "10.4", "no"},
    {"GulfOfGuinea", "0", "0", ""},
};

INSTANTIATE_TEST_SUITE_P(Cli, CountryTest, ::testing::ValuesIn(kCountries),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace cli_test
