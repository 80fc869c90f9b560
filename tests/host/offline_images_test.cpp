// "Open image": a unit described by its identification record, with its flash and EEPROM
// images read from files, as the offline commands and the window's image pages take them.
#include "host/offline_images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host_fixture.h"
#include "unit_emulator/unit_description.h"

namespace host_test {
namespace {

namespace ue = tools::unit_emulator;

// Opens image files for a unit described by its identification record, and checks what the device
// then reports and which bytes come back. OpenImagesTest takes units that must be accepted.
// RefusedImagesTest starts from options that would be accepted, lets each case spoil them through
// its change function, and compares the kind of exception and its whole message. Both write their
// files into the fixture's folder before the options name them.
struct OpenCase {
  const char* name;
  ue::UnitKind kind;
  const char* memory;  // --memory of an older Pathvane
  bool sivrek;
  bool with_eeprom;  // the unit has an EEPROM image to read
};

class OpenImagesTest : public HostTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenImagesTest, DescribesTheUnitAndReadsItsImages) {
  const OpenCase& c = GetParam();
  const ue::UnitDescription unit =
      c.sivrek ? ue::DescribeSivrek(c.kind, {.tripbook = true}, 1, 9) : ue::DescribeUnit(c.kind);
  // Half the unit's flash size: a flash file may be shorter than the memory, and its bytes must
  // come back as they are, without padding. The EEPROM gets a different fill value, so swapped
  // images would show.
  std::vector<uint8_t> flash(ue::FlashSize(c.kind) / 2, 0x5A);
  std::vector<uint8_t> eeprom(ue::EepromSize(c.kind), 0xA5);
  host::OfflineUnitOptions options;
  (c.sivrek ? options.sivrek_type : options.pathvane_id) = HexDigits(unit.identification);
  options.memory = c.memory;
  options.flash_file = Write("flash.bin", flash);
  // Set in every case, also for the older Pathvane, which must ignore it and return an empty
  // EEPROM image.
  options.eeprom_file = Write("eeprom.bin", eeprom);
  const host::OfflineImages images = host::OpenImages(*device_, options);
  EXPECT_EQ(device_->IsSivrek, c.sivrek);
  EXPECT_EQ(device_->IsPathvane, !c.sivrek);
  // The size comes from the unit's description, not from the file, which is only half as long.
  EXPECT_EQ(device_->flashsize, ue::FlashSize(c.kind));
  EXPECT_EQ(images.flash, flash);
  if (c.with_eeprom) {
    EXPECT_EQ(device_->eepromsize, eeprom.size());
    EXPECT_EQ(images.eeprom, eeprom);
  } else {
    EXPECT_EQ(device_->eepromsize, 0);
    EXPECT_TRUE(images.eeprom.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, OpenImagesTest,
    ::testing::Values(OpenCase{"Sivrek32Mbit", ue::UnitKind::kSivrek32Mbit, "", true, true},
                      OpenCase{"Sivrek64Mbit", ue::UnitKind::kSivrek64Mbit, "", true, true},
                      OpenCase{"SivrekPic32", ue::UnitKind::kSivrekPic32, "", true, true},
                      OpenCase{"Pathvane", ue::UnitKind::kPathvaneCurrent, "", false, true},
                      OpenCase{"OlderPathvane", ue::UnitKind::kPathvaneFtdi9600, "24FC512", false,
                               false}),
    [](const auto& param_info) { return param_info.param.name; });

struct RefusedCase {
  // Used as the test name's suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Changes the options of a Sivrek 32 Mbit unit with a good flash and EEPROM image.
  std::function<void(host::OfflineUnitOptions&, const HostTest&)> change;
  bool usage;           // UsageError, else Failure
  std::string message;  // {folder} stands for the test's folder
};

class RefusedImagesTest : public HostTest, public ::testing::WithParamInterface<RefusedCase> {
 protected:
  // The test itself is passed along so that a case can write further files; the lambdas stand
  // outside the class and reach only its public members, such as Write.
  void Change(host::OfflineUnitOptions& options) const { GetParam().change(options, *this); }
  std::string Expected() const {
    std::string text = GetParam().message;
    const std::string mark = "{folder}";
    // Each search starts again at the beginning of the text, so the loop ends only because the
    // folder's path does not itself contain the mark.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, mark.size(), folder_.Path().string());
    }
    return text;
  }
};

TEST_P(RefusedImagesTest, EndsWithOneLine) {
  const ue::UnitDescription unit =
      ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true}, 1, 9);
  host::OfflineUnitOptions options;
  options.sivrek_type = HexDigits(unit.identification);
  // 4096 bytes are far below the unit's 4325376, which is allowed, so a case that leaves the flash
  // alone is refused for its own change.
  options.flash_file = Write("flash.bin", std::vector<uint8_t>(4096, 0xFF));
  options.eeprom_file = Write("eeprom.bin", unit.eeprom);
  // Runs after both files are written and named, so a case can replace a path, clear it or extend
  // it, as FlashMissing does by adding ".gone".
  Change(options);
  std::string message;
  bool usage = false;
  try {
    host::OpenImages(*device_, options);
    // Reached only when nothing was thrown; the message then stays empty and the comparison below
    // fails as well.
    ADD_FAILURE() << "the images were taken";
  } catch (const host::UsageError& e) {
    // UsageError has its own handler, placed first, so the flag separates wrong options from files
    // that could not be used. An exception of another type is not caught here and fails the test.
    usage = true;
    message = e.what();
  } catch (const host::Failure& e) {
    message = e.what();
  }
  EXPECT_EQ(usage, GetParam().usage);
  EXPECT_EQ(message, Expected());
}

