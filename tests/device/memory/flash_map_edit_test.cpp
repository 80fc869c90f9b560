// Writing the index back, removing an area, growing the camera area and the
// top address of images.
#include <algorithm>
#include <string>
#include <vector>

#include "flash_map_fixture.h"

namespace {

using Type = FlashAreaType;
// Tests the edits of a flash image held in memory: writing the index back, taking an area out,
// adding camera slots and finding the top address. A test lays out areas with SivrekImage, keeps a
// copy of the bytes, calls the device and compares slices with that copy. IndexOf reloads the
// result in a separate object, so the index it returns comes from the bytes and not from state
// left in device_. Two rules recur: areas above the edited one move while the journal stays, and a
// refused edit leaves the image as it was.
constexpr uint32_t kSize = FlashMapTest::kFlashSize;

// The range is half open: the byte at `to` is not included, so an area ending at 0x2FF is sliced
// with 0x300.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to) {
  return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                              bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

struct Expected {
  uint8_t type;
  uint32_t start;
  uint32_t stop;
  uint32_t records;
};

// gtest finds this by the argument's type when a comparison fails. The type byte is widened to int
// because a uint8_t would be streamed as a character.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << int(e.type) << ":" << e.start << "-" << e.stop << "/" << e.records;
}
bool operator==(const Expected& a, const Expected& b) {
  return a.type == b.type && a.start == b.start && a.stop == b.stop && a.records == b.records;
}

// The in-use map entries after a fresh load of `bytes` by another object.
std::vector<Expected> IndexOf(const std::vector<uint8_t>& bytes) {
  TPathvaneSivrek reader;
  reader.IsSivrek = true;
  // The load checks addresses against flashsize, so the reader needs the same size as the device
  // under test.
  reader.flashsize = FlashMapTest::kFlashSize;
  EXPECT_TRUE(reader.LoadSivrekFlashMap(1, bytes)) << reader.ErrorString;
  std::vector<Expected> out;
  for (const FlashMapEntry& e : reader.SivrekFlashMap) {
    if (e.MapData.InUse)
      out.push_back({e.AreaType, e.MapData.Start, e.MapData.Stop, e.MapData.Records});
  }
  return out;
}

// Cam, Speed, ISA and DC areas with distinct contents, and a journal at the top.
SivrekImage FourAreasAndJournal() {
  SivrekImage image(kSize);
  image.Area(Type::Cam, 0x200, 0x2FF, 10)
      .Area(Type::Speed, 0x300, 0x3FF, 4)
      .Area(Type::ISA, 0x400, 0x5FF, 2)
      .Area(Type::Log, 0xC000, 0xFFFF, 9)
      .Area(Type::DC, 0x600, 0x63F, 1);
  // The pattern starts at 0x100, above the 162 index bytes (2 header bytes and 16 entries of 10),
  // so it does not overwrite the index just built.
  image.Pattern(0x100, 0x10000 - 0x100, 7);
  return image;
}

TEST_F(FlashMapTest, SaveWritesInUseEntriesAndLeavesTheRestOfTheBuffer) {
  SivrekImage image = FourAreasAndJournal();
  ASSERT_TRUE(Load(image));
  // Clearing InUse is enough to leave an entry out of the saved index; the areas themselves are
  // not moved by this.
  device_->SivrekFlashMap[1].MapData.InUse = false;  // drop Speed
  std::vector<uint8_t> target(200, 0xEE);
  ASSERT_TRUE(device_->SaveSivrekFlashMap(target));
  EXPECT_EQ(target[0], 1);
  EXPECT_EQ(target[1], 4);
  // Four entries take 2 + 4 * 10 = 42 bytes. The bytes after them keep their old value, even those
  // in the unused entry slots.
  EXPECT_EQ(std::count(target.begin() + 42, target.end(), 0xEE), 200 - 42);
  const std::vector<Expected> expected = {
      {0, 0x200, 0x2FF, 10}, {2, 0x400, 0x5FF, 2}, {1, 0xC000, 0xFFFF, 9}, {7, 0x600, 0x63F, 1}};
  EXPECT_EQ(IndexOf(target), expected);
  // The reload renumbers the entries.
  EXPECT_EQ(device_->SivrekFlashRecord.ISA.Index, 1);
  // DC was entry 4 and moves up one place because Speed, ahead of it, was dropped.
  EXPECT_EQ(device_->SivrekFlashRecord.DC.Index, 3);
  EXPECT_FALSE(device_->SivrekFlashRecord.Speed.InUse);
}

