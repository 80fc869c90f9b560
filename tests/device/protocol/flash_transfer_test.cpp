// Flash reads and writes against emulated Sivrek units: chunking, check values, error flags,
// verification, progress, cancellation and bad answers.
#include <algorithm>
#include <chrono>
#include <ostream>

#include "protocol_fixture.h"

namespace protocol_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reduces the heard commands to their lengths, in order, so that one comparison checks the number
// of chunks, their sizes and their sequence.
std::vector<uint32_t> Lengths(const std::vector<ue::HeardCommand>& commands) {
  std::vector<uint32_t> lengths;
  for (const ue::HeardCommand& c : commands) lengths.push_back(c.length);
  return lengths;
}

class SivrekFlashTest : public ProtocolTest {
 protected:
  // Derived fixtures override this to start another kind of unit. A test then changes pagesize or
  // IsPic32 itself if its kind needs other values than Start sets.
  void SetUp() override { Start(ue::UnitKind::kSivrek32Mbit); }

  // A unit of `kind` whose first megabyte holds a pattern; the rest is erased.
  void Start(ue::UnitKind kind) {
    ue::UnitDescription description = ue::DescribeUnit(kind);
    // The same bytes stay in flash_ as the reference for later comparisons. Ranges taken from it
    // must end within this first megabyte, since FlashRange does not check them.
    flash_ = Pattern(1 << 20, 7);
    std::copy(flash_.begin(), flash_.end(), description.flash.begin());
    OpenUnit(std::move(description));
    device_->IsSivrek = true;
    device_->pagesize = 4224;
  }

  // The unit's flash contents before the test.
  std::vector<uint8_t> FlashRange(uint32_t address, uint32_t count) const {
    return {flash_.begin() + address, flash_.begin() + address + count};
  }

  std::vector<uint8_t> flash_;
};

struct ReadChunkCase {
  const char* name;
  ue::UnitKind kind;
  bool pic32;
  uint16_t pagesize;
  // Lengths of the expected read commands, in order. They add up to the 5000 bytes that the test
  // reads.
  std::vector<uint32_t> chunks;
};

void PrintTo(const ReadChunkCase& c, std::ostream* os) {
  *os << c.name;
}

class SivrekReadChunkTest : public SivrekFlashTest,
                            public ::testing::WithParamInterface<ReadChunkCase> {
 protected:
  void SetUp() override { Start(GetParam().kind); }
};

TEST_P(SivrekReadChunkTest, ReadsInTheFamilysChunks) {
  const ReadChunkCase& c = GetParam();
  device_->IsPic32 = c.pic32;
  device_->pagesize = c.pagesize;
  device_->IsFlashChecksum = true;
  // Starts at 5 to show that a read adds to the count instead of restarting it: three chunks make
  // it 8, two make it 7.
  device_->FlashReadChunks = 5;
  platform::RecordingProgressBar bar;
  device_->Bar = &bar;
  std::vector<uint8_t> data(5000);
  ASSERT_TRUE(device_->ReadFlash(1000, 5000, data.data()));
  EXPECT_EQ(data, FlashRange(1000, 5000));
  EXPECT_EQ(Lengths(Heard('e')), c.chunks);
  // Each chunk is followed up with its own check value, asked for over the same length as the
  // read.
  EXPECT_EQ(Lengths(Heard('s')), c.chunks);
  EXPECT_EQ(device_->FlashReadChunks, 5 + static_cast<int32_t>(c.chunks.size()));
  EXPECT_EQ(emulated_->Heard().front().address, 1000U);
  ASSERT_FALSE(bar.values.empty());
  EXPECT_EQ(bar.values.front(), 0);
  // Progress counts bytes from 0, not flash addresses, so it ends at 5000 although the read ends
  // at address 6000.
  EXPECT_EQ(bar.values.back(), 5000);
  EXPECT_EQ(bar.Maximum(), 5000);
  // The bar is local to this test while the device lives on in the fixture, so the device has to
  // let go of it here.
  device_->Bar = nullptr;
}

// Reads are split by size alone, not at page boundaries: from address 1000 the first two kinds
// read 2112, 2112 and the remaining 776 bytes, although their page sizes differ. The 128 Mbit
// platform reads 4096 and then 904.
INSTANTIATE_TEST_SUITE_P(
    Chunks, SivrekReadChunkTest,
    ::testing::Values(
        ReadChunkCase{"Flash32Mbit", ue::UnitKind::kSivrek32Mbit, false, 4224, {2112, 2112, 776}},
        ReadChunkCase{"Flash64Mbit", ue::UnitKind::kSivrek64Mbit, false, 8448, {2112, 2112, 776}},
        ReadChunkCase{"Platform128Mbit", ue::UnitKind::kSivrekPic32, true, 4096, {4096, 904}}),
    [](const ::testing::TestParamInfo<ReadChunkCase>& param_info) {
      return param_info.param.name;
    });

