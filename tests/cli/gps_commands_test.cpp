// GPS receiver and radio module commands against emulated units with a receiver or a radio
// module behind their pass-through.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "unit_emulator/gps_receivers.h"
#include "unit_emulator/radio_module.h"
#include "unit_fixture.h"

namespace cli_test {
namespace {

// The divisor a Sivrek unit reports for a peer at `baud`.
uint16_t DivisorFor(ue::UnitKind kind, uint32_t baud, bool radio) {
  // The quotient is rounded first and then reduced by one: 6000000 / 9600 = 625 gives 624, and
  // 12000000 / 115200 = 104.17 gives 103. `baud` must not be 0, and with the larger base a speed
  // below 184 would no longer fit 16 bits.
  const double base = kind == ue::UnitKind::kSivrekPic32 && !radio ? 6000000.0 : 12000000.0;
  return static_cast<uint16_t>(std::lround(base / baud) - 1);
}

class PassThroughTest : public UnitTest {
 protected:
  void PlugSivrekWithReceiver(ue::ReceiverSettings settings) {
    ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
    // Reads settings.baud while `settings` is still whole; it is moved into the receiver below.
    // The receiver is attached last because that goes through unit_, which needs a plugged unit.
    d.gps_divisor = DivisorFor(d.kind, settings.baud, false);
    Plug(d);
    receiver_ = std::make_shared<ue::GpsReceiver>(std::move(settings));
    unit_->Model().SetPassThroughPeer(receiver_);
  }
  void PlugPathvaneWithReceiver(ue::ReceiverSettings settings) {
    Plug(ue::UnitKind::kPathvaneCurrent);
    receiver_ = std::make_shared<ue::GpsReceiver>(std::move(settings));
    unit_->Model().SetPassThroughPeer(receiver_);
  }
  // What reached the receiver through the pass-through, unlike unit_->Heard(), which holds what
  // the unit itself was sent. One of the receiver plug methods must have run before, or receiver_
  // is null.
  std::vector<std::string> Heard() const {
    std::vector<std::string> texts;
    for (const ue::HeardSentence& s : receiver_->Heard()) texts.push_back(s.text);
    return texts;
  }
  std::shared_ptr<ue::GpsReceiver> receiver_;
};

struct ReceiverCase {
  const char* name;
  bool pathvane;
  ue::ReceiverMake make;
  std::string info;  // beginning of the identification
};

void PrintTo(const ReceiverCase& c, std::ostream* os) {
  *os << c.name;
}

class GpsIdentifyTest : public PassThroughTest,
                        public ::testing::WithParamInterface<ReceiverCase> {};

TEST_P(GpsIdentifyTest, NamesTheReceiver) {
  const ReceiverCase& c = GetParam();
  ue::ReceiverSettings settings;
  settings.make = c.make;
  if (c.pathvane) {
    PlugPathvaneWithReceiver(settings);
  } else {
    PlugSivrekWithReceiver(settings);
  }
  const nlohmann::json result = JsonOnUnit({"gps-identify"});
  EXPECT_EQ(result["ok"], true);
  // rfind with position 0 can match only at the start, so this is a prefix test; whatever follows
  // the prefix in the identification is left open.
  EXPECT_EQ(result["info"].get<std::string>().rfind(c.info, 0), 0U) << result["info"];
}

const ReceiverCase kReceivers[] = {
    {"SivrekMediaTek", false, ue::ReceiverMake::kMediaTek, "MediaTek Firmware Release"},
    {"PathvaneNemeriX", true, ue::ReceiverMake::kNemeriX, "NemeriX"},
};

INSTANTIATE_TEST_SUITE_P(Cli, GpsIdentifyTest, ::testing::ValuesIn(kReceivers),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PassThroughTest, GpsRateMeasuresTheInterval) {
  ue::ReceiverSettings settings;
  settings.update_ms = 500;
  PlugSivrekWithReceiver(settings);
  const Finished run = RunOnUnit({"gps-rate"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("rate: 500 ms\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("baud: 9600\n"), std::string::npos) << run.out;
}

TEST_F(PassThroughTest, GpsSetSendsTheReceiverItsNewSpeedAndInterval) {
  PlugSivrekWithReceiver({});
  const nlohmann::json result = JsonOnUnit({"gps-set", "38400", "200"});
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["rate"], 200);
  EXPECT_EQ(result["baud"], 38400);
  const std::vector<std::string> heard = Heard();
  // In MediaTek's PMTK commands, 251 sets the serial speed and 220 the interval between positions
  // in milliseconds. The comparison is with the whole sentence text, so the recorded text has to
  // be without checksum and line end.
  EXPECT_NE(std::find(heard.begin(), heard.end(), "$PMTK251,38400"), heard.end());
  EXPECT_NE(std::find(heard.begin(), heard.end(), "$PMTK220,200"), heard.end());
}

// A speed the receiver cannot be set to is refused before the unit hears a thing.
TEST_F(PassThroughTest, GpsSetRefusesASpeedTheReceiverCannotTakeBeforeSendingAnything) {
  PlugSivrekWithReceiver({});
  const Finished run = RunOnUnit({"gps-set", "230400", "200"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "tripbook-unit gps-set: BAUD 230400 is not a speed the GPS receiver takes (4800, 9600, "
            "14400, 19200, 38400, 57600 or 115200)\n");
  // Both logs must be empty: the speed is refused from the arguments alone, before the unit is
  // even asked what it is.
  EXPECT_TRUE(unit_->Heard().empty());
  EXPECT_TRUE(Heard().empty());
}

TEST_F(PassThroughTest, GpsIdentifyOnAUnitWithoutGpsTalkFails) {
  // Differs from the receiver tests in the last two arguments, 0 and 7 instead of 1 and 9, and has
  // no receiver attached. The expected message blames the unit, not a silent receiver.
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 0, 7);
  Plug(d);
  const Finished run = RunOnUnit({"gps-identify"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tripbook-unit gps-identify: this unit cannot pass its link to the GPS "
            "receiver\n");
}

TEST_F(PassThroughTest, AtCommandShowsTheModulesLines) {
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrekPic32, {.wifi_ble = true}, 1, 9);
  // This unit kind has two bases, so the same helper is called with a different last argument:
  // 6000000 for the receiver gives 624 at 9600, 12000000 for the radio gives 103 at 115200.
  d.gps_divisor = DivisorFor(d.kind, 9600, false);
  d.radio_divisor = DivisorFor(d.kind, 115200, true);
  Plug(d);
  auto radio = std::make_shared<ue::RadioModule>();
  radio->SetAnswer("AT+GMR", {"AT version:1.7.4.0"});
  unit_->Model().SetPassThroughPeer(radio);

  const Finished text = RunOnUnit({"at", "AT+GMR"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The module was given one answer line; the sent command comes before it and the closing OK
  // after it. That makes the 3 lines counted in the JSON below, where "response" holds the OK
  // alone.
  EXPECT_EQ(text.out, "AT+GMR\nAT version:1.7.4.0\nOK\n");
  const nlohmann::json result = JsonOnUnit({"at", "AT+GMR"});
  EXPECT_EQ(result["response"], "OK");
  EXPECT_EQ(result["lines"].size(), 3U);
}

TEST_F(PassThroughTest, AtCommandOnAUnitWithoutRadioFails) {
  Plug(ue::UnitKind::kSivrek32Mbit);
  const Finished run = RunOnUnit({"at", "AT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tripbook-unit at: this unit has no radio module\n");
}

}  // namespace
}  // namespace cli_test
