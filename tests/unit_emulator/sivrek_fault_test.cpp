// Faults shown on request by a Sivrek unit, checked byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "host_end.h"
#include "unit_emulator/emulated_unit.h"

namespace unit_emulator_test {
namespace {

namespace ue = tools::unit_emulator;
using std::chrono::milliseconds;
// Injects faults into an emulated Sivrek unit and checks the exact bytes, or the silence, that the
// host then sees. A fault waits in the model until a command matches its conditions (letter,
// address, number of commands to skip), changes that answer and is used up unless told to repeat.
// Normal answers end in an ACK or NAK byte, and command c reports the error flags and clears them,
// so several tests ask for the flags after a NAK to see the cause and leave the unit in order for
// the next step.
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;

// The member order matters: host_ opens the path of unit_, so the unit must be constructed first,
// and it is destroyed after the host has closed its end.
class SivrekFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host_.Open()); }
  Bytes Ask(const Bytes& command, size_t answer_length) {
    EXPECT_TRUE(host_.Write(command));
    return host_.Read(answer_length);
  }
  ue::EmulatedUnit unit_{ue::UnitKind::kSivrek32Mbit};
  HostEnd host_{unit_.Path()};
};

struct FlagCase {
  const char* name;
  uint8_t flags;
};

class SivrekFlagTest : public SivrekFaultTest, public ::testing::WithParamInterface<FlagCase> {};

// A failed read keeps its normal length, with erased bytes as data and NAK at the end. The second
// flag query returns 0x00 because the first one cleared the flags, and the same kind of read then
// succeeds.
TEST_P(SivrekFlagTest, ReadAnswersDataThenNakAndReportsTheFlagsOnce) {
  unit_.Inject(ue::Fault::Flags(GetParam().flags).On('e'));
  EXPECT_EQ(Ask(Sivrek('e', Cat(Le24(0), Le24(3))), 4), (Bytes{0xFF, 0xFF, 0xFF, kNak}));
  EXPECT_EQ(Ask(Sivrek('c'), 2), (Bytes{GetParam().flags, kAck}));
  EXPECT_EQ(Ask(Sivrek('c'), 2), (Bytes{0x00, kAck}));
  EXPECT_EQ(Ask(Sivrek('e', Cat(Le24(0), Le24(1))), 2), (Bytes{0xFF, kAck}));
}