struct CheckRetryCase {
  const char* name;
  // How many check values in a row come back wrong, counted from the first.
  int wrong;
  bool result;
  size_t reads;
};

void PrintTo(const CheckRetryCase& c, std::ostream* os) {
  *os << c.name;
}

class SivrekReadCheckTest : public SivrekFlashTest,
                            public ::testing::WithParamInterface<CheckRetryCase> {};

TEST_P(SivrekReadCheckTest, RetriesAChunkWithAWrongCheckValue) {
  const CheckRetryCase& c = GetParam();
  device_->IsFlashChecksum = true;
  if (c.wrong > 0) emulated_->Inject(ue::Fault::WrongCheck().Times(c.wrong));
  std::vector<uint8_t> data(100);
  EXPECT_EQ(device_->ReadFlash(0, 100, data.data()), c.result);
  EXPECT_EQ(Heard('e').size(), c.reads);
  if (c.result) {
    EXPECT_EQ(data, FlashRange(0, 100));
  } else {
    EXPECT_EQ(device_->ErrorString, "Checksummafel vid läsning");
  }
}

// A chunk gets one read and at most ten repeats. Ten wrong values still leave the eleventh read to
// succeed; the eleventh wrong value ends the call without a twelfth read.
INSTANTIATE_TEST_SUITE_P(CheckValues, SivrekReadCheckTest,
                         ::testing::Values(CheckRetryCase{"PassOnFirst", 0, true, 1},
                                           CheckRetryCase{"PassOnThird", 2, true, 3},
                                           CheckRetryCase{"PassOnEleventh", 10, true, 11},
                                           CheckRetryCase{"FailAfterEleven", 11, false, 11}),
                         [](const ::testing::TestParamInfo<CheckRetryCase>& param_info) {
                           return param_info.param.name;
                         });

TEST_F(SivrekFlashTest, ReadWithoutCheckValuesSendsNoCommandS) {
  std::vector<uint8_t> data(3000);
  ASSERT_TRUE(device_->ReadFlash(0, 3000, data.data()));
  EXPECT_EQ(data, FlashRange(0, 3000));
  EXPECT_EQ(Heard('s').size(), 0U);
}

TEST_F(SivrekFlashTest, GpsOverrunDuringAReadIsCountedAndIgnored) {
  // Flag 0x08 concerns the GPS port and not the flash, so the chunk counts as read. The error is
  // noted in GPSUARTErrors, and Error stays 0.
  emulated_->Inject(ue::Fault::Flags(0x08).On('e'));
  std::vector<uint8_t> data(3000);
  ASSERT_TRUE(device_->ReadFlash(0, 3000, data.data()));
  EXPECT_EQ(data, FlashRange(0, 3000));
  EXPECT_EQ(device_->GPSUARTErrors, 1);
  EXPECT_EQ(device_->Error, 0);
}

TEST_F(SivrekFlashTest, FlashFlagDuringAReadFails) {
  emulated_->Inject(ue::Fault::Flags(0x20).On('e'));
  std::vector<uint8_t> data(3000);
  EXPECT_FALSE(device_->ReadFlash(0, 3000, data.data()));
  EXPECT_EQ(device_->Error, -8);
  EXPECT_EQ(device_->ErrorString, "Ingen kontakt med flashminne ");
}

TEST_F(SivrekFlashTest, UnitOfNeitherFamilyReadsNothing) {
  device_->IsSivrek = false;
  std::vector<uint8_t> data(10, 0x77);
  // With neither family set the call returns true without sending a command, so true alone does
  // not tell a caller that the buffer was filled; it still holds its 0x77.
  EXPECT_TRUE(device_->ReadFlash(0, 10, data.data()));
  EXPECT_EQ(data, std::vector<uint8_t>(10, 0x77));
  EXPECT_TRUE(emulated_->Heard().empty());
}

struct WriteChunkCase {
  const char* name;
  // At least 1, because the test also looks at the byte before the written range.
  int32_t address;
  int32_t count;
  uint16_t pagesize;
  std::vector<uint32_t> chunks;
};

