// Wrong usage and bad input: exit status 2 (usage) or 1 (failure), one clear line on standard
// error, nothing on standard output, never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "test_files.h"
#include "unit_emulator/unit_description.h"

namespace cli_test {
namespace {

namespace ue = tools::unit_emulator;

// Placeholders in the arguments, replaced by files of the test folder.
constexpr const char* kRegularFile = "{regular-file}";
constexpr const char* kShortEeprom = "{short-eeprom}";
constexpr const char* kEmptyFile = "{empty-file}";
constexpr const char* kFolder = "{folder}";
// Unlike the other placeholders, this one becomes text, the hexadecimal digits of a unit
// description, and not a path.
constexpr const char* kSivrekType = "{sivrek-type}";

// The table of cases is a namespace constant, while file paths exist only once a test has its
// folder. For this reason args holds placeholders, which Arguments resolves inside the running
// test.
struct BadInputCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string message;  // part of the one line on standard error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadInputCase. A failure then shows the case name rather than a dump of the object's bytes.
void PrintTo(const BadInputCase& c, std::ostream* os) {
  *os << c.name;
}

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {
 protected:
  // Replaces an argument only when the whole string equals a placeholder; one embedded in a longer
  // argument, such as "--flash={empty-file}", would reach the program unchanged. Order and number
  // of arguments are kept, and files are written just for the cases that name them.
  std::vector<std::string> Arguments(const std::vector<std::string>& args) const {
    const std::string sivrek_type =
        HexDigits(ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {}, 1, 9));
    std::vector<std::string> result;
    for (const std::string& arg : args) {
      if (arg == kRegularFile) {
        result.push_back(folder_.Write("regular.txt", {'a', 'b'}));
      } else if (arg == kShortEeprom) {
        // 100 bytes against the 128 the unit has. EepromOfTheWrongSize looks for both numbers in
        // the message, so the size here and the text there change together.
        result.push_back(folder_.Write("short.eeprom", std::vector<uint8_t>(100, 0)));
      } else if (arg == kEmptyFile) {
        result.push_back(folder_.Write("empty.bin", {}));
      } else if (arg == kFolder) {
        result.push_back(folder_.File(""));
      } else if (arg == kSivrekType) {
        result.push_back(sivrek_type);
      } else {
        result.push_back(arg);
      }
    }
    return result;
  }

