// DownloadDatabase: the archive member read, checked and trimmed, and every
// kind of bad archive leaving the entry not downloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "cancel_on_request.h"
#include "database_fixture.h"
#include "platform/datetime.h"

namespace database_test {
namespace {

class DatabaseDownloadTest : public SivrekDatabaseTest {
 protected:
  // One entry "db.bin" needing `areas`.
  void ListOne(const std::string& areas) {
    // The areas are written as hexadecimal pairs without separators, so "0001050607" asks for
    // areas 0, 1, 5, 6 and 7.
    Catalogue("DB 0602" + std::string(kUnit) + " db.bin " + areas + "\r\n");
    // An ASSERT in a helper only leaves the helper. The calling test runs on, and Entry would then
    // index a list that may be empty.
    ASSERT_TRUE(device_->DownloadDatabaseList(false));
    ASSERT_EQ(device_->NumDB, 1);
  }
  // Valid only while the list has an entry; loading the list again may replace what the reference
  // points to.
  DatabaseListStruct& Entry() { return device_->DatabaseList[0]; }
};

TEST_F(DatabaseDownloadTest, AreasNotNeededAreTrimmedButTheStolenAreaStays) {
  // Area 4 is not asked for and yet is expected below; the image's other unlisted areas must go.
  ListOne("0001050607");
  const std::vector<uint8_t> archive = Archive("db.bin", DatabaseBytes());
  Serve("sivrek/db.zip", archive);
  ASSERT_TRUE(device_->DownloadDatabase(0)) << device_->ErrorString;
  DatabaseListStruct& entry = Entry();
  EXPECT_TRUE(entry.Downloaded);
  EXPECT_EQ(entry.memsize, database_image::kFlashSize);
  // The size of the archive as fetched, not of the member inside it; memsize holds the latter.
  EXPECT_EQ(entry.Filesize, archive.size());
  EXPECT_EQ(entry.FileDate, platform::EncodeDateTime(2025, 1, 15, 13, 33, 2));
  std::vector<int> types = AreaTypes(entry.buffer);
  // Sorted because the order of areas in the trimmed image is not what is tested here.
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int>{0, 1, 4, 5, 6, 7}));
  // Computed from the buffer after trimming, so it has to agree with the areas that are left.
  EXPECT_EQ(entry.TopAddress, device_->FindSivrekFlashTopAddress(entry.buffer));
  EXPECT_TRUE(MemoHas("Laddar hem databas..."));

  // A second call does not fetch again.
  const std::size_t requests = web_->FileRequests();
  // Downloaded makes the call return early; the unchanged request count proves it.
  EXPECT_TRUE(device_->DownloadDatabase(0));
  EXPECT_EQ(web_->FileRequests(), requests);
}

TEST_F(DatabaseDownloadTest, EverythingNeededStays) {
  // Every type but 08 is listed and all twelve areas in the image survive, so trimming has nothing
  // to do and the buffer must equal the image byte for byte.
  ListOne("0001020304050607090A0B0C0D");
  Serve("sivrek/db.zip", Archive("db.bin", DatabaseBytes(), false));
  ASSERT_TRUE(device_->DownloadDatabase(0));
  EXPECT_EQ(AreaTypes(Entry().buffer).size(), 12u);
  const std::vector<uint8_t> image = DatabaseBytes();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), Entry().buffer.begin()));
}

TEST_F(DatabaseDownloadTest, ImageEndingInsideItsLastAreaIsErasedAboveItsEnd) {
  // The file leaves out the erased end of its stolen-unit area; the top address still covers
  // that area, so the bytes that installation programs beyond the file must be erased flash.
  ListOne("0001020304050607090A0B0C0D");
  std::vector<uint8_t> image = DatabaseBytes();
  // Cuts the image 0x80 bytes below the top address expected further down, 0x5100.
  image.resize(0x5080);
  Serve("sivrek/db.zip", Archive("db.bin", image));
  ASSERT_TRUE(device_->DownloadDatabase(0)) << device_->ErrorString;
  const DatabaseListStruct& entry = Entry();
  EXPECT_EQ(entry.memsize, 0x5080u);
  EXPECT_EQ(entry.TopAddress, 0x5100u);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), entry.buffer.begin()));
  // The buffer is longer than memsize, and the part above it must read 0xFF, as erased flash does.
  // Zeros there would be programmed into the unit between 0x5080 and 0x5100.
  EXPECT_TRUE(std::all_of(entry.buffer.begin() + 0x5080, entry.buffer.end(),
                          [](uint8_t v) { return v == 0xFF; }));
}