INSTANTIATE_TEST_SUITE_P(Flags, SivrekFlagTest,
                         ::testing::Values(FlagCase{"GpsFramingAndOverrun", 0x0C},
                                           FlagCase{"TimeOutFramingOverrun", 0x0D},
                                           FlagCase{"Overrun", 0x08}, FlagCase{"NoDatabase", 0x80}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The host gets a NAK in both cases, so the flash contents are what tells them apart: flag 0x01
// leaves the three bytes erased, flag 0x02 stores them.
TEST_F(SivrekFaultTest, FlashTimeOutLeavesThePageUnwrittenAndWriteErrorWritesIt) {
  const Bytes data{1, 2, 3};
  unit_.Inject(ue::Fault::Flags(0x01).On('d'));
  EXPECT_EQ(Ask(Cat(Sivrek('d', Cat(Le24(10), Le24(3))), data), 1), Bytes{kNak});
  EXPECT_EQ(unit_.Model().FlashRange(10, 3), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Ask(Sivrek('c'), 2), (Bytes{0x01, kAck}));

  unit_.Inject(ue::Fault::Flags(0x02).On('d'));
  EXPECT_EQ(Ask(Cat(Sivrek('d', Cat(Le24(10), Le24(3))), data), 1), Bytes{kNak});
  EXPECT_EQ(unit_.Model().FlashRange(10, 3), data);
  EXPECT_EQ(Ask(Sivrek('c'), 2), (Bytes{0x02, kAck}));
}

TEST_F(SivrekFaultTest, WrongCheckValuesForTheGivenNumberOfQueries) {
  unit_.Inject(ue::Fault::WrongCheck().Times(2));
  const Bytes query = Sivrek('s', Cat(Le24(0), Le24(4)));  // four erased bytes: 0xAA
  // Four 0xFF bytes cancel out in the XOR and leave the start value 0xAA; the faulty answer is its
  // inverse, 0x55.
  EXPECT_EQ(Ask(query, 2), (Bytes{0x55, kAck}));
  EXPECT_EQ(Ask(query, 2), (Bytes{0x55, kAck}));
  EXPECT_EQ(Ask(query, 2), (Bytes{0xAA, kAck}));
  EXPECT_EQ(unit_.Model().PendingFaults(), 0u);
}

TEST_F(SivrekFaultTest, StatusAndTrailerBytesCanBeReplaced) {
  unit_.Inject(ue::Fault::Status(0x41).On('a'));
  EXPECT_EQ(Ask(Sivrek('a'), 7).back(), 0x41);
  // The two faults hit different commands: the first makes command a end in NAK, the second
  // replaces the closing byte of the flag query.
  unit_.Inject(ue::Fault::Flags(0x04).On('a'));
  unit_.Inject(ue::Fault::FlagTrailer(0x99));
  EXPECT_EQ(Ask(Sivrek('a'), 7).back(), kNak);
  EXPECT_EQ(Ask(Sivrek('c'), 2), (Bytes{0x04, 0x99}));
}

TEST_F(SivrekFaultTest, NoiseShortSilentAndReplacedAnswers) {
  unit_.Inject(ue::Fault::Noise({0x00, 0xFE, 0x2A}).On('a'));
  // Three noise bytes come before the normal seven: six of identification and the status.
  const Bytes noisy = Ask(Sivrek('a'), 10);
  ASSERT_EQ(noisy.size(), 10u);
  EXPECT_EQ(Bytes(noisy.begin(), noisy.begin() + 3), (Bytes{0x00, 0xFE, 0x2A}));
  EXPECT_EQ(noisy.back(), kAck);

  unit_.Inject(ue::Fault::Short(4).On('e'));
  // The full answer would be ten data bytes and a status; a fixed window is used because the rest
  // never comes.
  EXPECT_TRUE(host_.Write(Sivrek('e', Cat(Le24(0), Le24(10)))));
  EXPECT_EQ(host_.ReadFor(milliseconds(300)).size(), 4u);

  unit_.Inject(ue::Fault::Silent());
  EXPECT_TRUE(host_.Write(Sivrek('a')));
  EXPECT_TRUE(host_.ReadFor(milliseconds(300)).empty());

  unit_.Inject(ue::Fault::Replace({'x', 'y'}));
  EXPECT_EQ(Ask(Sivrek('a'), 2), (Bytes{'x', 'y'}));
}

TEST_F(SivrekFaultTest, FlipInvertsBitsOfOneAnswerByte) {
  const Bytes read = Sivrek('e', Cat(Le24(0), Le24(3)));
  unit_.Inject(ue::Fault::Flip(1, 0x40).On('e'));
  // Byte 1 is 0xFF ^ 0x40 = 0xBF. The repeat of the read is unharmed, since the fault served one
  // command.
  EXPECT_EQ(Ask(read, 4), (Bytes{0xFF, 0xBF, 0xFF, kAck}));
  EXPECT_EQ(Ask(read, 4), (Bytes{0xFF, 0xFF, 0xFF, kAck}));
  unit_.Inject(ue::Fault::Flip(3, 0x01).On('e'));  // the status byte is part of the answer
  EXPECT_EQ(Ask(read, 4), (Bytes{0xFF, 0xFF, 0xFF, kAck ^ 0x01}));
  unit_.Inject(ue::Fault::Flip(9, 0xFF).On('e'));  // beyond the answer: nothing changes
  EXPECT_EQ(Ask(read, 4), (Bytes{0xFF, 0xFF, 0xFF, kAck}));
}

TEST_F(SivrekFaultTest, HeardHandlerRunsBeforeTheAnswerGoesOut) {
  std::promise<void> release;
  // A shared future, so that the handler can wait on it for each command; once released, later
  // waits return at once.
  const std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<char> letters;
  std::vector<size_t> heard_counts;
  std::vector<int> calls;
  // State of the handler's own lasts from call to call.
  unit_.Model().SetHeardHandler([&, released, call = 0](const ue::HeardCommand& command) mutable {
    {
      std::lock_guard lock(mutex);
      calls.push_back(call++);
      letters.push_back(command.letter);
      heard_counts.push_back(unit_.Heard().size());  // the model is not locked meanwhile
    }
    // The wait stands outside the block that holds the mutex, so the lock is not kept while the
    // handler is held up.
    released.wait();
  });
  EXPECT_TRUE(host_.Write(Sivrek('a')));
  EXPECT_TRUE(host_.ReadFor(milliseconds(300)).empty());  // held while the handler runs
  release.set_value();
  EXPECT_EQ(host_.Read(7).size(), 7u);
  EXPECT_EQ(Ask(Sivrek('c'), 2), (Bytes{0x00, kAck}));
  unit_.Model().SetHeardHandler(nullptr);
  // The handler has been removed, so this second query leaves no entry in the lists compared
  // below.
  EXPECT_EQ(Ask(Sivrek('c'), 2), (Bytes{0x00, kAck}));
  std::lock_guard lock(mutex);
  EXPECT_EQ(letters, (std::vector<char>{'a', 'c'}));
  // A command is already in the unit's log when the handler runs, so the first call counts one.
  EXPECT_EQ(heard_counts, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));
}

TEST_F(SivrekFaultTest, LateAnswerArrivesAfterTheDelay) {
  unit_.Inject(ue::Fault::Late(milliseconds(400)));
  EXPECT_TRUE(host_.Write(Sivrek('a')));
  // Half of the delay passes in silence before the complete answer is awaited.
  EXPECT_TRUE(host_.ReadFor(milliseconds(200)).empty());
  EXPECT_EQ(host_.Read(7, milliseconds(2000)).size(), 7u);
}

TEST_F(SivrekFaultTest, FaultsCanWaitForLaterCommandsAndAddresses) {
  // The read at address 0 does not trigger this fault, but it does count as one of the two
  // commands the status fault lets pass.
  unit_.Inject(ue::Fault::Flags(0x08).On('e').AtAddress(2112));
  unit_.Inject(ue::Fault::Status(0x00).After(2));
  EXPECT_EQ(Ask(Sivrek('e', Cat(Le24(0), Le24(1))), 2).back(), kAck);
  EXPECT_EQ(Ask(Sivrek('e', Cat(Le24(2112), Le24(1))), 2).back(), kNak);
  EXPECT_EQ(Ask(Sivrek('a'), 7).back(), 0x00);  // third command: the status fault
  // The command in between did not clear flag 0x08; it stays until queried.
  EXPECT_EQ(Ask(Sivrek('c'), 2), (Bytes{0x08, kAck}));
}

TEST_F(SivrekFaultTest, UnplugsAfterSendingPartOfTheAnswer) {
  // The first read passes whole, eight bytes and a status; the second breaks off after five bytes
  // and the line goes away.
  unit_.Inject(ue::Fault::Unplug(5).On('e').After(1));
  EXPECT_EQ(Ask(Sivrek('e', Cat(Le24(0), Le24(8))), 9).size(), 9u);
  EXPECT_TRUE(host_.Write(Sivrek('e', Cat(Le24(0), Le24(8)))));
  EXPECT_EQ(host_.Read(9, milliseconds(1000)).size(), 5u);
  EXPECT_TRUE(unit_.WaitPresent(false, milliseconds(2000)));
  EXPECT_TRUE(host_.HungUp());
  EXPECT_FALSE(HostEnd(unit_.Path()).Open());
}

}  // namespace
}  // namespace unit_emulator_test
