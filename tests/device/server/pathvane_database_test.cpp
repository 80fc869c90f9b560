// The Pathvane database: position records converted into the unit's layout
// while the archive is read, the country filter and the header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "database_fixture.h"
#include "device/base/device_error.h"
#include "device/base/record_bytes.h"
#include "platform/datetime.h"

namespace database_test {
namespace {

// The fields of a file record that differ between the test positions. `country` may be shorter
// than two characters, and characters after the second are not used.
struct Position {
  const char* country;
  float latitude;
  uint8_t flags;  // bit 0: in use
  uint8_t bearing;
  uint16_t speed;
};

std::vector<uint8_t> Records(const std::vector<Position>& positions) {
  std::vector<uint8_t> bytes;
  for (const Position& p : positions) {
    // Zeroed first, so fields that are not set below, and country bytes that are not copied, are
    // zero.
    FileRecord record{};
    record.Latitude = TPathvaneSivrek::FloatToPic32(p.latitude);
    record.Longitude = TPathvaneSivrek::FloatToPic32(15.5f);
    record.Flags = p.flags;
    record.Bearing = p.bearing;
    record.SpeedLimit = p.speed;
    // Copies two characters at most and no terminator, since the field is not a C string. An empty
    // country copies nothing.
    std::memcpy(record.CountryCode, p.country, std::min(std::strlen(p.country), std::size_t{2}));
    const auto raw = RecordBytes(record);
    bytes.insert(bytes.end(), raw.begin(), raw.end());
  }
  return bytes;
}

// Five of the six are in use, and three of those are Swedish, Norwegian or Danish. The codes are
// in mixed case on purpose: "se" and "NO" are both recognised. The second row has values too big
// for the unit's layout, with a speed over 255 and a bearing over 15.
const std::vector<Position> kPositions = {
    {"se", 59.3f, 0x01, 0x03, 70},   // taken
    {"NO", 60.0f, 0x17, 0xF5, 300},  // taken: flags 1, 2, 4 and the low bearing bits
    {"dk", 55.7f, 0x00, 0x00, 50},   // not in use
    {"fi", 61.0f, 0x01, 0x01, 80},   // other country
    {"", 62.0f, 0x01, 0x02, 90},     // no country
    {"dk", 55.6f, 0x09, 0x0F, 110},  // taken
};

class PathvaneDatabaseTest : public web_loopback::WebTest {
 protected:
  // No unit is connected in these tests. The type is set by hand, and the tests that depend on the
  // flash size set that as well.
  PathvaneDatabaseTest() { device_->IsPathvane = true; }

  void ServeArchive(std::vector<uint8_t> records) {
    test_zip::Entry entry = test_zip::Named("Pathvane.OUT", std::move(records));
    // Stored compressed, so the records have to be inflated while they are read and converted.
    entry.deflate = true;
    // Kept in the fixture so that a test can compare the reported file size with the archive's
    // own.
    archive_ = test_zip::Make({entry});
    Serve("quillon/Pathvane.zip", archive_);
  }