// A ZIP archive keeps its directory at the end, so half an archive has none.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

std::vector<uint8_t> Corrupted(std::vector<uint8_t> bytes) {
  // Inverts one byte a third of the way in. A wrong CRC-32 alone does not refuse an archive, so
  // something else has to notice the damage.
  bytes[bytes.size() / 3] ^= 0xFF;
  return bytes;
}

std::vector<uint8_t> ShortMember() {
  test_zip::Entry entry = test_zip::Named("db.bin", DatabaseBytes());
  // Promises 100 bytes more than the member holds, so reading must not accept a short result.
  entry.declared_size = static_cast<uint32_t>(entry.data.size() + 100);
  return test_zip::Make({entry});
}

// 17 MiB of zeros: a few kilobytes compressed.
std::vector<uint8_t> Bomb(bool honest) {
  // One MiB above the 16 MiB limit. The honest variant can be refused from its declared size
  // alone; the other declares 65536 bytes, so unpacking has to stop once the output passes that.
  test_zip::Entry entry = test_zip::Named("db.bin", std::vector<uint8_t>(17u << 20, 0));
  entry.deflate = true;
  if (!honest) entry.declared_size = 65536;
  return test_zip::Make({entry});
}

// The directory says 15 January 2025 13:33:02; the member's own header says otherwise.
std::vector<uint8_t> LocalTime(uint16_t dos_date, uint16_t dos_time) {
  // Only the member's local header is changed; the directory keeps its valid date, so a refusal
  // shows that the local one is used.
  return test_zip::WithLocalTime(Archive("db.bin", DatabaseBytes()), dos_date, dos_time);
}

std::vector<uint8_t> BrokenImage() {
  std::vector<uint8_t> image = DatabaseBytes();
  image[1] = 40;  // more index entries than an index holds
  return Archive("db.bin", image);
}

struct BadArchive {
  const char* name;
  std::vector<uint8_t> archive;
};

class BadArchiveTest : public DatabaseDownloadTest,
                       public ::testing::WithParamInterface<BadArchive> {};

TEST_P(BadArchiveTest, LeavesTheEntryNotDownloaded) {
  ListOne("0001050607");
  Serve("sivrek/db.zip", GetParam().archive);
  EXPECT_FALSE(device_->DownloadDatabase(0));
  EXPECT_FALSE(Entry().Downloaded);
  // The archive costs two requests, one refused and one with authorisation. No third attempt
  // follows, because a bad archive is not fetched again.
  EXPECT_EQ(web_->FileRequests(), 3u);  // catalogue, refused and authorised archive
}

