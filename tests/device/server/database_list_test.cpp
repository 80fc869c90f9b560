// The Sivrek database list built from the "DB" lines of the catalogue.
#include <gtest/gtest.h>

#include <string>

#include "database_fixture.h"
#include "device/base/convert_error.h"

namespace database_test {
namespace {

// Builds catalogue lines and checks which of them DownloadDatabaseList turns into entries of
// DatabaseList. The first field joins the format version, three configuration bytes and the
// firmware version as hex, so "0602" with kUnit gives "06020002020109". After it come the file
// name, the required areas as hex byte pairs and an optional name id. Each test serves its
// catalogue before the call; passing false only parses it, while passing true also fetches the
// archives.
std::string Line(const std::string& version, const std::string& unit, const std::string& rest) {
  return "DB " + version + unit + " " + rest + "\r\n";
}

TEST_F(SivrekDatabaseTest, FormatVersionsAndUnitsDecideWhichLinesAreTaken) {
  Catalogue(Line("0603", kUnit, "new.bin 00") +          // 6.3: not understood
            Line("0602", kUnit, "six.bin 0001 01") +     // 6.2
            Line("0509", kUnit, "five.dat 00") +         // 5.9
            Line("0700", kUnit, "seven.bin 00") +        // 7.0: not understood
            Line("0602", "0002020108", "old.bin 00") +   // other firmware
            Line("0602", "4002020109", "gprs.bin 00") +  // other hardware
            Line("0500", kUnit, "noext 05 77") +         // name id without NAME_DB line
            "NAME_DB 01   Sverige och Norge  \r\n"
            "NAME_DB 01 Second text for the same id\r\n");
  ASSERT_TRUE(device_->DownloadDatabaseList(false)) << device_->ErrorString;
  ASSERT_EQ(device_->NumDB, 3);
  EXPECT_TRUE(device_->DatabaseListUsed);
  const auto& list = device_->DatabaseList;
  EXPECT_EQ(list[0].Filename, "six.bin");
  EXPECT_EQ(list[0].ZipFilename, "six.zip");
  // The id 01 finds its text though the NAME_DB lines come after the DB lines. The first text for
  // an id wins, and the spaces around it are trimmed.
  EXPECT_EQ(list[0].Description, "Sverige och Norge");
  EXPECT_EQ(list[0].RequiredArea[0], 1);
  EXPECT_EQ(list[0].RequiredArea[1], 1);
  // "0001" is two area numbers, 00 and 01, so exactly two flags are set.
  EXPECT_EQ(std::count(list[0].RequiredArea.begin(), list[0].RequiredArea.end(), 1), 2);
  EXPECT_FALSE(list[0].Downloaded);
  EXPECT_EQ(list[0].Filesize, 0u);
  EXPECT_EQ(list[1].Filename, "five.dat");
  EXPECT_EQ(list[1].ZipFilename, "five.zip");
  // A line without a name id gets this default text, and so does the last entry, whose id 77 has
  // no NAME_DB line.
  EXPECT_EQ(list[1].Description, "Databas för Sivrek med firmware 1.9");
  EXPECT_EQ(list[2].Filename, "noext");
  EXPECT_EQ(list[2].ZipFilename, "noext.zip");
  EXPECT_EQ(list[2].Description, "Databas för Sivrek med firmware 1.9");
  EXPECT_EQ(list[2].RequiredArea[5], 1);
  // Nothing was downloaded but the catalogue.
  EXPECT_EQ(web_->FileRequests(), 1u);
}

TEST_F(SivrekDatabaseTest, NamesThatCouldLeaveTheFolderArePassedOver) {
  // The name is judged before the areas: "../bad.bin ZZ" is skipped quietly, although non-hex
  // areas after an acceptable name raise ConvertError.
  Catalogue(Line("0602", kUnit, "../secret.bin 00") + Line("0602", kUnit, "a\\b.bin 00") +
            Line("0602", kUnit, "../bad.bin ZZ") + Line("0602", kUnit, "good.bin 00"));
  ASSERT_TRUE(device_->DownloadDatabaseList(false));
  ASSERT_EQ(device_->NumDB, 1);
  EXPECT_EQ(device_->DatabaseList[0].Filename, "good.bin");
}

TEST_F(SivrekDatabaseTest, NonHexFieldsRaiseAConversionError) {
  // The faults are a bad digit in the version, one in the areas, and a line that ends before its
  // unit fields.
  for (const std::string& line : {Line("06G2", kUnit, "a.bin 00"), Line("0602", kUnit, "a.bin 0X"),
                                  std::string("DB 0602\r\n")}) {
    // Copied first, because the assignment below destroys the object that holds it.
    const SIVREK_TYPE unit = device_->Sivrek_Type;
    device_ = std::make_unique<TPathvaneSivrek>();  // the catalogue is loaded once per object
    device_->Http = &http_;
    device_->WebServer = web_loopback::BaseUrl(*web_);
    device_->IsSivrek = true;
    device_->Sivrek_Type = unit;
    Catalogue(line);
    EXPECT_THROW(device_->DownloadDatabaseList(false), ConvertError) << line;
  }
}

TEST_F(SivrekDatabaseTest, CatalogueFailureIsFalse) {
  // No catalogue is served here, so the request itself fails; that gives false, not an exception.
  EXPECT_FALSE(device_->DownloadDatabaseList(false));
  EXPECT_EQ(device_->NumDB, 0);
  EXPECT_FALSE(device_->DatabaseListUsed);
}

TEST_F(SivrekDatabaseTest, DownloadingTheWholeList) {
  Catalogue(Line("0602", kUnit, "a.bin 000105060702") + Line("0602", kUnit, "b.bin 00010506070C"));
  Serve("sivrek/a.zip", Archive("a.bin", DatabaseBytes()));
  Serve("sivrek/b.zip", Archive("b.bin", DatabaseBytes()));
  ASSERT_TRUE(device_->DownloadDatabaseList(true)) << device_->ErrorString;
  ASSERT_EQ(device_->NumDB, 2);
  EXPECT_TRUE(device_->DatabaseList[0].Downloaded);
  EXPECT_TRUE(device_->DatabaseList[1].Downloaded);
}

TEST_F(SivrekDatabaseTest, AFailedDownloadEmptiesTheList) {
  // Only a.zip is served. The failed b.bin also discards a.bin, which leaves no half-downloaded
  // list.
  Catalogue(Line("0602", kUnit, "a.bin 00010506070C") + Line("0602", kUnit, "b.bin 00"));
  Serve("sivrek/a.zip", Archive("a.bin", DatabaseBytes()));
  EXPECT_FALSE(device_->DownloadDatabaseList(true));
  EXPECT_EQ(device_->NumDB, 0);
  EXPECT_FALSE(device_->DatabaseListUsed);
  EXPECT_TRUE(device_->DatabaseList.empty());
}

TEST_F(SivrekDatabaseTest, ANewListReplacesTheOld) {
  Catalogue(Line("0602", kUnit, "a.bin 00"));
  ASSERT_TRUE(device_->DownloadDatabaseList(false));
  // The second call must rebuild the list, not append the same entry again.
  ASSERT_TRUE(device_->DownloadDatabaseList(false));
  EXPECT_EQ(device_->NumDB, 1);
  EXPECT_EQ(device_->DatabaseList.size(), 1u);
}

}  // namespace
}  // namespace database_test