  // A member, so that the files outlive the run of the program that reads them.
  TestFolder folder_;
};

TEST_P(BadInputTest, EndsWithOneClearLine) {
  const BadInputCase& c = GetParam();
  const Finished run = RunTripbookUnit(Arguments(c.args));
  EXPECT_EQ(run.status, c.status) << run.err;
  // Exactly one line: silence fails this as much as an error followed by a usage text.
  EXPECT_EQ(LineCount(run.err), 1) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

// The names become test names, so they must be unique. Status 1 covers /dev/null as a port and
// images that cannot be read or have the wrong size; the other cases expect 2. "nan" and "inf"
// parse as numbers, so the range check has to turn them away, and NaN compares false with both
// limits: a test of the form "below -90 or above 90" would let it through.
const BadInputCase kBadInputs[] = {
    {"UnknownCommand", {"frobnicate"}, 2, "unknown command \"frobnicate\""},
    {"NoCommand", {}, 2, "subcommand is required"},
    {"UnknownOption", {"identify", "--bogus"}, 2, "--bogus"},
    {"MissingArgument", {"read-flash", "0", "16"}, 2, "--output is required"},
    {"MalformedAddress", {"read-flash", "0x1G", "16", "-o", "x.bin"}, 2, "ADDR: not a number"},
    {"MalformedLatitude", {"country", "north", "18"}, 2, "LAT: not a number"},
    {"LatitudeOutOfRange", {"country", "91", "18"}, 2, "between -90 and 90"},
    {"LatitudeNotANumber", {"country", "nan", "18"}, 2, "LAT must lie between -90 and 90"},
    {"LongitudeNotANumber", {"country", "59", "nan"}, 2, "LON must lie between -180 and 180"},
    {"LongitudeInfinite", {"country", "59", "inf"}, 2, "LON must lie between -180 and 180"},
    {"SivrekTypeTooShort", {"--sivrek-type", "010901", "eeprom"}, 2, "12 hexadecimal digits"},
    {"SivrekTypeNotHex", {"--sivrek-type", "0109010000XY", "eeprom"}, 2, "not hexadecimal"},
    {"PathvaneIdNotHex",
     {"--pathvane-id", "0000000000000000000000000000000000ZZ", "eeprom"},
     2,
     "not hexadecimal"},
    {"UnknownMemoryType",
     {"--pathvane-id", "000000000000000000000000000000000000", "--memory", "24FC999", "eeprom"},
     2,
     "--memory"},
    {"BothUnitDescriptions",
     {"--sivrek-type", kSivrekType, "--pathvane-id", "000000000000000000000000000000000000",
      "eeprom"},
     2,
     "not both"},
    {"OfflineUnitForAnOnlineCommand",
     {"--sivrek-type", kSivrekType, "identify"},
     2,
     "needs a connected unit"},
    {"ImageWithoutUnitDescription",
     {"--flash", kRegularFile, "flash-map"},
     2,
     "--sivrek-type or --pathvane-id"},
    {"PortIsAFile", {"--port", kRegularFile, "identify"}, 2, "not a serial device"},
    {"PortMissing", {"--port", "/nonexistent/ttyACM7", "identify"}, 2, "no such device"},
    {"PortIsNotASerialDevice", {"--port", "/dev/null", "identify"}, 1, "/dev/null"},
    {"MissingImage",
     {"--sivrek-type", kSivrekType, "check-flash", "/nonexistent/image.bin"},
     1,
     "cannot read /nonexistent/image.bin"},
    {"ImageIsAFolder", {"--sivrek-type", kSivrekType, "check-flash", kFolder}, 1, "is a directory"},
    {"EmptyImage",
     {"--sivrek-type", kSivrekType, "--flash", kEmptyFile, "flash-map"},
     1,
     "has 0 bytes"},
    {"EepromOfTheWrongSize",
     {"--sivrek-type", kSivrekType, "--eeprom", kShortEeprom, "eeprom"},
     1,
     "has 100 bytes; this unit's EEPROM has 128"},
    {"EepromMissing",
     {"--sivrek-type", kSivrekType, "--eeprom", "/nonexistent.eeprom", "eeprom"},
     1,
     "cannot read /nonexistent.eeprom"},
    {"UnknownGpsSpeed", {"gps-set", "12345", "200"}, 2, "not a speed the GPS receiver takes"},
    // Standard line speeds, but none a MediaTek receiver can be set to.
    {"GpsSpeedTooHigh", {"gps-set", "230400", "200"}, 2, "BAUD 230400 is not a speed the GPS"},
    {"GpsSpeedTooLow", {"gps-set", "2400", "200"}, 2, "BAUD 2400 is not a speed the GPS"},
};

INSTANTIATE_TEST_SUITE_P(Cli, BadInputTest, ::testing::ValuesIn(kBadInputs),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The general help must list each command, while the help of one command must show its own options
// and leave the other commands out.
TEST(HelpTest, DescribesTheProgramAndEachCommand) {
  const Finished all = RunTripbookUnit({"--help"});
  EXPECT_EQ(all.status, 0);
  for (const char* command :
       {"identify", "eeprom", "flash-map", "read-flash", "dump", "write-flash", "check-flash",
        "country", "gps-identify", "gps-rate", "gps-set", "at", "ports"}) {
    // The spaces around the name keep a short one from matching inside other text: "at" would
    // otherwise be found in "flash-map"-like words or plain prose, and "eeprom" in "--eeprom".
    EXPECT_NE(all.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
  EXPECT_NE(all.out.find("--json"), std::string::npos);
  const Finished one = RunTripbookUnit({"write-flash", "--help"});
  EXPECT_EQ(one.status, 0);
  EXPECT_NE(one.out.find("--verify"), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("gps-identify"), std::string::npos) << one.out;
}

// With --json a failure is also written to standard output, which BadInputTest requires to be
// empty without that option. The unit description is valid, so the run gets as far as the missing
// image and ends with 1, not 2.
TEST(JsonFailureTest, CarriesTheMessageOnStandardOutputToo) {
  const Finished run =
      RunTripbookUnit({"--json", "--sivrek-type",
                       HexDigits(ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {}, 1, 9)),
                       "check-flash", "/nonexistent/image.bin"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\"ok\": false"), std::string::npos) << run.out;
  // The closing quote is left out of the pattern because a reason may follow the path.
  EXPECT_NE(run.out.find("\"message\": \"cannot read /nonexistent/image.bin"), std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace cli_test
