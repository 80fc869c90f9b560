// Loading and validating the flash index from an image.
#include <functional>
#include <string>
#include <vector>

#include "flash_map_fixture.h"

namespace {

using Type = FlashAreaType;
// Tests how the index in an image becomes the device's area map, and which indexes are refused.
// kIndexCases holds edits to an empty image with the message each should give, run through one
// parameterised test. The other tests look at what a load leaves in SivrekFlashMap,
// SivrekFlashRecord and the free-space fields, and at the lines a verbose load writes to the memo.
// Area ends are inclusive, so an area from 0x200 to 0x2FF is followed by one at 0x300.
constexpr uint32_t kSize = FlashMapTest::kFlashSize;

struct IndexCase {
  const char* name;
  // Receives an image without areas and may add some, or overwrite index bytes directly to get
  // values that Area would not produce.
  std::function<void(SivrekImage&)> build;
  const char* message;  // nullptr: accepted
};

// Makes gtest show the case by name instead of dumping the bytes of the struct.
void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << c.name;
}

const char* const kInvalid = "Ogiltigt innehåll i flashminnet";
const char* const kOutside = "Datan ligger utanför flashminnets storlek";
const char* const kStartStop = "Ogiltigt start/slut eller antal records i flashminnet";
const char* const kOverlap = "Korrupt flashindex, dataområde överlappar varandra";
const char* const kTooMuch =
    "Korrupt flashindex, mer minne än vad som är tillgängligt är adresserat";

// Sixteen adjacent areas of 0x100 bytes from 0x200.
void SixteenAreas(SivrekImage& image) {
  for (uint32_t k = 0; k < 16; ++k) {
    // Entry 1 would get type 1, the journal, at 0x300. The areas above would then lie beyond the
    // journal and the index would be refused for that reason, so type 14 is used, which then
    // occurs twice.
    image.Area(static_cast<uint8_t>(k == 1 ? 14 : k), 0x200 + k * 0x100, 0x2FF + k * 0x100, 0);
  }
}