// The archives are built when the tests are registered, before any fixture exists, so the helpers
// must not need one. The member has to carry exactly the listed name; "sub/db.bin" does not match
// "db.bin". A seconds field of 30 would mean 60 seconds and is refused like the other impossible
// times.
INSTANTIATE_TEST_SUITE_P(
    Archives, BadArchiveTest,
    ::testing::Values(
        BadArchive{"MemberShorterThanDeclared", ShortMember()},
        BadArchive{"NoMemberOfThatName", Archive("other.bin", DatabaseBytes())},
        BadArchive{"NameInASubfolder", Archive("sub/db.bin", DatabaseBytes())},
        BadArchive{"TruncatedArchive", Truncated(Archive("db.bin", DatabaseBytes()))},
        BadArchive{"CorruptedData", Corrupted(Archive("db.bin", DatabaseBytes()))},
        BadArchive{"DeclaredLargerThan16MiB", Bomb(true)},
        BadArchive{"InflatesBeyondItsDeclaredSize", Bomb(false)},
        BadArchive{"ImageFailsTheCheck", BrokenImage()},
        // 2025-01-15 with month 0, and hour 25: no date a calendar rolls over.
        BadArchive{"LocalDateWithMonth0",
                   LocalTime(test_zip::DosDate(45, 0, 15), test_zip::DosTime(13, 33, 1))},
        BadArchive{"LocalDateWithMonth13",
                   LocalTime(test_zip::DosDate(45, 13, 15), test_zip::DosTime(13, 33, 1))},
        BadArchive{"LocalDateFebruary30",
                   LocalTime(test_zip::DosDate(45, 2, 30), test_zip::DosTime(13, 33, 1))},
        BadArchive{"LocalTimeWithHour25",
                   LocalTime(test_zip::DosDate(45, 1, 15), test_zip::DosTime(25, 0, 0))},
        BadArchive{"LocalTimeWithMinute60",
                   LocalTime(test_zip::DosDate(45, 1, 15), test_zip::DosTime(13, 60, 0))},
        BadArchive{"LocalTimeWithSecondsField30",
                   LocalTime(test_zip::DosDate(45, 1, 15), test_zip::DosTime(13, 33, 30))},
        BadArchive{"HtmlPageWithStatus200",
                   std::vector<uint8_t>{'<', 'h', 't', 'm', 'l', '>', '4', '0', '4'}},
        BadArchive{"EmptyBody", std::vector<uint8_t>{}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Archives taken as they are: the date comes from the member's local header, and the CRC-32
// is not checked (the maker's archives may carry a wrong one).
struct GoodArchive {
  const char* name;
  std::vector<uint8_t> archive;
  TDateTime date;
};

class GoodArchiveTest : public DatabaseDownloadTest,
                        public ::testing::WithParamInterface<GoodArchive> {};

TEST_P(GoodArchiveTest, IsDownloadedWithTheLocalHeadersDate) {
  // All areas are asked for, so nothing is trimmed and the buffer can be compared with the image
  // directly.
  ListOne("0001020304050607090A0B0C0D");
  Serve("sivrek/db.zip", GetParam().archive);
  ASSERT_TRUE(device_->DownloadDatabase(0)) << device_->ErrorString;
  EXPECT_TRUE(Entry().Downloaded);
  EXPECT_EQ(Entry().FileDate, GetParam().date);
  const std::vector<uint8_t> image = DatabaseBytes();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), Entry().buffer.begin()));
}

// The same wrong checksum is tried on a stored and on a compressed member, since the two may be
// read along different paths.
std::vector<uint8_t> WrongCrc(bool deflate) {
  test_zip::Entry entry = test_zip::Named("db.bin", DatabaseBytes());
  entry.deflate = deflate;
  entry.crc = 0x12345678;
  return test_zip::Make({entry});
}

// The directory's date is no date at all; the local header's is.
std::vector<uint8_t> OnlyLocalDateValid() {
  test_zip::Entry entry = test_zip::Named("db.bin", DatabaseBytes());
  // Month 0: taking the date from the directory would raise an error instead of giving 16 January
  // 2025.
  entry.dos_date = test_zip::DosDate(45, 0, 15);
  return test_zip::WithLocalTime(test_zip::Make({entry}), test_zip::DosDate(45, 1, 16),
                                 test_zip::DosTime(0, 0, 0));
}

