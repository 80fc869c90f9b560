// Damaged and hostile images: every one is refused with a message, and no
// rule reads outside the buffer (run under the sanitizer build).
#include <functional>
#include <string>
#include <vector>

#include "database_image.h"
#include "flash_map_fixture.h"

namespace {

using namespace database_image;

// build is a function rather than finished bytes, so each image is made only when its test runs.
// The message must match too, which shows that the image was refused for the intended reason.
struct BadImageCase {
  const char* name;
  std::function<std::vector<uint8_t>()> build;
  const char* message;
  uint32_t flashsize = kFlashSize;
};

void PrintTo(const BadImageCase& c, std::ostream* os) {
  *os << c.name;
}

const char* const kOutside = "Datan ligger utanför flashminnets storlek";

// Keeps only the first `length` bytes of the complete image. The index still describes the full
// data, so whatever it places past the cut is out of reach.
std::vector<uint8_t> Cut(std::size_t length) {
  DatabaseImage image;
  image.bytes.resize(length);
  return image.bytes;
}

// One index entry of `type` from 0x200 with the given Stop and Records, in
// an image of `length` bytes; its records are valid as far as they reach.
std::function<std::vector<uint8_t>()> Single(FlashAreaType type, uint32_t stop, uint32_t records,
                                             std::size_t length) {
  // Captures by value because the builder runs long after Single has returned and its parameters
  // are gone.
  return [=] {
    SivrekImage image(length);
    image.Area(type, 0x200, stop, records);
    // Fills the space with pairs of 59.0 and 18.0, 8 bytes apart. For a length of 0x1000 that is
    // (4096 - 512) / 8 = 448 pairs, so the check meets valid values right up to the end of the
    // image.
    for (std::size_t at = 0x200; at + 8 <= length; at += 8) {
      image.Float(at, 59.0f);
      image.Float(at + 4, 18.0f);
    }
    return image.bytes;
  };
}

// ISA points that are all valid, repeated to the end of an image, with a
// count far beyond them.
std::vector<uint8_t> EndlessIsaPoints() {
  SivrekImage image(0x4000);
  image.Area(FlashAreaType::ISA, 0x200, 0xFFFFF0, 0xFFFD00);
  // The step is 12 bytes, so (16384 - 512) / 12 leaves room for 1322 whole points, far fewer than
  // the 0xFFFD00 announced in the index.
  for (std::size_t at = 0x200; at + 12 <= image.bytes.size(); at += 12) {
    image.Float(at, 59.0f);
    image.Float(at + 4, 18.0f);
    image.bytes[at + 8] = 1;
    image.bytes[at + 10] = 1;
  }
  return image.bytes;
}

// The cases with flashsize 0x1000000 have a Stop of at most 0xFFFFFE, which lies below that size.
// Their refusal must therefore come from the length of the image itself. CutInsideIsaIndex ends
// one byte short of the 1800 x 6 = 10800 bytes that follow kIsaIndex.
const BadImageCase kCases[] = {
    {"Empty", [] { return std::vector<uint8_t>(); }, "Ogiltigt innehåll i flashminnet"},
    {"IndexCut", [] { return Cut(100); }, "Ogiltigt innehåll i flashminnet"},
    {"AllZero", [] { return std::vector<uint8_t>(kFlashSize, 0x00); },
     "Ogiltigt innehåll i flashminnet"},
    {"AllFF", [] { return std::vector<uint8_t>(kFlashSize, 0xFF); },
     "Ogiltigt innehåll i flashminnet"},
    {"CutInsideSpeedData", [] { return Cut(kSpeed + 20); }, kOutside},
    {"CutInsideCameras", [] { return Cut(kCam + 33); }, kOutside},
    {"CutInsidePayStations", [] { return Cut(kPay + 17); }, kOutside},
    {"CutInsideInhibit", [] { return Cut(kInhibit + 9); }, kOutside},
    {"CutInsideAllow", [] { return Cut(kAllow + 15); }, kOutside},
    {"CutInsideIsaPointHeader", [] { return Cut(kIsa + 5); }, kOutside},
    {"CutInsideIsaPointEntries", [] { return Cut(kIsa + 12); }, kOutside},
    {"CutAtIsaStart", [] { return Cut(kIsa); }, kOutside},
    {"CutInsideIsaIndex", [] { return Cut(kIsaIndex + 1800 * 6 - 1); }, kOutside},
    {"SpeedCountBeyondImage", Single(FlashAreaType::Speed, 0xFFFFFE, 0xFFFD00, 0x1000), kOutside,
     0x1000000},
    {"CameraCountBeyondImage", Single(FlashAreaType::Cam, 0xFFFFFE, 0x190000, 0x1000), kOutside,
     0x1000000},
    {"PayStationCountBeyondImage", Single(FlashAreaType::BilTull, 0xFFFFFE, 0xFFFD00, 0x1000),
     kOutside, 0x1000000},
    {"AllowCountBeyondImage", Single(FlashAreaType::Allow, 0xFFFFFE, 0xFFFD00, 0x1000), kOutside,
     0x1000000},
    {"IsaIndexBeyondImage", Single(FlashAreaType::ISA_Index, 0xFFFFFE, 1800, 0x1000), kOutside,
     0x1000000},
    {"IsaCountBeyondImage", EndlessIsaPoints, kOutside, 0x1000000},
    {"IsaStartBeyondImage",
     [] {
       SivrekImage image(0x400);
       // The area starts at 0x8000 while the image has only 0x400 bytes, so even its first record
       // is out of reach.
       image.Area(FlashAreaType::ISA, 0x8000, 0x9000, 1);
       return image.bytes;
     },
     kOutside},
    {"IndexEntriesPastFlash",
     [] {
       SivrekImage image(0x400);
       // With a record count of 0 there is nothing to read, so the refusal has to come from the
       // range 0x200 to 0xFFFFFF alone.
       image.Area(FlashAreaType::Cam, 0x200, 0xFFFFFF, 0);
       return image.bytes;
     },
     kOutside},
};

class BadImageTest : public FlashMapTest, public ::testing::WithParamInterface<BadImageCase> {};

TEST_P(BadImageTest, IsRefusedWithAMessage) {
  device_->flashsize = GetParam().flashsize;
  device_->SivrekEE.PersonalCamPos = 0xFFFF;
  const std::vector<uint8_t> image = GetParam().build();
  // Passing false leaves the personal positions out of the check, so the refusal comes from the
  // image and not from PersonalCamPos.
  EXPECT_FALSE(device_->CheckFlash(image, false));
  ExpectFailure(GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Images, BadImageTest, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Checks one image twice, with the second argument as the only difference. Its single camera
// record is valid and lies inside the 0x1000 bytes.
TEST_F(FlashMapTest, PersonalPositionsBeyondTheImageAreRefused) {
  device_->flashsize = 0x1000000;
  SivrekImage image(0x1000);
  image.Area(FlashAreaType::Cam, 0x200, 0xFFFFFE, 1);
  image.Float(0x200, 59.0f);
  image.Float(0x204, 18.0f);
  device_->SivrekEE.PersonalCamPos = 0xFFFF;
  EXPECT_FALSE(device_->CheckFlash(image.bytes, true));
  ExpectFailure("Datan ligger utanför flashminnets storlek");
  // Accepting the same bytes without the personal positions proves that these alone caused the
  // refusal above.
  EXPECT_TRUE(device_->CheckFlash(image.bytes, false)) << device_->ErrorString;
}

}  // namespace
