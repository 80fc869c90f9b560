// Judging Sivrek status bytes: ACK, NAK with the "*c" error-flag query, anything else.
#include <chrono>
#include <optional>
#include <ostream>

#include "protocol_fixture.h"

namespace protocol_test {
namespace {

using namespace std::chrono_literals;

// Each text ends in a space because the texts of several flags are joined into one ErrorString,
// lowest bit first: 0x0C gives framing then overrun, and 0x0D puts the timeout text in front.
const std::string kTimeoutText = "Flashminnet svarar ej i tid ";
const std::string kWriteText = "Skrivfel raporterat från flashminnet ";
const std::string kFramingText = "Framing Error rapporterat av serieporten till GPS ";
const std::string kOverrunText = "Overrun Error rapporterat av serieporten till GPS ";

// Selects the call under test. The two AckNack variants differ only in the second argument of
// GetSivrekAckNack, which turns a properly answered flag query into success.
enum class Judge { kAckNack, kAckNackClearing, kIgnoreGps };

struct StatusCase {
  const char* name;
  Judge judge;
  uint8_t status;
  // A complete answer is two bytes, the flags and then a closing status that has to be 0x06.
  std::optional<std::vector<uint8_t>> flag_answer;  // answer to "*c"; none: silence
  bool result;
  int32_t error;
  std::string text;
  // What SivrekErrorFlags must hold afterwards. It is not always the byte the unit sent, since
  // ignoring GPS errors masks bits out of it.
  uint8_t flags_after;
  int32_t gps_errors;
  // Compared only when error is -7, so the other cases leave it at 0.
  uint8_t error_char = 0;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name;
}

class StatusByteTest : public ProtocolTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusByteTest, Judges) {
  const StatusCase& c = GetParam();
  auto script = OpenScripted();
  UseShortTimeouts();
  // Without a scripted answer the unit stays silent, and the query then runs into the shortened
  // timeout.
  if (c.flag_answer) script->AddAnswer({'*', 'c'}, *c.flag_answer);
  // Cleared first, so that the cases expecting 0 prove that judging the status set no error.
  device_->Error = 0;
  bool result = false;
  switch (c.judge) {
    case Judge::kAckNack:
      result = device_->GetSivrekAckNack(true, false, false, c.status);
      break;
    case Judge::kAckNackClearing:
      result = device_->GetSivrekAckNack(true, true, false, c.status);
      break;
    case Judge::kIgnoreGps:
      result = device_->SivrekAckIgnoreGPSUART(c.status);
      break;
  }
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(device_->Error, c.error);
  EXPECT_EQ(device_->ErrorString, c.text);
  EXPECT_EQ(device_->SivrekErrorFlags.flags, c.flags_after);
  EXPECT_EQ(device_->GPSUARTErrors, c.gps_errors);
  if (c.error == -7) {
    EXPECT_EQ(device_->ErrorChar, c.error_char);
  }
  // Only a NAK asks the unit for its flags.
  const std::vector<uint8_t> expected_query =
      c.status == 0x15 ? std::vector<uint8_t>{'*', 'c'} : std::vector<uint8_t>{};
  // Received holds everything sent to the unit, so this also proves that ACK and unexpected bytes
  // cause no traffic at all.
  EXPECT_EQ(unit_->Received(), expected_query);
}

using V = std::vector<uint8_t>;

// With GPS errors ignored, bits 0x04 and 0x08 are masked out: 0x0C leaves 0 and succeeds, while
// 0x0D leaves 0x01 and still fails with -8. The counter rises by one per NAK, even when both bits
// are set. A bad closing byte gives -7 before any masking, so the flags stay 0x0C and nothing is
// counted. If the second byte never comes, the result is -4 and the flag byte is not kept.
// Clearing on request returns true but leaves the flags readable, here 0x20.
INSTANTIATE_TEST_SUITE_P(
    Status, StatusByteTest,
    ::testing::Values(
        StatusCase{"Ack", Judge::kAckNack, 0x06, std::nullopt, true, 0, "", 0, 0},
        StatusCase{"UnexpectedA", Judge::kAckNack, 0x41, std::nullopt, false, -7,
                   "Oväntat tecken i buffern, hex: 41", 0, 0, 'A'},
        StatusCase{"UnexpectedLowByte", Judge::kIgnoreGps, 0x0B, std::nullopt, false, -7,
                   "Oväntat tecken i buffern, hex: 0B", 0, 0, 0x0B},
        StatusCase{"NakGpsFlags", Judge::kAckNack, 0x15, V{0x0C, 0x06}, false, -8,
                   kFramingText + kOverrunText, 0x0C, 0},
        StatusCase{"NakGpsFlagsIgnored", Judge::kIgnoreGps, 0x15, V{0x0C, 0x06}, true, 0, "", 0, 1},
        StatusCase{"NakOverrunOnlyIgnored", Judge::kIgnoreGps, 0x15, V{0x08, 0x06}, true, 0, "", 0,
                   1},
        StatusCase{"NakGpsAndTimeoutNotIgnored", Judge::kIgnoreGps, 0x15, V{0x0D, 0x06}, false, -8,
                   kTimeoutText + kFramingText + kOverrunText, 0x01, 1},
        StatusCase{"NakAllFlags", Judge::kAckNack, 0x15, V{0xFF, 0x06}, false, -8,
                   kTimeoutText + kWriteText + kFramingText + kOverrunText +
                       "Ingen kontakt med eeprom Ingen kontakt med flashminne Fel vid "
                       "programmering av programminnet Flashminnet saknar giltig databas ",
                   0xFF, 0},
        StatusCase{"NakAnswerNotEndingInAck", Judge::kAckNack, 0x15, V{0x0C, 0x41}, false, -7,
                   "Oväntat tecken i buffern, hex: 41", 0x0C, 0, 'A'},
        StatusCase{"NakAnswerNotEndingInAckIgnoringGps", Judge::kIgnoreGps, 0x15, V{0x0C, 0x15},
                   false, -7, "Oväntat tecken i buffern, hex: 15", 0x0C, 0, 0x15},
        StatusCase{"NakFlagQueryUnanswered", Judge::kAckNack, 0x15, std::nullopt, false, -4,
                   "Inget svar från enhet", 0, 0},
        StatusCase{"NakFlagQueryHalfAnswered", Judge::kAckNack, 0x15, V{0x01}, false, -4,
                   "Inget svar från enhet", 0, 0},
        StatusCase{"NakClearedOnRequest", Judge::kAckNackClearing, 0x15, V{0x20, 0x06}, true, 0, "",
                   0x20, 0},
        StatusCase{"NakNotClearedWhenAnswerIsBad", Judge::kAckNackClearing, 0x15, V{0x20, 0x00},
                   false, -7, "Oväntat tecken i buffern, hex: 00", 0x20, 0, 0x00}),
    [](const ::testing::TestParamInfo<StatusCase>& param_info) { return param_info.param.name; });

TEST_F(ProtocolTest, StatusReadFromThePort) {
  auto script = OpenScripted();
  UseShortTimeouts();
  script->AddAnswer({'*', 'h'}, {0x06});
  device_->AddSivrekCommand('h');
  ASSERT_TRUE(device_->SendCommand());
  // With the third argument true the status comes from the port and the passed one is ignored:
  // 0x15 is handed in, yet the ACK received decides.
  EXPECT_TRUE(device_->GetSivrekAckNack(true, false, true, 0x15));

  device_->AddSivrekCommand('x');
  ASSERT_TRUE(device_->SendCommand());
  // The other way round: the passed ACK does not help when the unit leaves "*x" unanswered.
  EXPECT_FALSE(device_->GetSivrekAckNack(true, false, true, 0x06));
  EXPECT_EQ(device_->Error, -4);
  EXPECT_EQ(device_->ErrorString, "Inget svar från enhet");
}

TEST_F(ProtocolTest, NakWithoutErrorQueryFailsWithoutAskingTheUnit) {
  OpenScripted();
  device_->Error = 0;
  EXPECT_FALSE(device_->GetSivrekAckNack(false, false, false, 0x15));
  // With the first argument false a NAK gives only the return value; Error stays as it was, so a
  // caller cannot learn the cause from it.
  EXPECT_EQ(device_->Error, 0);
  EXPECT_TRUE(unit_->Received().empty());
}

TEST_F(ProtocolTest, IgnoredGpsErrorsAddUp) {
  auto script = OpenScripted();
  script->AddAnswer({'*', 'c'}, {0x04, 0x06});
  // The counter is not reset between calls. The single scripted answer serves all three queries.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(device_->SivrekAckIgnoreGPSUART(0x15));
  EXPECT_EQ(device_->GPSUARTErrors, 3);
}

struct ClearNackCase {
  const char* name;
  // Without a value the unit says nothing after "*h", which must end in -4.
  std::optional<std::vector<uint8_t>> status;  // sent after "*h"
  std::optional<std::vector<uint8_t>> flag_answer;
  bool result;
  int32_t error;
  uint8_t error_char;
};

void PrintTo(const ClearNackCase& c, std::ostream* os) {
  *os << c.name;
}

class ClearSivrekNackTest : public ProtocolTest,
                            public ::testing::WithParamInterface<ClearNackCase> {};

TEST_P(ClearSivrekNackTest, ClearsSilently) {
  const ClearNackCase& c = GetParam();
  auto script = OpenScripted();
  UseShortTimeouts();
  if (c.status) script->AddAnswer({'*', 'h'}, *c.status);
  if (c.flag_answer) script->AddAnswer({'*', 'c'}, *c.flag_answer);
  device_->ErrorString = "unchanged";
  device_->AddSivrekCommand('h');
  ASSERT_TRUE(device_->SendCommand());
  // ClearSivrekNack reads the pending status from the port itself, so the command has to be sent
  // first.
  EXPECT_EQ(device_->ClearSivrekNack(), c.result);
  EXPECT_EQ(device_->Error, c.error);
  EXPECT_EQ(device_->ErrorString, "unchanged");
  // The flags fetched after a NAK are thrown away: in NakCleared the unit reports 0x81, yet the
  // stored flags remain 0 and no text is written.
  EXPECT_EQ(device_->SivrekErrorFlags.flags, 0);
  if (c.error == -7) {
    EXPECT_EQ(device_->ErrorChar, c.error_char);
  }
}

// Error codes match those of the judging calls: -4 for silence, at either the status or the flag
// query, and -7 for a byte that is neither ACK nor NAK or for a flag answer not closed by ACK.
INSTANTIATE_TEST_SUITE_P(
    Nack, ClearSivrekNackTest,
    ::testing::Values(ClearNackCase{"Ack", V{0x06}, std::nullopt, true, 0, 0},
                      ClearNackCase{"Nothing", std::nullopt, std::nullopt, false, -4, 0},
                      ClearNackCase{"Other", V{0x33}, std::nullopt, false, -7, 0x33},
                      ClearNackCase{"NakCleared", V{0x15}, V{0x81, 0x06}, true, 0, 0},
                      ClearNackCase{"NakBadEnd", V{0x15}, V{0x81, 0x07}, false, -7, 0x07},
                      ClearNackCase{"NakUnanswered", V{0x15}, std::nullopt, false, -4, 0}),
    [](const ::testing::TestParamInfo<ClearNackCase>& param_info) {
      return param_info.param.name;
    });

}  // namespace
}  // namespace protocol_test