TEST_F(FlashMapTest, SaveRefusesValuesBeyondTwentyFourBits) {
  SivrekImage image = FourAreasAndJournal();
  ASSERT_TRUE(Load(image));
  // 0x1000000 needs 25 bits, one more than an address field can hold. The check must come before
  // the first write, since the target is expected to keep all its 0xEE bytes.
  device_->SivrekFlashMap[2].MapData.Stop = 0x1000000;
  std::vector<uint8_t> target(200, 0xEE);
  EXPECT_FALSE(device_->SaveSivrekFlashMap(target));
  ExpectFailure("Datan ligger utanför flashminnets storlek");
  EXPECT_EQ(std::count(target.begin(), target.end(), 0xEE), 200);
  // 100 bytes would hold the four entries in use, but not the full 162-byte index.
  std::vector<uint8_t> small(100, 0);
  EXPECT_FALSE(device_->SaveSivrekFlashMap(small));
}

TEST_F(FlashMapTest, RemoveMovesTheAreasAboveDownAndLeavesTheJournal) {
  SivrekImage image = FourAreasAndJournal();
  const std::vector<uint8_t> before = image.bytes;
  // There is no Load beforehand: the call takes the areas from the image it is given. Speed spans
  // 0x100 bytes, so ISA goes from 0x400 to 0x300 and DC from 0x600 to 0x500.
  ASSERT_TRUE(device_->RemoveSivrekFlashRecord(image.bytes, 5, kSize)) << device_->ErrorString;
  const std::vector<Expected> expected = {
      {0, 0x200, 0x2FF, 10}, {2, 0x300, 0x4FF, 2}, {1, 0xC000, 0xFFFF, 9}, {7, 0x500, 0x53F, 1}};
  EXPECT_EQ(IndexOf(image.bytes), expected);
  EXPECT_EQ(device_->SivrekFlashRecords, 4);
  EXPECT_EQ(Slice(image.bytes, 0x200, 0x300), Slice(before, 0x200, 0x300));    // below: stays
  EXPECT_EQ(Slice(image.bytes, 0x300, 0x500), Slice(before, 0x400, 0x600));    // ISA moved
  EXPECT_EQ(Slice(image.bytes, 0x500, 0x540), Slice(before, 0x600, 0x640));    // DC moved
  // The top drops from 0x640 to 0x540, but the bytes between are not erased; they still hold what
  // was there before the move.
  EXPECT_EQ(Slice(image.bytes, 0x540, 0xC000), Slice(before, 0x540, 0xC000));  // old top kept
  EXPECT_EQ(Slice(image.bytes, 0xC000, kSize), Slice(before, 0xC000, kSize));  // journal stays
}

TEST_F(FlashMapTest, RemovingTheLowestAreaMovesAllButTheJournal) {
  SivrekImage image = FourAreasAndJournal();
  const std::vector<uint8_t> before = image.bytes;
  ASSERT_TRUE(device_->RemoveSivrekFlashRecord(image.bytes, 0, kSize));
  const std::vector<Expected> expected = {
      {5, 0x200, 0x2FF, 4}, {2, 0x300, 0x4FF, 2}, {1, 0xC000, 0xFFFF, 9}, {7, 0x500, 0x53F, 1}};
  EXPECT_EQ(IndexOf(image.bytes), expected);
  EXPECT_EQ(Slice(image.bytes, 0x200, 0x540), Slice(before, 0x300, 0x640));
}

TEST_F(FlashMapTest, RemovingAnAbsentTypeChangesNothing) {
  SivrekImage image = FourAreasAndJournal();
  const std::vector<uint8_t> before = image.bytes;
  ASSERT_TRUE(Load(image));
  const auto map_before = device_->SivrekFlashMap;
  device_->Error = 0;
  // No entry has type 9. The result is false, yet Error stays 0, so a caller can tell an absent
  // area from a failed edit.
  EXPECT_FALSE(device_->RemoveSivrekFlashRecord(image.bytes, 9, kSize));
  EXPECT_EQ(device_->Error, 0);
  EXPECT_EQ(image.bytes, before);
  EXPECT_EQ(device_->SivrekFlashMap[3].MapData.Start, map_before[3].MapData.Start);
  EXPECT_EQ(device_->SivrekFlashRecords, 5);
}