// Every area must end below the flash size, and areas other than the journal must also leave one
// byte free, below the journal or else below the end of the flash. With the journal at 0x8000, an
// area ending at 0x7FFE makes 0x7FFF the first free address and passes; one ending at 0x7FFF is
// refused. Records may be at most Stop minus Start, so 0x200 to 0x2FF accepts 0xFF but not 0x100.
const IndexCase kIndexCases[] = {
    {"NoEntries", [](SivrekImage&) {}, kInvalid},
    {"SixteenEntries", SixteenAreas, nullptr},
    {"SeventeenEntries",
     [](SivrekImage& image) {
       SixteenAreas(image);
       // The count byte alone is raised; the sixteen entries behind it stay valid, so the count is
       // what gets refused.
       image.bytes[1] = 17;
     },
     kInvalid},
    {"FormatByteNotOne",
     [](SivrekImage& image) {
       image.Area(Type::Cam, 0x200, 0x2FF, 1);
       image.bytes[0] = 2;
     },
     kInvalid},
    {"JournalEndingOnLastByte",
     [](SivrekImage& image) {
       // The journal may use the very last byte of the flash, which an ordinary area may not.
       image.Area(Type::Cam, 0x200, 0x2FF, 1).Area(Type::Log, 0x8000, kSize - 1, 0);
     },
     nullptr},
    {"JournalEndingAtFlashSize",
     [](SivrekImage& image) { image.Area(Type::Log, 0x8000, kSize, 0); }, kOutside},
    {"AreaEndingAtFlashSize", [](SivrekImage& image) { image.Area(Type::ISA, 0x8000, kSize, 0); },
     kOutside},
    {"AreaEndingOnLastByteWithoutJournal",
     [](SivrekImage& image) { image.Area(Type::ISA, 0x8000, kSize - 1, 0); }, kTooMuch},
    {"AreaEndingOneBeforeLastByte",
     [](SivrekImage& image) { image.Area(Type::ISA, 0x8000, kSize - 2, 0); }, nullptr},
    {"AreaEndingRightBeforeJournal",
     [](SivrekImage& image) {
       image.Area(Type::Cam, 0x200, 0x7FFF, 0).Area(Type::Log, 0x8000, 0xFFFF, 0);
     },
     kTooMuch},
    {"OneByteBeforeJournalLeft",
     [](SivrekImage& image) {
       image.Area(Type::Cam, 0x200, 0x7FFE, 0).Area(Type::Log, 0x8000, 0xFFFF, 0);
     },
     nullptr},
    {"JournalAtAddressZero", [](SivrekImage& image) { image.Area(Type::Log, 0, 0xFF, 0); },
     kTooMuch},
    {"StartingOnOthersLastByte",
     [](SivrekImage& image) {
       // Both ends belong to an area, so these two share the single byte 0x2FF.
       image.Area(Type::Cam, 0x200, 0x2FF, 0).Area(Type::ISA, 0x2FF, 0x3FF, 0);
     },
     kOverlap},
    {"EndingOnOthersFirstByte",
     [](SivrekImage& image) {
       image.Area(Type::Cam, 0x300, 0x3FF, 0).Area(Type::ISA, 0x200, 0x300, 0);
     },
     kOverlap},
    {"Inside",
     [](SivrekImage& image) {
       image.Area(Type::Cam, 0x200, 0x4FF, 0).Area(Type::ISA, 0x300, 0x3FF, 0);
     },
     kOverlap},
    {"Around",
     [](SivrekImage& image) {
       // The enclosing area is listed second here and first in the case above, so the overlap
       // check must work in either order.
       image.Area(Type::ISA, 0x300, 0x3FF, 0).Area(Type::Cam, 0x200, 0x4FF, 0);
     },
     kOverlap},
    {"Adjacent",
     [](SivrekImage& image) {
       image.Area(Type::Cam, 0x200, 0x2FF, 0).Area(Type::ISA, 0x300, 0x3FF, 0);
     },
     nullptr},
    {"UnknownTypesOverlap",
     [](SivrekImage& image) { image.Area(200, 0x200, 0x2FF, 0).Area(201, 0x250, 0x3FF, 0); },
     kOverlap},
    {"StopBeforeStart", [](SivrekImage& image) { image.Area(Type::Cam, 0x300, 0x2FF, 0); },
     kStartStop},
    {"RecordsReachStop", [](SivrekImage& image) { image.Area(Type::Cam, 0x200, 0x2FF, 0x100); },
     kStartStop},
    {"RecordsOneShort", [](SivrekImage& image) { image.Area(Type::Cam, 0x200, 0x2FF, 0xFF); },
     nullptr},
    {"AllFF", [](SivrekImage& image) { image.Fill(0, image.bytes.size(), 0xFF); }, kInvalid},
    {"AllZero", [](SivrekImage& image) { image.Fill(0, image.bytes.size(), 0x00); }, kInvalid},
    {"LargestValues",
     [](SivrekImage& image) { image.Area(Type::Cam, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF); }, kOutside},
};

