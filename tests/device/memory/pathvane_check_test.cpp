// The header and position records of Pathvane database images.
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "device/base/record_bytes.h"
#include "device/memory/position_pic32.h"
#include "device/memory/position_records.h"
#include "device/protocol/pathvane_structs.h"
#include "flash_map_fixture.h"

namespace {

// A database of `count` positions around Stockholm, with a valid header.
std::vector<uint8_t> PathvaneDatabase(uint16_t count) {
  // With a count of 0 the image is the 16 header bytes alone, which is still long enough to be
  // read as a header.
  std::vector<uint8_t> image(16 + std::size_t{count} * 10, 0);
  CFG header{};
  // The count in the header agrees with the length of the image; the cases below break that
  // agreement on purpose.
  header.MaxPos = count;
  header.MemoryType = 5;
  header.FlashLayoutVersion = 0;
  header.DisplayMode = 1;
  std::memcpy(image.data(), RecordBytes(header).data(), sizeof header);
  for (uint16_t k = 0; k < count; ++k) {
    MemPos position{};
    // Latitudes rise by 0.01 degree per record, starting at 59.3.
    position.lat = FloatToPic32(59.3f + 0.01f * k);
    position.lon = FloatToPic32(18.0f);
    position.memflags = 0x21;
    position.memspeed = 50;
    std::memcpy(&image[16 + std::size_t{k} * 10], RecordBytes(position).data(), 10);
  }
  return image;
}

// A change to a valid image of `count` positions and the text expected from the check.
struct PathvaneCase {
  const char* name;
  uint16_t count;
  std::function<void(std::vector<uint8_t>&)> mutate;
  const char* message;  // nullptr: passes
};

// Gives GoogleTest the case name to print in place of the raw bytes of the struct.
void PrintTo(const PathvaneCase& c, std::ostream* os) {
  *os << c.name;
}

// Stores the count with the low byte first and leaves the length of the image alone, so the two
// can be made to disagree.
void SetMaxPos(std::vector<uint8_t>& image, uint16_t value) {
  image[0] = static_cast<uint8_t>(value);
  image[1] = static_cast<uint8_t>(value >> 8);
}

// Byte 5 is the memory type and byte 12 the layout version; record k starts at 16 + 10 * k, so
// byte 26 is record 1. An empty database with a wrong memory type gets the header's text, so the
// header is checked before emptiness. Four records would need 56 bytes where the image has 46.
const PathvaneCase kCases[] = {
    {"Valid", 3, [](std::vector<uint8_t>&) {}, nullptr},
    {"Empty", 0, [](std::vector<uint8_t>&) {}, "Databasen är tom"},
    {"EmptyWithWrongMemoryType", 0, [](std::vector<uint8_t>& i) { i[5] = 4; }, "Ogiltig databas"},
    {"MemoryTypeFour", 3, [](std::vector<uint8_t>& i) { i[5] = 4; }, "Ogiltig databas"},
    {"LayoutVersionOne", 3, [](std::vector<uint8_t>& i) { i[12] = 1; }, "Ogiltig databas"},
    {"MaxPosFF55", 3, [](std::vector<uint8_t>& i) { SetMaxPos(i, 0xFF55); }, "Ogiltig databas"},
    {"MaxPosFFAA", 3, [](std::vector<uint8_t>& i) { SetMaxPos(i, 0xFFAA); }, "Ogiltig databas"},
    {"MaxPosFFFF", 3, [](std::vector<uint8_t>& i) { SetMaxPos(i, 0xFFFF); }, "Ogiltig databas"},
    {"ErasedPosition", 3, [](std::vector<uint8_t>& i) { std::memset(&i[26], 0xFF, 10); },
     "Ogiltig koordinat funnen i databasen"},
    {"DenormalLongitude", 3,
     [](std::vector<uint8_t>& i) {
       // The longitude of record 2 starts at byte 40. Its first byte becomes zero while its last
       // does not, so the value is not a plain zero.
       i[16 + 20 + 4] = 0;
       i[16 + 20 + 7] = 1;
     },
     "Ogiltig koordinat funnen i databasen"},
    {"PositionNearZeroZero", 3,
     [](std::vector<uint8_t>& i) {
       // Both coordinates of the first record become 0.5: close to zero is refused, not just
       // exactly zero.
       const Pic32 half = FloatToPic32(0.5f);
       std::memcpy(&i[16], &half, 4);
       std::memcpy(&i[20], &half, 4);
     },
     "Ogiltig koordinat funnen i databasen"},
    {"MoreRecordsThanTheImage", 3, [](std::vector<uint8_t>& i) { SetMaxPos(i, 4); },
     "Ogiltig databas"},
    {"ShorterThanTheHeader", 3, [](std::vector<uint8_t>& i) { i.resize(15); }, "Ogiltig databas"},
};

class PathvaneCheckTest : public FlashMapTest, public ::testing::WithParamInterface<PathvaneCase> {
 protected:
  // Both flags are set so that CheckFlash applies the Pathvane rules to the image and not those
  // for Sivrek.
  PathvaneCheckTest() {
    device_->IsSivrek = false;
    device_->IsPathvane = true;
  }
};

TEST_P(PathvaneCheckTest, PassesOrStopsAtTheFirstFault) {
  // The image is built anew for each case, because the change is made in place.
  std::vector<uint8_t> image = PathvaneDatabase(GetParam().count);
  GetParam().mutate(image);
  const bool passed = device_->CheckFlash(image, true);
  if (GetParam().message == nullptr) {
    EXPECT_TRUE(passed) << device_->ErrorString;
  } else {
    EXPECT_FALSE(passed);
    ExpectFailure(GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, PathvaneCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