TEST_F(FlashMapTest, RemovingTheOnlyAreaLeavesAnInvalidIndexAndTheImageAlone) {
  SivrekImage image(kSize);
  image.Area(Type::Cam, 0x200, 0x2FF, 1);
  const std::vector<uint8_t> before = image.bytes;
  // Without its only area the index would have no entries, which a load refuses, so the removal is
  // refused before the image changes.
  EXPECT_FALSE(device_->RemoveSivrekFlashRecord(image.bytes, 0, kSize));
  ExpectFailure("Ogiltigt innehåll i flashminnet");
  EXPECT_EQ(image.bytes, before);
}

TEST_F(FlashMapTest, RemoveRefusesToReadAreasBeyondTheImage) {
  SivrekImage image = FourAreasAndJournal();
  const std::vector<uint8_t> before = image.bytes;
  // The image proper ends inside ISA, which would have to move.
  EXPECT_FALSE(device_->RemoveSivrekFlashRecord(image.bytes, 5, 0x500));
  ExpectFailure("Datan ligger utanför flashminnets storlek");
  EXPECT_EQ(image.bytes, before);
  // A buffer shorter than the areas it names.
  std::vector<uint8_t> cut(before.begin(), before.begin() + 0x580);
  const std::vector<uint8_t> cut_before = cut;
  // The buffer stops at 0x580, inside ISA, although the size passed claims the full flash. The
  // real length has to be checked as well as the argument.
  EXPECT_FALSE(device_->RemoveSivrekFlashRecord(cut, 5, kSize));
  EXPECT_EQ(cut, cut_before);
}

TEST_F(FlashMapTest, TopAddressIsAboveAllButTheJournal) {
  SivrekImage image = FourAreasAndJournal();
  // DC has the highest end below the journal, 0x63F, and the top is the address after it. The
  // order of entries does not matter: DC is listed after the journal.
  EXPECT_EQ(device_->FindSivrekFlashTopAddress(image.bytes), 0x640u);
}

struct ReserveCase {
  const char* name;
  int32_t num;
};

class ReserveTest : public FlashMapTest, public ::testing::WithParamInterface<ReserveCase> {};

// Growing moves higher areas upwards, so the copying must not overwrite bytes still to be read.
// With 50 slots the shift is 500 bytes: ISA lands on 0x4F4 to 0x5F3, across the old place of Speed
// at 0x500. With one slot the shift is 10 bytes, and each moved area overlaps its own old place.
TEST_P(ReserveTest, GrowsCamerasMovesAreasAboveAndErasesTheNewSlots) {
  SivrekImage image(kSize);
  image.Area(Type::Cam, 0x200, 0x2FF, 10)
      .Area(Type::ISA, 0x300, 0x3FF, 2)
      .Area(Type::Log, 0xC000, 0xFFFF, 9)
      .Area(Type::Speed, 0x500, 0x5FF, 4);
  image.Pattern(0x100, 0x10000 - 0x100, 3);
  const std::vector<uint8_t> before = image.bytes;
  const int32_t num = GetParam().num;
  const auto grow = static_cast<uint32_t>(num) * 10;
  ASSERT_TRUE(device_->ReserveSivrekSpeedcamMemory(image.bytes, num, 0x600))
      << device_->ErrorString;
  // Zero slots is a success that leaves the image unchanged, not a refusal.
  if (num == 0) {
    EXPECT_EQ(image.bytes, before);
    return;
  }
  // Only Stop grows for the cameras. The record count stays 10, because the new slots are room and
  // not yet cameras.
  const std::vector<Expected> expected = {{0, 0x200, 0x2FF + grow, 10},
                                          {2, 0x300 + grow, 0x3FF + grow, 2},
                                          {1, 0xC000, 0xFFFF, 9},
                                          {5, 0x500 + grow, 0x5FF + grow, 4}};
  EXPECT_EQ(IndexOf(image.bytes), expected);
  EXPECT_EQ(Slice(image.bytes, 0x162, 0x300), Slice(before, 0x162, 0x300));
  // The new slots begin where the camera area used to end and are filled with 0xFF, replacing the
  // ISA bytes that lay there.
  EXPECT_EQ(Slice(image.bytes, 0x300, 0x300 + grow), std::vector<uint8_t>(grow, 0xFF));
  EXPECT_EQ(Slice(image.bytes, 0x300 + grow, 0x400 + grow), Slice(before, 0x300, 0x400));
  // The gap between ISA and Speed belongs to no area, so it is not copied along; its new place
  // keeps the bytes it already had.
  EXPECT_EQ(Slice(image.bytes, 0x400 + grow, 0x500 + grow),
            Slice(before, 0x400 + grow, 0x500 + grow));
  // Speed lands beyond the image proper (0x600 bytes) but inside the buffer.
  EXPECT_EQ(Slice(image.bytes, 0x500 + grow, 0x600 + grow), Slice(before, 0x500, 0x600));
  EXPECT_EQ(Slice(image.bytes, 0xC000, kSize), Slice(before, 0xC000, kSize));
}

