// Sentences to and from the receiver: checksums, the GLONASS talker and the checksum verdict.
#include <gtest/gtest.h>

#include "gps_fixture.h"

namespace gps_test {
namespace {

// The caller passes the sentence without checksum or line end, yet the bytes on the line carry
// both. 2C is the XOR of the characters between the dollar sign and the star.
TEST_F(GpsTest, RateCommandGoesOutWithChecksumAndLineEnd) {
  StartSivrek(MediaTek());
  ASSERT_TRUE(device_->EnableGPS(true));
  ASSERT_TRUE(device_->SendGPS("$PMTK220,200"));
  std::string ack;
  EXPECT_TRUE(device_->ReceiveGPS("$PMTK001", ack, 2000));
  EXPECT_EQ(ack, "$PMTK001,220,3*30");
  EXPECT_NE(PassedThrough().find("$PMTK220,200*2C\r\n"), std::string::npos);
  // Calling back() on an empty list is undefined, so the test stops here if the receiver heard
  // nothing.
  ASSERT_FALSE(receiver_->Heard().empty());
  EXPECT_TRUE(receiver_->Heard().back().checksum_ok);
  EXPECT_EQ(receiver_->UpdateMs(), 200U);
}

// The first flag decides whether the receiver sends "$GNGGA" or "$GPGGA", the second whether a
// request for "$GPGGA" may be met by "$GNGGA". Accepting GN does not shut out GP, as the second
// row shows.
struct GlonassCase {
  bool receiver_glonass;
  bool accept_glonass;
  bool found;
};

class GlonassTalker : public GpsTest, public ::testing::WithParamInterface<GlonassCase> {};

TEST_P(GlonassTalker, GnSentencesMatchOnlyWhenAsked) {
  ue::ReceiverSettings settings = MediaTek(9600, 100);
  settings.glonass = GetParam().receiver_glonass;
  StartSivrek(settings);
  ASSERT_TRUE(device_->EnableGPS(true));
  std::string sentence;
  EXPECT_EQ(device_->ReceiveGPS("$GPGGA", sentence, 600, GetParam().accept_glonass),
            GetParam().found);
  if (GetParam().found) {
    EXPECT_EQ(sentence.substr(0, 6), GetParam().receiver_glonass ? "$GNGGA" : "$GPGGA");
  } else {
    // A wait that runs out leaves the string empty, whereas a sentence with a bad checksum is
    // still handed back.
    EXPECT_EQ(sentence, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Receivers, GlonassTalker,
                         ::testing::Values(GlonassCase{false, false, true},
                                           GlonassCase{false, true, true},
                                           GlonassCase{true, true, true},
                                           GlonassCase{true, false, false}));

TEST_F(GpsTest, WrongChecksumEndsTheWaitWithTheSentence) {
  StartSivrek(MediaTek(9600, 300));
  ASSERT_TRUE(device_->EnableGPS(true));
  receiver_->SendWrongChecksums(100);
  std::string sentence;
  // The bound of 2000 ms lies well under the 5000 ms limit, so a call that dropped the bad
  // sentence and ran on to its limit would fail.
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  EXPECT_FALSE(device_->ReceiveGPS("$GPGGA", sentence, 5000));
  EXPECT_LT(stopwatch.ElapsedMs(), 2000);  // no second sentence waited for
  EXPECT_EQ(sentence.substr(0, 7), "$GPGGA,");
  EXPECT_NE(sentence.find('*'), std::string::npos);
}

TEST_F(GpsTest, SentenceEndingAfterTheStarIsRefused) {
  StartSivrek(MediaTek(9600, 300));
  ASSERT_TRUE(device_->EnableGPS(true));
  receiver_->CutAfterStar(100);
  std::string sentence;
  // The verdict is false, but the text received is kept, star included, so a caller must not take
  // a filled string for success.
  EXPECT_FALSE(device_->ReceiveGPS("$GPGGA", sentence, 5000));
  ASSERT_FALSE(sentence.empty());
  EXPECT_EQ(sentence.back(), '*');
}

TEST_F(GpsTest, OtherSentencesAreSkippedUntilTheWantedOne) {
  StartSivrek(MediaTek(9600, 200));
  ASSERT_TRUE(device_->EnableGPS(true));
  std::string sentence;
  // The receiver sends "$GPRMC" before each "$GPGGA": the shared "$GP" start is taken back.
  ASSERT_TRUE(device_->ReceiveGPS("$GPGGA", sentence, 2000));
  EXPECT_EQ(TPathvaneSivrek::GetNMEA(sentence, 0), "$GPGGA");
  // Field 2 of a GGA sentence is the latitude in degrees and minutes: 5920.5000 means 59 degrees
  // 20.5 minutes.
  EXPECT_EQ(TPathvaneSivrek::GetNMEA(sentence, 2), "5920.5000");
}

}  // namespace
}  // namespace gps_test