class IndexValidationTest : public FlashMapTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(IndexValidationTest, AcceptsOrRejectsWithItsMessage) {
  SivrekImage image(kSize);
  GetParam().build(image);
  // Runs without Verbose, so the memo must stay empty whatever the outcome.
  const bool loaded = Load(image);
  if (GetParam().message == nullptr) {
    EXPECT_TRUE(loaded) << device_->ErrorString;
  } else {
    EXPECT_FALSE(loaded);
    ExpectFailure(GetParam().message);
  }
  // Loading without Verbose shows nothing, also on failure.
  EXPECT_TRUE(memo_.lines.empty());
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Indexes, IndexValidationTest, ::testing::ValuesIn(kIndexCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(FlashMapTest, LoadFillsMapRecordsAndFreeSpace) {
  SivrekImage image(kSize);
  image.Area(Type::ISA, 0x1000, 0x1FFF, 20)
      .Area(Type::Log, 0xC000, 0xFFFF, 7)
      .Area(Type::Cam, 0x200, 0x2FF, 3)
      .Area(42, 0x3000, 0x30FF, 1);
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(device_->SivrekFlashRecords, 4);
  // The unknown type 42 still occupies flash: its end, 0x30FF, is the highest below the journal
  // and sets the first free address. Free memory is the journal start minus 1 minus that address.
  EXPECT_EQ(device_->SivrekFlashFirstFree, 0x3100u);
  EXPECT_EQ(device_->SivrekFlashFreeMemory, 0xBFFFu - 0x3100u);
  const SivrekFlashRecordStruct& r = device_->SivrekFlashRecord;
  EXPECT_TRUE(r.Cam.InUse);
  EXPECT_EQ(r.Cam.Start, 0x200u);
  EXPECT_EQ(r.Cam.Stop, 0x2FFu);
  EXPECT_EQ(r.Cam.Records, 3u);
  // Index is the position in the image's index, not the order of addresses: Cam lies lowest but
  // was added third.
  EXPECT_EQ(r.Cam.Index, 2);
  EXPECT_EQ(r.ISA.Index, 0);
  EXPECT_EQ(r.Log.Start, 0xC000u);
  EXPECT_EQ(r.Log.Records, 7u);
  EXPECT_FALSE(r.Speed.InUse);
  // The unknown type is kept in the map but fills no member.
  EXPECT_EQ(device_->SivrekFlashMap[3].AreaType, 42);
  EXPECT_TRUE(device_->SivrekFlashMap[3].MapData.InUse);
  EXPECT_EQ(device_->SivrekFlashMap[3].MapData.Index, 3);
  // Slots beyond the count are marked with type 255, since 0 would mean a camera area.
  for (std::size_t k = 4; k < 16; ++k) {
    EXPECT_EQ(device_->SivrekFlashMap[k].AreaType, 255);
    EXPECT_FALSE(device_->SivrekFlashMap[k].MapData.InUse);
  }
}

TEST_F(FlashMapTest, ALaterEntryOfTheSameTypeWins) {
  SivrekImage image(kSize);
  // Two areas of one type are not an error. Both entries fit one member of SivrekFlashRecord, and
  // the second overwrites what the first put there.
  image.Area(Type::Cam, 0x200, 0x2FF, 1).Area(Type::Cam, 0x400, 0x4FF, 2);
  ASSERT_TRUE(Load(image));
  EXPECT_EQ(device_->SivrekFlashRecord.Cam.Start, 0x400u);
  EXPECT_EQ(device_->SivrekFlashRecord.Cam.Index, 1);
}

TEST_F(FlashMapTest, JournalOnlyIndexHasNoFirstFreeAddress) {
  SivrekImage image(kSize);
  image.Area(Type::Log, 0x8000, 0xFFFF, 0);
  ASSERT_TRUE(Load(image));
  // No ordinary area exists, so the first free address stays 0, and free memory is 0x8000 - 1 - 0
  // = 0x7FFF.
  EXPECT_EQ(device_->SivrekFlashFirstFree, 0u);
  EXPECT_EQ(device_->SivrekFlashFreeMemory, 0x7FFFu);
  EXPECT_EQ(device_->FindSivrekFlashTopAddress(image.bytes), 0u);
}

TEST_F(FlashMapTest, ANewLoadForgetsTheAreasOfTheLastOne) {
  SivrekImage first(kSize);
  first.Area(Type::Cam, 0x200, 0x2FF, 1).Area(Type::Speed, 0x300, 0x3FF, 1);
  ASSERT_TRUE(Load(first));
  SivrekImage second(kSize);
  second.Area(Type::ISA, 0x200, 0x2FF, 1);
  ASSERT_TRUE(Load(second));
  EXPECT_FALSE(device_->SivrekFlashRecord.Cam.InUse);
  EXPECT_FALSE(device_->SivrekFlashRecord.Speed.InUse);
  EXPECT_FALSE(device_->SivrekFlashMap[1].MapData.InUse);
  // A rejected header leaves nothing of the earlier map behind either.
  SivrekImage bad(kSize);
  EXPECT_FALSE(Load(bad));
  EXPECT_FALSE(device_->SivrekFlashMap[0].MapData.InUse);
  // A top address of 0 also stands for an index that could not be loaded, just as it does for one
  // with a journal alone.
  EXPECT_EQ(device_->FindSivrekFlashTopAddress(bad.bytes), 0u);
}

TEST_F(FlashMapTest, ImageShorterThanTheIndexIsRejected) {
  SivrekImage image(kSize);
  image.Area(Type::Cam, 0x200, 0x2FF, 1);
  // 161 is one byte short of 2 + 16 * 10. The full index must be present even though a single
  // entry is in use.
  std::vector<uint8_t> cut(image.bytes.begin(), image.bytes.begin() + 161);
  EXPECT_FALSE(device_->LoadSivrekFlashMap(1, cut));
  ExpectFailure(kInvalid);
  EXPECT_FALSE(device_->LoadSivrekFlashMap(1, std::span<const uint8_t>()));
}

TEST_F(FlashMapTest, OnlySivrekUnitsHaveAnIndex) {
  SivrekImage image(kSize);
  image.Area(Type::Cam, 0x200, 0x2FF, 1);
  device_->IsSivrek = false;
  device_->IsPathvane = true;
  device_->Error = 0;
  // The wrong kind of unit gives false without an error code or message, so the caller has nothing
  // to show.
  EXPECT_FALSE(Load(image));
  EXPECT_EQ(device_->Error, 0);
  EXPECT_EQ(device_->ErrorString, "");
  EXPECT_FALSE(device_->SivrekFlashRecord.Cam.InUse);
}

TEST_F(FlashMapTest, VerboseLoadListsFreeSpaceAndEveryArea) {
  SivrekImage image(kSize);
  image.Area(Type::Log, 0xC000, 0xFFFF, 12).Area(Type::Cam, 0x1F, 0x123456 & 0x7FFF, 5);
  ASSERT_TRUE(Load(image, true));
  const std::vector<std::string> expected = {
      "Antal byte ledigt minne i flash: " + std::to_string(0xBFFF - 0x3457),
      "Flashdata (Fartkameror) har följande data:",
      "Startadress: 00001F",
      "Slutadress: 003456",
      "Antal poster: 5",
      "Indexnummer: 1",
      "Flashdata (Körjournal) har följande data:",
      "Startadress: 00C000",
      "Slutadress: 00FFFF",
      "Antal poster: 12",
      "Indexnummer: 0",
      "Flashdata (ISA Punkter), saknas",
      "Flashdata (Hastighetsdata (gammal)), saknas",
      "Flashdata (Stulna), saknas",
      "Flashdata (Hastighetsdata), saknas",
      "Flashdata (Tidsdata), saknas",
      "Flashdata (Datumdata), saknas",
      "Flashdata (Betalstationer), saknas",
      "Flashdata (ISA Index), saknas",
      "Flashdata (Firmware), saknas",
      "Flashdata (Ljudfiler), saknas",
      "Flashdata (Inhibit), saknas",
      "Flashdata (Allow), saknas",
  };
  EXPECT_EQ(memo_.lines, expected);
}

TEST_F(FlashMapTest, ShowMapDataStructWritesAtLeastSixUpperCaseHexDigits) {
  device_->ShowMapDataStruct("X", MapDataStruct{true, 0xABCDEF, 0x1ABCDEF0, 4294967295u, 15});
  const std::vector<std::string> expected = {
      "Flashdata (X) har följande data:", "Startadress: ABCDEF", "Slutadress: 1ABCDEF0",
      "Antal poster: 4294967295", "Indexnummer: 15"};
  EXPECT_EQ(memo_.lines, expected);
}

}  // namespace
