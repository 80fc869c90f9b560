// DownloadDatabase: the archive member read, checked and trimmed, and every
// kind of bad archive leaving the entry not downloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "database_fixture.h"
#include "platform/datetime.h"

namespace database_test {
namespace {

class DatabaseDownloadTest : public SivrekDatabaseTest {
 protected:
  // One entry "db.bin" needing `areas`.
  void ListOne(const std::string& areas) {
    Catalogue("DB 0602" + std::string(kUnit) + " db.bin " + areas + "\r\n");
    ASSERT_TRUE(device_->DownloadDatabaseList(false));
    ASSERT_EQ(device_->NumDB, 1);
  }
  DatabaseListStruct& Entry() { return device_->DatabaseList[0]; }
};

TEST_F(DatabaseDownloadTest, AreasNotNeededAreTrimmedButTheStolenAreaStays) {
  ListOne("0001050607");
  const std::vector<uint8_t> archive = Archive("db.bin", DatabaseBytes());
  Serve("sivrek/db.zip", archive);
  ASSERT_TRUE(device_->DownloadDatabase(0)) << device_->ErrorString;
  DatabaseListStruct& entry = Entry();
  EXPECT_TRUE(entry.Downloaded);
  EXPECT_EQ(entry.memsize, database_image::kFlashSize);
  EXPECT_EQ(entry.Filesize, archive.size());
  EXPECT_EQ(entry.FileDate, platform::EncodeDateTime(2025, 1, 15, 13, 33, 2));
  std::vector<int> types = AreaTypes(entry.buffer);
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int>{0, 1, 4, 5, 6, 7}));
  EXPECT_EQ(entry.TopAddress, device_->FindSivrekFlashTopAddress(entry.buffer));
  EXPECT_TRUE(MemoHas("Laddar hem databas..."));

  // A second call does not fetch again.
  const std::size_t requests = web_->FileRequests();
  EXPECT_TRUE(device_->DownloadDatabase(0));
  EXPECT_EQ(web_->FileRequests(), requests);
}

TEST_F(DatabaseDownloadTest, EverythingNeededStays) {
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
  image.resize(0x5080);
  Serve("sivrek/db.zip", Archive("db.bin", image));
  ASSERT_TRUE(device_->DownloadDatabase(0)) << device_->ErrorString;
  const DatabaseListStruct& entry = Entry();
  EXPECT_EQ(entry.memsize, 0x5080u);
  EXPECT_EQ(entry.TopAddress, 0x5100u);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), entry.buffer.begin()));
  EXPECT_TRUE(std::all_of(entry.buffer.begin() + 0x5080, entry.buffer.end(),
                          [](uint8_t v) { return v == 0xFF; }));
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

std::vector<uint8_t> Corrupted(std::vector<uint8_t> bytes) {
  bytes[bytes.size() / 3] ^= 0xFF;
  return bytes;
}

std::vector<uint8_t> ShortMember() {
  test_zip::Entry entry = test_zip::Named("db.bin", DatabaseBytes());
  entry.declared_size = static_cast<uint32_t>(entry.data.size() + 100);
  return test_zip::Make({entry});
}

// 17 MiB of zeros: a few kilobytes compressed.
std::vector<uint8_t> Bomb(bool honest) {
  test_zip::Entry entry = test_zip::Named("db.bin", std::vector<uint8_t>(17u << 20, 0));
  entry.deflate = true;
  if (!honest) entry.declared_size = 65536;
  return test_zip::Make({entry});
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
  EXPECT_EQ(web_->FileRequests(), 3u);  // catalogue, refused and authorised archive
}

INSTANTIATE_TEST_SUITE_P(
    Archives, BadArchiveTest,
    ::testing::Values(BadArchive{"MemberShorterThanDeclared", ShortMember()},
                      BadArchive{"NoMemberOfThatName", Archive("other.bin", DatabaseBytes())},
                      BadArchive{"NameInASubfolder", Archive("sub/db.bin", DatabaseBytes())},
                      BadArchive{"TruncatedArchive", Truncated(Archive("db.bin", DatabaseBytes()))},
                      BadArchive{"CorruptedData", Corrupted(Archive("db.bin", DatabaseBytes()))},
                      BadArchive{"DeclaredLargerThan16MiB", Bomb(true)},
                      BadArchive{"InflatesBeyondItsDeclaredSize", Bomb(false)},
                      BadArchive{"ImageFailsTheCheck", BrokenImage()},
                      BadArchive{"HtmlPageWithStatus200",
                                 std::vector<uint8_t>{'<', 'h', 't', 'm', 'l', '>', '4', '0', '4'}},
                      BadArchive{"EmptyBody", std::vector<uint8_t>{}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DatabaseDownloadTest, MissingArchiveIsFalse) {
  ListOne("00");
  EXPECT_FALSE(device_->DownloadDatabase(0));
  EXPECT_FALSE(Entry().Downloaded);
}

TEST_F(DatabaseDownloadTest, EntriesOutsideTheListAreRefused) {
  EXPECT_FALSE(device_->DownloadDatabase(0));
  ListOne("00");
  EXPECT_FALSE(device_->DownloadDatabase(1));
  EXPECT_FALSE(device_->DownloadDatabase(-1));
}

}  // namespace
}  // namespace database_test