void PrintTo(const WriteChunkCase& c, std::ostream* os) {
  *os << c.name;
}

class SivrekWriteChunkTest : public SivrekFlashTest,
                             public ::testing::WithParamInterface<WriteChunkCase> {};

TEST_P(SivrekWriteChunkTest, WritesPageAlignedChunks) {
  const WriteChunkCase& c = GetParam();
  device_->pagesize = c.pagesize;
  device_->IsFlashChecksum = true;
  const std::vector<uint8_t> data = Pattern(static_cast<size_t>(c.count), 99);
  ASSERT_TRUE(device_->ProgramFlash(c.address, c.count, data.data(), false));
  EXPECT_EQ(Lengths(Heard('d')), c.chunks);
  EXPECT_EQ(Lengths(Heard('s')), c.chunks);
  // The written bytes and their untouched neighbours on either side.
  const auto flash = emulated_->Model().FlashRange(static_cast<uint32_t>(c.address - 1),
                                                   static_cast<uint32_t>(c.count + 2));
  ASSERT_EQ(flash.size(), static_cast<size_t>(c.count + 2));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + 1));
  EXPECT_EQ(flash.front(), flash_[static_cast<size_t>(c.address - 1)]);
  // flash_ still holds the contents from before the write, so both neighbours are compared with
  // the old bytes.
  EXPECT_EQ(flash.back(), flash_[static_cast<size_t>(c.address + c.count)]);
}

// The first chunk runs up to the next page boundary, full pages follow and the rest comes last.
// From 1000 with pages of 4224: 4224 - 1000 = 3224, then 4224, then 10000 - 7448 = 2552. The 100
// bytes at 4200 go out in one piece although they cross 4224. The last case has a single byte on
// either side of a full page.
INSTANTIATE_TEST_SUITE_P(
    Chunks, SivrekWriteChunkTest,
    ::testing::Values(WriteChunkCase{"At1000", 1000, 10000, 4224, {3224, 4224, 2552}},
                      WriteChunkCase{"AtPageStart", 4224, 10000, 4224, {4224, 4224, 1552}},
                      WriteChunkCase{"SmallAcrossBoundary", 4200, 100, 4224, {100}},
                      WriteChunkCase{"Pages8448", 8000, 9000, 8448, {448, 8448, 104}},
                      WriteChunkCase{"Pic32Pages", 4095, 4098, 4096, {1, 4096, 1}}),
    [](const ::testing::TestParamInfo<WriteChunkCase>& param_info) {
      return param_info.param.name;
    });

struct FlagCase {
  const char* name;
  std::vector<uint8_t> naks;  // flags of the NAKs answering the writes, in order
  // Whether check values are in use. It decides what a write error leads to: with them the check
  // value settles whether the chunk is good, without them the chunk is written again.
  bool checksum;
  int wrong_checks;
  bool result;
  // Expected number of write commands, repeats included.
  size_t writes;
  std::string text;
  // Expected count of answers with a GPS flag. Two GPS bits in one answer count once, as 0x0C
  // shows.
  int32_t gps_errors;
};

void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << c.name;
}

class SivrekWriteFlagTest : public SivrekFlashTest,
                            public ::testing::WithParamInterface<FlagCase> {};

TEST_P(SivrekWriteFlagTest, HandlesTheUnitsFlags) {
  const FlagCase& c = GetParam();
  device_->IsFlashChecksum = c.checksum;
  // The n-th NAK answers the n-th write.
  for (size_t i = 0; i < c.naks.size(); ++i) {
    emulated_->Inject(ue::Fault::Flags(c.naks[i]).On('d').After(static_cast<int>(i)));
  }
  if (c.wrong_checks > 0) emulated_->Inject(ue::Fault::WrongCheck().Times(c.wrong_checks));
  const std::vector<uint8_t> data = Pattern(200, 3);
  EXPECT_EQ(device_->ProgramFlash(1000, 200, data.data(), false), c.result);
  EXPECT_EQ(Heard('d').size(), c.writes);
  EXPECT_EQ(device_->GPSUARTErrors, c.gps_errors);
  if (!c.result) {
    EXPECT_EQ(device_->ErrorString, c.text);
  } else {
    EXPECT_EQ(device_->Error, 0);
  }
}

// Eleven is the first write and ten repeats, just enough to use up the retries.
const std::vector<uint8_t> kElevenTimeouts(11, 0x01);
const std::vector<uint8_t> kElevenWriteErrors(11, 0x02);

