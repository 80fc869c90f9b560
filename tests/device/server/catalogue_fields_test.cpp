// Keyed lines, hexadecimal pairs and firmware-catalogue lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/base/convert_error.h"
#include "device/pathvane_sivrek.h"
#include "platform/headless_ui.h"

namespace {

class FindInSivrekTxtTest : public ::testing::Test {
 protected:
  // Lines are counted from 0 in this order, and the tests depend on the positions: the two matches
  // for DB stand at 2 and 4.
  FindInSivrekTxtTest() {
    device_.sivrektxt = std::vector<std::string>{
        "DBX 0000000000 wrong.bin",    // a longer key
        "NAME_DB 01 Not a database",   // ends in DB but is another key
        "DB\t06020102030109 tab.bin",  // key and value apart by a tab
        "  ; DB 99 commented out",     // comment
        "DB      05090102030109 blanks.bin 0005",
        "DB",  // key alone: no value, no match
    };
  }
  TPathvaneSivrek device_;
};

TEST_F(FindInSivrekTxtTest, WalksTheLinesOfOneKey) {
  // The line number is both input and output: the search starts there and leaves it one past the
  // match, so repeated calls walk through all lines of a key. A match at 2 gives 3, the next at 4
  // gives 5, and the failing call ends at 6, the number of lines.
  int32_t line = 0;
  std::string found;
  ASSERT_TRUE(device_.FindInSivrekTxt("DB", line, found));
  EXPECT_EQ(found, "06020102030109 tab.bin");
  EXPECT_EQ(line, 3);
  ASSERT_TRUE(device_.FindInSivrekTxt("DB", line, found));
  EXPECT_EQ(found, "05090102030109 blanks.bin 0005");
  EXPECT_EQ(line, 5);
  EXPECT_FALSE(device_.FindInSivrekTxt("DB", line, found));
  // A failed search empties the result, so the value of the previous match cannot be mistaken for
  // a new one.
  EXPECT_EQ(found, "");
  EXPECT_EQ(line, 6);
}

TEST_F(FindInSivrekTxtTest, KeysAreWholeAndCaseSensitive) {
  int32_t line = 0;
  std::string found;
  ASSERT_TRUE(device_.FindInSivrekTxt("DBX", line, found));
  EXPECT_EQ(found, "0000000000 wrong.bin");
  line = 0;
  EXPECT_FALSE(device_.FindInSivrekTxt("db", line, found));
  line = 0;
  EXPECT_FALSE(device_.FindInSivrekTxt("D", line, found));
  line = -5;  // taken as the first line
  EXPECT_TRUE(device_.FindInSivrekTxt("NAME_DB", line, found));
  EXPECT_EQ(found, "01 Not a database");
}

TEST(FindInSivrekTxtWithoutCatalogue, FindsNothing) {
  TPathvaneSivrek device;
  int32_t line = 0;
  std::string found = "x";
  EXPECT_FALSE(device.FindInSivrekTxt("DB", line, found));
  // With no list to walk the position does not move, but the result is still emptied.
  EXPECT_EQ(line, 0);
  EXPECT_EQ(found, "");
}

TEST(SivrekTxtByteTest, ReadsPairsInEitherCase) {
  int32_t index = 0;
  // Each call reads two digits at the index and moves it on by two: "0a" is 10, then "1B" is 27.
  EXPECT_EQ(TPathvaneSivrek::SivrekTxtByte(index, "0a1B"), 10);
  EXPECT_EQ(TPathvaneSivrek::SivrekTxtByte(index, "0a1B"), 27);
  EXPECT_EQ(index, 4);
}

TEST(SivrekTxtByteTest, AnythingElseRaisesAConversionError) {
  // Signs and blanks, which a general number parser might accept, are refused too. "12" from
  // position 1 has only one digit left, and -1 lies before the text. The index moves only on
  // success.
  for (const auto& [text, start] : std::vector<std::pair<std::string, int32_t>>{
           {"0G", 0}, {" 1", 0}, {"-1", 0}, {"1", 0}, {"12", 1}, {"12", -1}, {"", 0}}) {
    int32_t index = start;
    EXPECT_THROW(TPathvaneSivrek::SivrekTxtByte(index, text), ConvertError) << text;
    EXPECT_EQ(index, start) << text;
  }
}

TEST(SivrekTxtByteTest, RunAsyncTurnsTheErrorIntoMinus99) {
  platform::HeadlessUi ui{1};
  platform::InstallUi(&ui);
  {
    TPathvaneSivrek device;
    bool done = false;
    device.RunAsync(
        [] {
          int32_t index = 0;
          TPathvaneSivrek::SivrekTxtByte(index, "zz");
        },
        [&done] { done = true; });
    // The order matters: the job has to finish on the pool before its completion, queued for the
    // main thread, can be pumped.
    ui.WaitPoolIdle();
    ui.PumpMain();
    // The completion runs even though the job threw, so a caller must look at Error to tell
    // success from failure.
    EXPECT_TRUE(done);
    EXPECT_EQ(device.Error, -99);
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(device.ErrorString.rfind("ConvertError: ", 0), 0u) << device.ErrorString;
  }
  // Done after the inner block, so the device is destroyed while the interface is still installed.
  platform::InstallUi(nullptr);
}

struct LineCase {
  const char* name;
  std::string line;
  bool ok;
  uint8_t ver_hi, ver_lo, hwid;
  uint64_t serial;
  std::string file_name;
};

class DecodeLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(DecodeLineTest, Decodes) {
  const LineCase& c = GetParam();
  uint8_t hi = 0xEE, lo = 0xEE, hw = 0xEE;
  uint64_t serial = 0xEE;
  std::string file_name = "untouched";
  ASSERT_EQ(TPathvaneSivrek::DecodeLine(c.line, hi, lo, hw, serial, file_name), c.ok);
  // Nothing is promised about the outputs of a refused line, so they are not compared.
  if (!c.ok) return;
  EXPECT_EQ(hi, c.ver_hi);
  EXPECT_EQ(lo, c.ver_lo);
  EXPECT_EQ(hw, c.hwid);
  EXPECT_EQ(serial, c.serial);
  EXPECT_EQ(file_name, c.file_name);
}

// Only the first four commas separate fields, so a file name may contain commas, as in "fw,b.hex",
// or be empty. Numbers may be decimal or hexadecimal with $ or 0x. The three small fields keep
// their low eight bits: 258 becomes 2 and 321 becomes 65. The serial does not wrap:
// 18446744073709551616, one more than 64 bits hold, refuses the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, DecodeLineTest,
    ::testing::Values(
        LineCase{"Plain", "2,15,3,0,fw,b.hex", true, 2, 15, 3, 0, "fw,b.hex"},
        LineCase{"Hexadecimal", " $2,0x0F,0X41,$FFFFFFFFFFFFFFFF,a.bin \r", true, 2, 15, 0x41,
                 0xFFFFFFFFFFFFFFFFu, "a.bin"},
        LineCase{"LowBitsOnly", "258,1,321,12345,b.bin", true, 2, 1, 65, 12345, "b.bin"},
        LineCase{"EmptyFileName", "1,2,3,4,", true, 1, 2, 3, 4, ""},
        LineCase{"Comment", ";2,15,3,0,fw.hex", false, 0, 0, 0, 0, ""},
        LineCase{"Blank", "   ", false, 0, 0, 0, 0, ""},
        LineCase{"ThreeCommas", "2,15,3,fw.hex", false, 0, 0, 0, 0, ""},
        LineCase{"NotANumber", "2,x5,3,0,fw.hex", false, 0, 0, 0, 0, ""},
        LineCase{"Negative", "-2,15,3,0,fw.hex", false, 0, 0, 0, 0, ""},
        LineCase{"EmptyField", "2,,3,0,fw.hex", false, 0, 0, 0, 0, ""},
        LineCase{"SerialTooLarge", "2,15,3,18446744073709551616,fw.hex", false, 0, 0, 0, 0, ""},
        LineCase{"OverlongNumber", "2,15,3," + std::string(5000, '9') + ",fw.hex", false, 0, 0, 0,
                 0, ""},
        LineCase{"BareHexPrefix", "$,15,3,0,fw.hex", false, 0, 0, 0, 0, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