using Options = host::OfflineUnitOptions;

// A file of 4 GiB that holds no blocks: what it says of its size is all a refusal may look at.
std::string HugeFile(const HostTest& test, const std::string& name) {
  const std::string path = test.Write(name, {});
  // The shift needs the 64-bit type: 4 << 30 is 4294967296, or 2^32, which overflows a 32-bit int.
  // A size cut to 32 bits would read as 0, and the message must show the full number.
  std::filesystem::resize_file(path, std::uintmax_t{4} << 30);
  return path;
}

// Each case breaks one rule. "0102" has only 4 of the 12 digits, while "01020304050G" has the
// right length, so only its last character can be at fault. In the messages, wrong options are
// usage errors and unfit files are failures.
INSTANTIATE_TEST_SUITE_P(
    Images, RefusedImagesTest,
    ::testing::Values(
        RefusedCase{"BothRecords",
                    [](Options& o, const HostTest&) { o.pathvane_id = std::string(36, '0'); }, true,
                    "give either --sivrek-type or --pathvane-id, not both"},
        RefusedCase{"NoRecord", [](Options& o, const HostTest&) { o.sivrek_type.clear(); }, true,
                    "describe the unit: --sivrek-type or --pathvane-id"},
        RefusedCase{"MemoryOfASivrek", [](Options& o, const HostTest&) { o.memory = "24FC256"; },
                    true, "--memory goes with --pathvane-id"},
        RefusedCase{"ShortRecord", [](Options& o, const HostTest&) { o.sivrek_type = "0102"; },
                    true, "--sivrek-type: expected 12 hexadecimal digits, got 4"},
        RefusedCase{"NotHexadecimal",
                    [](Options& o, const HostTest&) { o.sivrek_type = "01020304050G"; }, true,
                    "--sivrek-type: not hexadecimal: \"01020304050G\""},
        RefusedCase{"NoFlash", [](Options& o, const HostTest&) { o.flash_file.clear(); }, true,
                    "an offline unit needs its image: --flash FILE"},
        RefusedCase{"FlashMissing", [](Options& o, const HostTest&) { o.flash_file += ".gone"; },
                    false, "cannot read {folder}/flash.bin.gone: No such file or directory"},
        RefusedCase{
            "FlashEmpty",
            [](Options& o, const HostTest& test) { o.flash_file = test.Write("empty.bin", {}); },
            false, "{folder}/empty.bin has 0 bytes; this unit's flash has 4325376"},
        RefusedCase{"FlashTooLarge",
                    [](Options& o, const HostTest& test) {
                      // One byte over the limit: 4325376 + 1, the smallest size that is too large.
                      o.flash_file = test.Write("large.bin", std::vector<uint8_t>(4325377));
                    },
                    false, "{folder}/large.bin has 4325377 bytes; this unit's flash has 4325376"},
        RefusedCase{"NoEeprom", [](Options& o, const HostTest&) { o.eeprom_file.clear(); }, true,
                    "an offline unit needs its EEPROM image: --eeprom FILE"},
        RefusedCase{"EepromShort",
                    [](Options& o, const HostTest& test) {
                      // Unlike a short flash file, a short EEPROM file is refused: 16 bytes where
                      // the unit has 128.
                      o.eeprom_file = test.Write("short.bin", std::vector<uint8_t>(16));
                    },
                    false, "{folder}/short.bin has 16 bytes; this unit's EEPROM has 128"},
        RefusedCase{"FlashOfFourGibibytes",
                    [](Options& o, const HostTest& test) { o.flash_file = HugeFile(test, "f"); },
                    false, "{folder}/f has 4294967296 bytes; this unit's flash has 4325376"},
        RefusedCase{"EepromOfFourGibibytes",
                    [](Options& o, const HostTest& test) { o.eeprom_file = HugeFile(test, "e"); },
                    false, "{folder}/e has 4294967296 bytes; this unit's EEPROM has 128"},
        RefusedCase{"EepromIsADevice",
                    [](Options& o, const HostTest&) { o.eeprom_file = "/dev/zero"; }, false,
                    "cannot read /dev/zero: not a regular file"}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace host_test