INSTANTIATE_TEST_SUITE_P(Counts, ReserveTest,
                         ::testing::Values(ReserveCase{"None", 0}, ReserveCase{"One", 1},
                                           ReserveCase{"Fifty", 50}, ReserveCase{"Many", 3000}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(FlashMapTest, ReserveRefusals) {
  SivrekImage image(kSize);
  image.Area(Type::Cam, 0x200, 0x2FF, 10).Area(Type::ISA, 0x300, 0x3FF, 2);
  image.Pattern(0x100, 0x10000 - 0x100, 5);
  const std::vector<uint8_t> before = image.bytes;
  device_->Error = 0;
  // A negative count is turned down without setting Error, unlike the refusals below.
  EXPECT_FALSE(device_->ReserveSivrekSpeedcamMemory(image.bytes, -1, kSize));
  EXPECT_EQ(device_->Error, 0);

  // Past flashsize inside a larger buffer: the new index is refused, the image untouched.
  std::vector<uint8_t> big = image.bytes;
  big.resize(2 * kSize, 0);
  const std::vector<uint8_t> big_before = big;
  // 6500 slots are 65000 bytes, which would put the end of ISA at 0x3FF + 65000 = 66023. That fits
  // the doubled buffer but not the flash of 65536 bytes.
  EXPECT_FALSE(device_->ReserveSivrekSpeedcamMemory(big, 6500, kSize));
  ExpectFailure("Datan ligger utanför flashminnets storlek");
  EXPECT_EQ(big, big_before);

  // Past the end of the buffer, with counts whose byte length overflows 32 bits.
  for (int32_t num : {6500, 0x7FFFFFFF}) {
    device_->Error = 0;
    EXPECT_FALSE(device_->ReserveSivrekSpeedcamMemory(image.bytes, num, kSize));
    ExpectFailure("Datan ligger utanför flashminnets storlek");
    EXPECT_EQ(image.bytes, before);
  }

  // A moved area read from beyond the image proper.
  EXPECT_FALSE(device_->ReserveSivrekSpeedcamMemory(image.bytes, 1, 0x380));
  EXPECT_EQ(image.bytes, before);
}

TEST_F(FlashMapTest, ReserveNeedsACameraAreaAndStopsBeforeTheJournal) {
  SivrekImage no_cams(kSize);
  no_cams.Area(Type::ISA, 0x300, 0x3FF, 2);
  device_->Error = 0;
  EXPECT_FALSE(device_->ReserveSivrekSpeedcamMemory(no_cams.bytes, 1, kSize));
  EXPECT_EQ(device_->Error, 0);

  SivrekImage image(kSize);
  image.Area(Type::Cam, 0x200, 0x2FF, 10).Area(Type::Log, 0x400, 0xFFFF, 0);
  const std::vector<uint8_t> before = image.bytes;
  // 26 slots move the camera end from 0x2FF to 0x403, into the journal at 0x400. With 25 it is
  // 0x3F9, which still leaves free bytes before the journal.
  EXPECT_FALSE(device_->ReserveSivrekSpeedcamMemory(image.bytes, 26, kSize));
  ExpectFailure("Korrupt flashindex, dataområde överlappar varandra");
  EXPECT_EQ(image.bytes, before);
  EXPECT_TRUE(device_->ReserveSivrekSpeedcamMemory(image.bytes, 25, kSize));
  EXPECT_EQ(device_->SivrekFlashRecord.Cam.Stop, 0x3F9u);
}

}  // namespace