  uint16_t MaxPos() const {
    // at() throws when the list is empty, where operator[] would be undefined.
    const auto& b = device_->DatabaseList.at(0).buffer;
    // The image starts with the number of positions, low byte first.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }

  std::vector<uint8_t> archive_;
};

TEST_F(PathvaneDatabaseTest, SmallFlashTakesOnlyScandinavianPositions) {
  device_->flashsize = 32768;
  ServeArchive(Records(kPositions));
  ASSERT_TRUE(device_->DownloadDatabaseList(false));
  ASSERT_EQ(device_->NumDB, 1);
  const DatabaseListStruct& entry = device_->DatabaseList[0];
  EXPECT_TRUE(entry.Downloaded);
  EXPECT_EQ(entry.Filename, "Pathvane.OUT");
  EXPECT_EQ(entry.ZipFilename, "Pathvane.zip");
  // The size of the downloaded archive, not of the records inside it.
  EXPECT_EQ(entry.Filesize, archive_.size());
  EXPECT_EQ(entry.FileDate, platform::EncodeDateTime(2025, 1, 15, 13, 33, 2));
  EXPECT_EQ(entry.Description, "Pathvane databas daterad 2025-01-15 13:33:02");
  EXPECT_EQ(MaxPos(), 3);
  // A header of 16 bytes and three records of 10 bytes end at 46.
  EXPECT_EQ(entry.TopAddress, 16u + 3u * 10u);
  // Not the flash size set above: memsize is 540672 although flashsize is 32768.
  EXPECT_EQ(entry.memsize, 540672u);
  const std::vector<uint8_t> header(entry.buffer.begin(), entry.buffer.begin() + 16);
  // The leading 3, 0 is the position count. The other bytes are compared as they are, so a change
  // in any of them shows.
  EXPECT_EQ(header, (std::vector<uint8_t>{3, 0, 0, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0, 17, 0, 22}));
  // The second position: bearing 5, 0x80 for flag bit 2, 0x10 for bit 1, 0x40 for bit 4.
  const uint8_t* second = entry.buffer.data() + 16 + 10;
  const Pic32 latitude = TPathvaneSivrek::FloatToPic32(60.0f);
  EXPECT_EQ(std::memcmp(second, &latitude, 4), 0);
  // Of bearing 0xF5 the low four bits remain, which leaves the upper half of the byte free for the
  // flags. The result is 0xD5.
  EXPECT_EQ(second[8], 0x05 | 0x80 | 0x10 | 0x40);
  // One byte is kept of the speed, so 300 becomes 44.
  EXPECT_EQ(second[9], 300 & 0xFF);
  EXPECT_EQ(entry.buffer[16 + 20 + 8], 0x0F);  // the Danish one: flag bit 3 has no place
  EXPECT_TRUE(MemoHas("Ansluter till Server och laddar hem databas..."));
  // Above the records the image is erased flash, as the unit's memory would be.
  EXPECT_TRUE(std::all_of(entry.buffer.begin() + entry.TopAddress, entry.buffer.end(),
                          [](uint8_t v) { return v == 0xFF; }));
}

struct FlashCase {
  const char* name;
  uint32_t flashsize;
  // Positions expected to pass the filter, out of the six in kPositions.
  uint16_t taken;
};

class PathvaneFlashSizeTest : public PathvaneDatabaseTest,
                              public ::testing::WithParamInterface<FlashCase> {};

TEST_P(PathvaneFlashSizeTest, CountryFilter) {
  device_->flashsize = GetParam().flashsize;
  ServeArchive(Records(kPositions));
  ASSERT_TRUE(device_->DownloadDatabaseList(false));
  EXPECT_EQ(MaxPos(), GetParam().taken);
  EXPECT_EQ(device_->DatabaseList[0].TopAddress, 16u + 10u * GetParam().taken);
}

// The flash size decides the filter. 16384 takes nothing, yet the download still succeeds with a
// bare header and TopAddress 16. 32768 takes the Scandinavian ones and ends at 46. 540672 takes
// all that are in use, including the Finnish one and the one without a country, and ends at 66.
INSTANTIATE_TEST_SUITE_P(Sizes, PathvaneFlashSizeTest,
                         ::testing::Values(FlashCase{"Smaller", 16384, 0},
                                           FlashCase{"Scandinavia", 32768, 3},
                                           FlashCase{"Larger", 540672, 5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PathvaneDatabaseTest, InvalidLatitudeIsPassedOver) {
  // With the large flash the country filter plays no part, so a dropped record is dropped for its
  // latitude.
  device_->flashsize = 540672;
  std::vector<uint8_t> bytes = Records({{"se", 59.0f, 1, 0, 50}, {"se", 59.5f, 1, 0, 50}});
  bytes[0] = 0xFF;                   // exponent of a NaN
  bytes.resize(bytes.size() + 100);  // a partial record at the end is ignored
  ServeArchive(bytes);
  ASSERT_TRUE(device_->DownloadDatabaseList(false));
  EXPECT_EQ(MaxPos(), 1);
}

// An archive that cannot be fetched returns false, whereas one that is fetched but cannot be used
// raises an exception.
TEST_F(PathvaneDatabaseTest, MissingArchiveIsFalse) {
  EXPECT_FALSE(device_->DownloadDatabaseList(false));
  EXPECT_EQ(device_->NumDB, 0);
}

std::vector<uint8_t> BadDateArchive() {
  test_zip::Entry entry = test_zip::Named("Pathvane.OUT", Records(kPositions));
  entry.dos_date = 0;  // month 0
  return test_zip::Make({entry});
}

// The directory says 15 January 2025 13:33:02; the member's local header says otherwise.
std::vector<uint8_t> LocalTimeArchive(uint16_t dos_date, uint16_t dos_time) {
  // Make writes the same time in both places, and WithLocalTime then changes the member's own
  // header. The year is counted from 1980, so 45 means 2025.
  return test_zip::WithLocalTime(
      test_zip::Make({test_zip::Named("Pathvane.OUT", Records(kPositions))}), dos_date, dos_time);
}

// Besides a web page and a name that leaves the folder, the archives have impossible dates or
// times, such as month 0 and hour 25. Zip seconds are stored in steps of two, so the 30 in the
// last one means 60 seconds.
TEST_F(PathvaneDatabaseTest, BadArchivesRaiseAndLeaveNoList) {
  for (const std::vector<uint8_t>& archive :
       {std::vector<uint8_t>{'<', 'h', 't', 'm', 'l', '>'},
        test_zip::Make({test_zip::Named("../Pathvane.OUT", Records(kPositions))}), BadDateArchive(),
        LocalTimeArchive(test_zip::DosDate(45, 0, 15), test_zip::DosTime(13, 33, 1)),
        LocalTimeArchive(test_zip::DosDate(45, 1, 32), test_zip::DosTime(13, 33, 1)),
        LocalTimeArchive(test_zip::DosDate(45, 1, 15), test_zip::DosTime(25, 0, 0)),
        LocalTimeArchive(test_zip::DosDate(45, 1, 15), test_zip::DosTime(13, 33, 30))}) {
    Serve("quillon/Pathvane.zip", archive);
    // Caught as std::exception because the archives fail in different ways. After each one the
    // list must be empty, with no half-read entry.
    EXPECT_THROW(device_->DownloadDatabaseList(false), std::exception);
    EXPECT_EQ(device_->NumDB, 0);
    EXPECT_FALSE(device_->DatabaseListUsed);
    EXPECT_TRUE(device_->DatabaseList.empty());
  }
}

TEST_F(PathvaneDatabaseTest, RunAsyncReportsArchiveErrorsAsMinus99) {
  struct Case {
    std::vector<uint8_t> archive;
    std::string text;  // what the error text holds
  };
  const std::string not_an_archive = "not an archive";
  const Case cases[] = {
      {std::vector<uint8_t>(not_an_archive.begin(), not_an_archive.end()), "ZipError: "},
      // Hour 25 would be the next day's 01:00 if anything rolled it over.
      {LocalTimeArchive(test_zip::DosDate(45, 1, 15), test_zip::DosTime(25, 0, 0)),
       "invalid date or time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Serve("quillon/Pathvane.zip", c.archive);
    // Cleared in each round, so the second case cannot pass on the error left by the first.
    device_->Error = 0;
    device_->ErrorString.clear();
    bool done = false;
    device_->RunAsync([this] { device_->DownloadDatabaseList(false); }, [&done] { done = true; });
    // The pool has to finish before the main queue is pumped, because the completion callback is
    // queued after the work.
    ui_.WaitPoolIdle();
    ui_.PumpMain();
    EXPECT_TRUE(done);
    EXPECT_EQ(device_->Error, -99);
    EXPECT_NE(device_->ErrorString.find(c.text), std::string::npos) << device_->ErrorString;
    EXPECT_EQ(device_->NumDB, 0);
  }
}

TEST_F(PathvaneDatabaseTest, TheLocalHeadersDateIsTheDatabasesDate) {
  device_->flashsize = 32768;
  // The directory still says January 2025. The expected date of 31 December 2024 can therefore
  // only come from the local header, where 44 is 1980 + 44.
  Serve("quillon/Pathvane.zip",
        LocalTimeArchive(test_zip::DosDate(44, 12, 31), test_zip::DosTime(0, 0, 0)));
  ASSERT_TRUE(device_->DownloadDatabaseList(false));
  const DatabaseListStruct& entry = device_->DatabaseList.at(0);
  EXPECT_EQ(entry.FileDate, platform::EncodeDate(2024, 12, 31));
  // At midnight the description shows the date without a time.
  EXPECT_EQ(entry.Description, "Pathvane databas daterad 2024-12-31");
  EXPECT_EQ(MaxPos(), 3);
}

TEST_F(PathvaneDatabaseTest, AWrongCrcIsNotChecked) {
  device_->flashsize = 32768;
  test_zip::Entry entry = test_zip::Named("Pathvane.OUT", Records(kPositions));
  entry.deflate = true;
  // Does not match the data. The archive is still taken, and the count of three shows that its
  // records were read to the end.
  entry.crc = 0;
  Serve("quillon/Pathvane.zip", test_zip::Make({entry}));
  ASSERT_TRUE(device_->DownloadDatabaseList(false));
  EXPECT_TRUE(device_->DatabaseList.at(0).Downloaded);
  EXPECT_EQ(MaxPos(), 3);
}

}  // namespace
}  // namespace database_test