// All cases write at 1000, which is 0003E8h in the texts. 0x09 is a timeout and a GPS flag
// together, so it is both repeated and counted. In WriteErrorAndWrongCheckValues each write uses
// two retries, one for its flag and one for its check value: after five writes the count is 10,
// and the flag on the sixth makes it 11. That is why the text speaks of verification and not of
// the checksum.
INSTANTIATE_TEST_SUITE_P(
    Flags, SivrekWriteFlagTest,
    ::testing::Values(
        FlagCase{"GpsOnlyCountsAsWritten", {0x0C}, true, 0, true, 1, "", 1},
        FlagCase{"TimeoutTwiceThenWritten", {0x01, 0x09}, true, 0, true, 3, "", 1},
        FlagCase{"TimeoutElevenTimes", kElevenTimeouts, true, 0, false, 11,
                 "Programmeringsfel: Inget svar från flashminnet på adress 0003E8h.", 0},
        FlagCase{"WriteErrorCaughtByCheckValue", {0x02}, true, 1, true, 2, "", 0},
        FlagCase{"WriteErrorWithGoodCheckValue", {0x02}, true, 0, true, 1, "", 0},
        // Write errors and wrong check values share one retry count.
        FlagCase{"WriteErrorAndWrongCheckValues", kElevenWriteErrors, true, 11, false, 6,
                 "Programmeringsfel: Verifieringsfel på adress 0003E8h.", 0},
        FlagCase{"WriteErrorWithoutCheckValuesIsWrittenAgain", {0x02}, false, 0, true, 2, "", 0},
        FlagCase{"WriteErrorWithoutCheckValuesElevenTimes", kElevenWriteErrors, false, 0, false, 11,
                 "Programmeringsfel: Verifieringsfel på adress 0003E8h.", 0},
        FlagCase{"CheckValueWrongElevenTimes",
                 {},
                 true,
                 11,
                 false,
                 11,
                 "Checksummafel på adress 0003E8h.",
                 0},
        FlagCase{"CheckValueWrongTenTimes", {}, true, 10, true, 11, "", 0},
        FlagCase{"OtherFlagFails", {0x10}, true, 0, false, 1, "Ingen kontakt med eeprom ", 0}),
    [](const ::testing::TestParamInfo<FlagCase>& param_info) { return param_info.param.name; });

TEST_F(SivrekFlashTest, VerifyReportsTheFirstDifferentAddress) {
  device_->pagesize = 264;
  // The read-back of the first page differs at index 5.
  emulated_->Inject(ue::Fault::Flip(5, 0x40).On('e').AtAddress(0x100));
  // The write starts at 100h, so index 5 is address 105h. With pages of 264 bytes the first chunk
  // is 264 - 256 = 8 bytes, which still includes that index.
  const std::vector<uint8_t> data = Pattern(300, 5);
  EXPECT_FALSE(device_->ProgramFlash(0x100, 300, data.data(), true));
  EXPECT_EQ(device_->ErrorString, "Verifieringsfel på adress 000105h.");
}

TEST_F(SivrekFlashTest, VerifyFailsWhenTheReadBackFails) {
  device_->pagesize = 264;
  UseShortTimeouts();
  // The silence lasts for the whole test, so repeating the read-back could not help. The writes
  // are answered, which leaves the verification as the step that fails.
  emulated_->Inject(ue::Fault::Silent().On('e').Times(kEveryTime));
  const std::vector<uint8_t> data = Pattern(300, 5);
  EXPECT_FALSE(device_->ProgramFlash(0x100, 300, data.data(), true));
  EXPECT_EQ(device_->ErrorString, "Kan inte läsa för verifiering");
}

TEST_F(SivrekFlashTest, UnknownPageSizeIsRefused) {
  // Without a page size there is no boundary to split the write at, so it is refused before a
  // command goes out.
  device_->pagesize = 0;
  const std::vector<uint8_t> data(10);
  EXPECT_FALSE(device_->ProgramFlash(0, 10, data.data(), false));
  EXPECT_EQ(device_->Error, TPathvaneSivrek::kErrorPageSizeUnknown);
  EXPECT_EQ(device_->ErrorString, "Flashminnets sidstorlek är okänd, kan inte programmera");
  EXPECT_TRUE(emulated_->Heard().empty());
}

