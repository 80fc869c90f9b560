// Listing the speed cameras of a downloaded database per country.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "database_entry.h"
#include "device/base/little_endian.h"
#include "device_test.h"
#include "position_images.h"
#include "sivrek_image.h"

namespace install_test {
namespace {

using namespace position_images;

// Builds small database images in the two device formats and checks the per-country camera listing
// made from them. A fixture helper sets the device's kind, writes the records and offers the image
// as a downloaded database; DatabaseInfo(0) then counts the positions and writes its lines to the
// memo. The remaining tests damage a record, the image length or the index and check which error
// text and memo lines result.
struct Place {
  float lat;
  float lon;
};

// Two Swedish, one each of Finland, Norway and Denmark, then Germany, Åland and the open sea.
const std::vector<Place> kPlaces = {{59.33f, 18.07f}, {57.7f, 11.97f},  {60.17f, 24.94f},
                                    {59.91f, 10.75f}, {55.68f, 12.57f}, {52.52f, 13.40f},
                                    {60.1f, 19.9f},   {55.0f, 5.0f}};

class DatabaseInfoTest : public test_support::DeviceTest {
 protected:
  DatabaseInfoTest() : DeviceTest(nullptr) { device_->Memo = &memo_; }

  // The camera area starts at 0x200 and has room for 100 records of 10 bytes, so its last byte is
  // 0x5E7. The record count is given separately, and record k starts at 0x200 + k * 10, the third
  // at 0x214.
  void Sivrek(const std::vector<Place>& places) {
    device_->IsSivrek = true;
    device_->flashsize = 0x10000;
    SivrekImage image(0x1000, 0xFF);
    image.Area(FlashAreaType::Cam, 0x200, 0x200 + 10 * 100 - 1,
               static_cast<uint32_t>(places.size()));
    for (std::size_t k = 0; k < places.size(); ++k) {
      PutKameraPos(image.bytes, 0x200 + k * 10, places[k].lat, places[k].lon, 70, 1);
    }
    Offer(*device_, Downloaded(image.bytes, 0x1000));
  }