// In the Zip64 case db.bin is the second member, so the offset of its local header has to be
// passed: 30 fixed bytes, 9 for the name "other.bin" and 3 of data make 42. A seconds field of 29
// in the second case comes out as 58.
INSTANTIATE_TEST_SUITE_P(
    Archives, GoodArchiveTest,
    ::testing::Values(
        GoodArchive{"LocalAndDirectoryAgree", Archive("db.bin", DatabaseBytes()),
                    platform::EncodeDateTime(2025, 1, 15, 13, 33, 2)},
        GoodArchive{"LocalDateDiffersFromTheDirectory",
                    LocalTime(test_zip::DosDate(44, 6, 30), test_zip::DosTime(8, 5, 29)),
                    platform::EncodeDateTime(2024, 6, 30, 8, 5, 58)},
        GoodArchive{"OnlyTheLocalDateIsADate", OnlyLocalDateValid(),
                    platform::EncodeDate(2025, 1, 16)},
        GoodArchive{
            "Zip64DirectoryWithTheLocalDate",
            test_zip::WithLocalTime(test_zip::Make({test_zip::Named("other.bin", {1, 2, 3}),
                                                    test_zip::Named("db.bin", DatabaseBytes())},
                                                   true),
                                    test_zip::DosDate(43, 3, 1), test_zip::DosTime(12, 0, 0),
                                    30 + std::string("other.bin").size() + 3),
            platform::EncodeDateTime(2023, 3, 1, 12, 0, 0)},
        GoodArchive{"WrongCrcStored", WrongCrc(false),
                    platform::EncodeDateTime(2025, 1, 15, 13, 33, 2)},
        GoodArchive{"WrongCrcDeflated", WrongCrc(true),
                    platform::EncodeDateTime(2025, 1, 15, 13, 33, 2)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The first archive is good and the second has month 0. A bad date while the whole list is being
// loaded discards the good entry too, whereas a single DownloadDatabase only leaves its own entry
// not downloaded.
TEST_F(DatabaseDownloadTest, ALocalDateThatIsNoDateEmptiesTheWholeList) {
  Catalogue("DB 0602" + std::string(kUnit) + " a.bin 0001020304050607090A0B0C0D\r\n" + "DB 0602" +
            std::string(kUnit) + " db.bin 0001020304050607090A0B0C0D\r\n");
  Serve("sivrek/a.zip", Archive("a.bin", DatabaseBytes()));
  Serve("sivrek/db.zip", LocalTime(test_zip::DosDate(45, 0, 15), test_zip::DosTime(13, 33, 1)));
  // With true the archives are fetched along with the list; ListOne passes false and gets the
  // entries alone.
  EXPECT_FALSE(device_->DownloadDatabaseList(true));
  EXPECT_EQ(device_->NumDB, 0);
  EXPECT_FALSE(device_->DatabaseListUsed);
  EXPECT_TRUE(device_->DatabaseList.empty());
}

// An archive longer than the largest flash and its archive's headers (17 MiB) is a failed
// fetch, whether the server announces its length or sends it chunked: nothing of it is read,
// though everything the entry needs is in it.
struct OversizedCase {
  const char* name;
  // Chooses between the two download paths: the Pathvane archive is fetched while the list is
  // built, the Sivrek one by a separate call for an entry.
  bool pathvane;
  web_loopback::sup::FileTransfer transfer;
};

class OversizedArchiveTest : public DatabaseDownloadTest,
                             public ::testing::WithParamInterface<OversizedCase> {};

std::vector<uint8_t> Oversized(const std::string& member, std::vector<uint8_t> bytes) {
  // The wanted member comes first and is intact, followed by 17 MiB of padding. The padding is not
  // compressed, so the archive itself exceeds the limit, unlike the small archive made by Bomb.
  return test_zip::Make(
      {test_zip::Named(member, std::move(bytes)),
       test_zip::Named("padding.bin", std::vector<uint8_t>(std::size_t{17} << 20, 0))});
}

TEST_P(OversizedArchiveTest, IsAFailedFetch) {
  if (GetParam().pathvane) {
    // Both flags are switched, so that the list is built from the Pathvane archive and not from
    // the Sivrek catalogue.
    device_->IsSivrek = false;
    device_->IsPathvane = true;
    Serve("quillon/Pathvane.zip", Oversized("Pathvane.OUT", std::vector<uint8_t>(330 * 3, 0)),
          GetParam().transfer);
    // A failed fetch is a plain false; an archive that was read would have been converted.
    EXPECT_FALSE(device_->DownloadDatabaseList(false));
    EXPECT_EQ(device_->NumDB, 0);
    EXPECT_TRUE(device_->DatabaseList.empty());
  } else {
    ListOne("0001020304050607090A0B0C0D");
    Serve("sivrek/db.zip", Oversized("db.bin", DatabaseBytes()), GetParam().transfer);
    EXPECT_FALSE(device_->DownloadDatabase(0));
    EXPECT_FALSE(Entry().Downloaded);
    EXPECT_EQ(Entry().Filesize, 0u);  // set only once an archive has arrived
  }
}

// Both paths are tried with both transfers, because a chunked answer has no announced length to
// refuse and must be stopped while it arrives.
INSTANTIATE_TEST_SUITE_P(
    Archives, OversizedArchiveTest,
    ::testing::Values(
        OversizedCase{"SivrekAnnounced", false, web_loopback::sup::FileTransfer::WithLength},
        OversizedCase{"SivrekChunked", false, web_loopback::sup::FileTransfer::Chunked},
        OversizedCase{"PathvaneAnnounced", true, web_loopback::sup::FileTransfer::WithLength},
        OversizedCase{"PathvaneChunked", true, web_loopback::sup::FileTransfer::Chunked}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DatabaseDownloadTest, MissingArchiveIsFalse) {
  ListOne("00");
  // The catalogue lists the entry but no archive is served, so the fetch itself fails.
  EXPECT_FALSE(device_->DownloadDatabase(0));
  EXPECT_FALSE(Entry().Downloaded);
}

TEST_F(DatabaseDownloadTest, EntriesOutsideTheListAreRefused) {
  // The list is still empty, so even index 0 is out of range; with one entry, 1 is just past the
  // end and -1 before the start.
  EXPECT_FALSE(device_->DownloadDatabase(0));
  ListOne("00");
  EXPECT_FALSE(device_->DownloadDatabase(1));
  EXPECT_FALSE(device_->DownloadDatabase(-1));
}

using server_content_test::CancelOnRequest;
using server_content_test::kWellBeforeTheEnd;

struct CancelCase {
  const char* name;
  bool pathvane;
};

class CancelledDownloadTest : public DatabaseDownloadTest,
                              public ::testing::WithParamInterface<CancelCase> {
 protected:
  // The download of the database, from the start; the list first for a Sivrek unit.
  bool Download() {
    if (GetParam().pathvane) return device_->DownloadDatabaseList(false);
    return device_->DownloadDatabase(0);
  }
  void ServeArchive(web_loopback::sup::FileTransfer transfer) {
    if (GetParam().pathvane) {
      Serve("quillon/Pathvane.zip", Archive("Pathvane.OUT", std::vector<uint8_t>(330 * 3, 0)),
            transfer);
    } else {
      Serve("sivrek/db.zip", Archive("db.bin", DatabaseBytes()), transfer);
    }
  }
};

// Cancelled during a download that would take a minute: the fetch stops at once and fails as
// a broken one does; afterwards, not cancelled, the same client downloads as before.
TEST_P(CancelledDownloadTest, EndsTheFetchLongBeforeTheServerWouldAndLeavesTheClientUsable) {
  if (GetParam().pathvane) {
    device_->IsSivrek = false;
    device_->IsPathvane = true;
  } else {
    ListOne("0001020304050607090A0B0C0D");
  }
  ServeArchive(web_loopback::sup::FileTransfer::Slow);
  const std::size_t sent = server_content_test::FilesSent(*web_);
  const auto start = std::chrono::steady_clock::now();
  bool downloaded = true;
  {
    const CancelOnRequest cancel(*device_, *web_);
    downloaded = Download();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, kWellBeforeTheEnd);
  EXPECT_FALSE(downloaded);
  EXPECT_TRUE(device_->Cancelled);
  EXPECT_EQ(server_content_test::FilesSent(*web_), sent + 1);  // not asked again
  if (GetParam().pathvane) {
    EXPECT_EQ(device_->NumDB, 0);
  } else {
    EXPECT_FALSE(Entry().Downloaded);
    EXPECT_EQ(Entry().Filesize, 0u);
  }

  device_->Cancelled = false;
  ServeArchive(web_loopback::sup::FileTransfer::WithLength);
  EXPECT_TRUE(Download());
  if (!GetParam().pathvane) {
    EXPECT_TRUE(Entry().Downloaded);
  }
}

INSTANTIATE_TEST_SUITE_P(Units, CancelledDownloadTest,
                         ::testing::Values(CancelCase{"Sivrek", false},
                                           CancelCase{"Pathvane", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace database_test