TEST_F(SivrekFlashTest, ProgressGoesFromZeroToTheTotal) {
  platform::RecordingProgressBar bar;
  device_->Bar = &bar;
  const std::vector<uint8_t> data = Pattern(10000, 5);
  ASSERT_TRUE(device_->ProgramFlash(0, 10000, data.data(), false));
  device_->Bar = nullptr;
  ASSERT_GE(bar.values.size(), 2U);
  EXPECT_EQ(bar.values.front(), 0);
  EXPECT_EQ(bar.values.back(), 10000);
  // Equal neighbours are allowed: progress may stand still but must not go back.
  EXPECT_TRUE(std::is_sorted(bar.values.begin(), bar.values.end()));
}

// Bad answers to the second read command: every one ends the read with false and the
// primitive's code, within the read allowance.
struct BadAnswerCase {
  const char* name;
  ue::Fault fault;
  int32_t error;
};

void PrintTo(const BadAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class SivrekBadAnswerTest : public SivrekFlashTest,
                            public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(SivrekBadAnswerTest, ReadFailsInTime) {
  const BadAnswerCase& c = GetParam();
  UseShortTimeouts();
  // The parameter is const and shared, so a copy is taken, which the calls below can then move
  // from.
  ue::Fault fault = c.fault;
  // After(1) lets the first read through, so the fault hits the second chunk.
  emulated_->Inject(std::move(fault).On('e').After(1));
  std::vector<uint8_t> data(5000);
  const auto start = Clock::now();
  EXPECT_FALSE(device_->ReadFlash(0, 5000, data.data()));
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(device_->Error, c.error);
  // Exactly two commands: a bad answer is not repeated, unlike a wrong check value.
  EXPECT_EQ(emulated_->Heard().size(), 2U);
  // The first chunk was delivered before the failure.
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 2112, flash_.begin()));
}

// An answer that does not come in time gives -4, whether it is missing or 700 ms late. One that
// breaks off gives -5, also when the unit vanishes. An unknown status gives -7.
INSTANTIATE_TEST_SUITE_P(
    Answers, SivrekBadAnswerTest,
    ::testing::Values(BadAnswerCase{"Never", ue::Fault::Silent(), -4},
                      BadAnswerCase{"Short", ue::Fault::Short(100), -5},
                      BadAnswerCase{"GarbledStatus", ue::Fault::Status(0x99), -7},
                      BadAnswerCase{"Late", ue::Fault::Late(700ms), -4},
                      BadAnswerCase{"UnitVanishes", ue::Fault::Unplug(1000), -5}),
    [](const ::testing::TestParamInfo<BadAnswerCase>& param_info) {
      return param_info.param.name;
    });

TEST_F(SivrekFlashTest, CancelledReadStopsAfterTheCurrentChunk) {
  // The index counts commands from 0, so the cancel comes with the second read. That chunk is
  // still finished and counted; the whole read would have taken ten.
  CancelWhen([](size_t index, const ue::HeardCommand&) { return index == 1; });
  std::vector<uint8_t> data(20000);
  EXPECT_FALSE(device_->ReadFlash(0, 20000, data.data()));
  EXPECT_EQ(Heard('e').size(), 2U);
  EXPECT_EQ(device_->FlashReadChunks, 2);
}

TEST_F(SivrekFlashTest, CancelledWriteStopsAfterTheCurrentChunk) {
  // The cancel comes with the first of five page writes. The call returns false even though that
  // chunk was written.
  CancelWhen([](size_t index, const ue::HeardCommand&) { return index == 0; });
  const std::vector<uint8_t> data = Pattern(20000, 5);
  EXPECT_FALSE(device_->ProgramFlash(0, 20000, data.data(), true));
  EXPECT_EQ(Heard('d').size(), 1U);
}

TEST_F(SivrekFlashTest, CancelledBeforeStartSendsNothing) {
  device_->Cancelled = true;
  std::vector<uint8_t> data(100);
  EXPECT_FALSE(device_->ReadFlash(0, 100, data.data()));
  // Still refused after the read above: a cancelled call does not clear Cancelled, so the flag has
  // to be reset before the device is used again.
  EXPECT_FALSE(device_->ProgramFlash(0, 100, data.data(), false));
  EXPECT_TRUE(emulated_->Heard().empty());
}

TEST_F(SivrekFlashTest, WriteToAVanishedUnitFails) {
  emulated_->Unplug();
  const std::vector<uint8_t> data = Pattern(100, 5);
  EXPECT_FALSE(device_->ProgramFlash(0, 100, data.data(), false));
  // The same code as for a Pathvane save whose data command gets no answer.
  EXPECT_EQ(device_->Error, -6);
}

}  // namespace
}  // namespace protocol_test
