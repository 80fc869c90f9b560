// Identifying the receiver's make: MediaTek on Sivrek units, SkyTraq and NemeriX on Pathvane
// units, and receivers that cannot be identified.
#include <gtest/gtest.h>

#include "gps_fixture.h"

namespace gps_test {
namespace {

// A receiver behind one kind of unit and the result expected from identifying it. The text is
// checked for failures too, since an unidentified receiver also sets it.
struct IdentifyCase {
  const char* name;
  bool pathvane;
  ue::ReceiverMake make;
  const char* model_id;
  bool identified;
  const char* text;
};

class IdentifyReceiver : public GpsTest, public ::testing::WithParamInterface<IdentifyCase> {};

TEST_P(IdentifyReceiver, FillsTheInfoText) {
  // Starts from the MediaTek settings for speed and interval only; make and model are replaced by
  // those of the case before the unit is started.
  ue::ReceiverSettings settings = MediaTek(9600, 500);
  settings.make = GetParam().make;
  settings.model_id = GetParam().model_id;
  if (GetParam().pathvane) {
    StartPathvane(settings);
  } else {
    StartSivrek(settings);
  }
  // Called without EnableGPS first: identification enters GPS talk itself and has to leave it
  // again, whether or not it succeeds.
  EXPECT_EQ(device_->IdentifyGPS(), GetParam().identified);
  EXPECT_EQ(device_->GPSInfoString, GetParam().text);
  // Back in command mode afterwards.
  EXPECT_FALSE(unit_->Model().InPassThrough());
  const std::vector<ue::HeardCommand> heard = unit_->Heard();
  // ASSERT, because back() on an empty list is undefined. The last command must be the one that
  // ends the pass-through, a capital letter on Pathvane units and a small one on Sivrek units.
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back().letter, GetParam().pathvane ? 'A' : 'a');
}

// The model id is read as a decimal number, so "0005" is shown as 5. If it cannot be read that
// way, as with "PA6H", the whole identification fails even though the receiver answered.
INSTANTIATE_TEST_SUITE_P(
    Makes, IdentifyReceiver,
    ::testing::Values(
        IdentifyCase{"MediaTek", false, ue::ReceiverMake::kMediaTek, "0005", true,
                     "MediaTek Firmware Release AXN_2.31_3339_13101700 Model ID 5"},
        IdentifyCase{"SkyTraq", true, ue::ReceiverMake::kSkyTraq, "", true,
                     "SkyTraq, Kernel 1.4.21 Version 1.6.40 Revision 2013-05-09"},
        IdentifyCase{"NemeriX", true, ue::ReceiverMake::kNemeriX, "", true,
                     "NemeriX NJ1030A,FW 3.12"},
        // A Sivrek unit never asks for the SkyTraq or NemeriX answers.
        IdentifyCase{"SkyTraqOnSivrek", false, ue::ReceiverMake::kSkyTraq, "", false, "Okänd"},
        IdentifyCase{"ModelIdNotDecimal", false, ue::ReceiverMake::kMediaTek, "PA6H", false,
                     "Okänd"},
        IdentifyCase{"ModelIdEmpty", false, ue::ReceiverMake::kMediaTek, "", false, "Okänd"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// A Pathvane unit may have any of the three makes behind it, so the NemeriX question goes out
// before $PMTK605, and a MediaTek receiver must still be recognised after a question it does not
// understand.
TEST_F(GpsTest, MediaTekBehindPathvaneIsAskedLast) {
  StartPathvane(MediaTek(9600, 500));
  EXPECT_TRUE(device_->IdentifyGPS());
  EXPECT_EQ(device_->GPSInfoString, "MediaTek Firmware Release AXN_2.31_3339_13101700 Model ID 5");
  const std::vector<std::string> heard = HeardTexts();
  ASSERT_EQ(heard.size(), 2U);
  EXPECT_EQ(heard[0], "$PNMRX111,HOT");
  EXPECT_EQ(heard[1], "$PMTK605");
}

TEST_F(GpsTest, SilentReceiverIsUnknown) {
  StartSivrek(MediaTek());
  // Only possible after StartSivrek, which creates the receiver.
  receiver_->Silence(true);
  EXPECT_FALSE(device_->IdentifyGPS());
  EXPECT_EQ(device_->GPSInfoString, "Okänd");
  EXPECT_FALSE(unit_->Model().InPassThrough());
}

TEST_F(GpsTest, WrongChecksumOnTheVersionAnswerIsUnknown) {
  // The long interval of 5000 ms keeps position sentences rare, so that the one wrong checksum
  // falls on the version answer.
  StartSivrek(MediaTek(9600, 5000));
  receiver_->SendWrongChecksums(1);
  EXPECT_FALSE(device_->IdentifyGPS());
  EXPECT_EQ(device_->GPSInfoString, "Okänd");
}

TEST_F(GpsTest, IdentifyWithoutGpsTalkLeavesTheTextEmpty) {
  StartSivrek(MediaTek());
  // Cleared after the start, because Start() sets it. The old text must be emptied and not become
  // "Okänd", which is kept for a receiver that was asked and not recognised.
  device_->IsGPSTalkCapable = false;
  device_->GPSInfoString = "old";
  EXPECT_FALSE(device_->IdentifyGPS());
  EXPECT_EQ(device_->GPSInfoString, "");
}

}  // namespace
}  // namespace gps_test