  // A 16-byte head is followed by 10 bytes per position, so eight places make 96 bytes and an
  // empty list leaves the head alone.
  void Pathvane(const std::vector<Place>& places) {
    device_->IsPathvane = true;
    std::vector<uint8_t> image(16 + places.size() * 10);
    PutPathvaneConfig(image, static_cast<uint16_t>(places.size()));
    for (std::size_t k = 0; k < places.size(); ++k) {
      PutMemPos(image, 16 + k * 10, places[k].lat, places[k].lon, 1, 70);
    }
    Offer(*device_, Downloaded(image, static_cast<uint32_t>(image.size())));
  }
};

// Adds up to all eight places: Germany, Åland and the open sea make up "Övriga 3". Countries with
// no camera get no line.
const std::vector<std::string> kExpectedLines = {"Fartkameror", "Svenska 2", "Finska 1",
                                                 "Norska 1",    "Danska 1",  "Övriga 3"};

TEST_F(DatabaseInfoTest, SivrekCamerasAreCountedPerCountry) {
  Sivrek(kPlaces);
  ASSERT_TRUE(device_->DatabaseInfo(0)) << device_->ErrorString;
  EXPECT_EQ(memo_.lines, kExpectedLines);
}

TEST_F(DatabaseInfoTest, PathvanePositionsAreCountedPerCountry) {
  Pathvane(kPlaces);
  ASSERT_TRUE(device_->DatabaseInfo(0)) << device_->ErrorString;
  EXPECT_EQ(memo_.lines, kExpectedLines);
}

// The places go in as Iceland, Faroe Islands, Latvia, Lithuania, Estonia, but the lines come out
// in the listing's own fixed order.
TEST_F(DatabaseInfoTest, EveryCounterHasItsLineInOrder) {
  Sivrek({{64.1f, -21.9f}, {62.0f, -6.8f}, {56.95f, 24.1f}, {54.69f, 25.28f}, {59.44f, 24.75f}});
  ASSERT_TRUE(device_->DatabaseInfo(0)) << device_->ErrorString;
  EXPECT_EQ(memo_.lines, (std::vector<std::string>{"Fartkameror", "Estniska 1", "Lettiska 1",
                                                   "Litauiska 1", "Isländska 1", "Färöiska 1"}));
}

TEST_F(DatabaseInfoTest, EmptyPathvaneDatabaseShowsOnlyTheHeading) {
  Pathvane({});
  ASSERT_TRUE(device_->DatabaseInfo(0));
  EXPECT_EQ(memo_.lines, (std::vector<std::string>{"Fartkameror"}));
}

// The first camera is valid, yet not even the heading may appear: nothing reaches the memo before
// every record has been read.
TEST_F(DatabaseInfoTest, ABadSivrekCameraStopsTheListingWithoutAMessage) {
  Sivrek({{59.33f, 18.07f}, {std::numeric_limits<float>::infinity(), 18.0f}});
  EXPECT_FALSE(device_->DatabaseInfo(0));
  EXPECT_EQ(device_->ErrorString, "");
  EXPECT_TRUE(memo_.lines.empty());
}

// The number in the message counts from zero, so "1/3" is the second of three positions. The text
// goes to both ErrorString and the memo, without a heading.
TEST_F(DatabaseInfoTest, ABadPathvanePositionIsNamed) {
  Pathvane({{59.33f, 18.07f}, {0.5f, 0.5f}, {59.0f, 18.0f}});
  EXPECT_FALSE(device_->DatabaseInfo(0));
  const std::string message = "Ogiltig koordinat på post 1/3 lat: 0.50000 lon: 0.50000";
  EXPECT_EQ(device_->ErrorString, message);
  EXPECT_EQ(memo_.lines, (std::vector<std::string>{message}));
}

TEST_F(DatabaseInfoTest, ImagesShorterThanTheirRecordsAreRefused) {
  Pathvane(kPlaces);
  // Room for five positions, 66 bytes, while the head still announces eight.
  device_->DatabaseList[0].buffer.resize(16 + 5 * 10);
  EXPECT_FALSE(device_->DatabaseInfo(0));
  EXPECT_EQ(device_->ErrorString, "Ogiltig databas");

  // The Sivrek helper only sets its own flag, so the other kind must be cleared first.
  device_->IsPathvane = false;
  Sivrek(kPlaces);
  // Cuts the image after the fifth of eight cameras. The cut to 100 bytes below ends before the
  // camera area even starts, and gives a different message.
  device_->DatabaseList[0].buffer.resize(0x200 + 5 * 10);
  EXPECT_FALSE(device_->DatabaseInfo(0));
  EXPECT_EQ(device_->ErrorString, "Datan ligger utanför flashminnets storlek");
  device_->DatabaseList[0].buffer.resize(100);
  EXPECT_FALSE(device_->DatabaseInfo(0));
  EXPECT_EQ(device_->ErrorString, "Ogiltigt innehåll i flashminnet");
}

TEST_F(DatabaseInfoTest, AnIndexOutsideTheListIsABadStringIndex) {
  Sivrek(kPlaces);
  EXPECT_FALSE(device_->DatabaseInfo(-1));
  EXPECT_EQ(device_->ErrorString, "Bad StringIndex");
  EXPECT_FALSE(device_->DatabaseInfo(1));
  EXPECT_EQ(device_->ErrorString, "Bad StringIndex");
  // The entry is still in DatabaseList, but with a count of zero index 0 must be refused as well.
  device_->NumDB = 0;
  EXPECT_FALSE(device_->DatabaseInfo(0));
  EXPECT_TRUE(memo_.lines.empty());
}

}  // namespace
}  // namespace install_test
