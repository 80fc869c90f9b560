// LoadSivrekTxt against the loopback web server: what is kept, what is
// refused and with which text, and that a loaded catalogue is not fetched again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web_loopback.h"

namespace {

// Six lines, of which four remain after the comment and the blank line are dropped.
constexpr char kGoodCatalogue[] =
    "; Sivrek catalogue\r\n"
    "MIN_VER 1.0\r\n"
    "CURRENT_VER\t1.9\r\n"
    "\r\n"
    "DB 06020102030109 Sverige.bin 0005 01\r\n"
    "NAME_DB 01 Sverige\r\n";

class CatalogueLoadTest : public web_loopback::WebTest {};

TEST_F(CatalogueLoadTest, GoodCatalogueIsKeptCleaned) {
  Serve("sivrek.txt", kGoodCatalogue);
  ASSERT_TRUE(device_->LoadSivrekTxt()) << device_->ErrorString;
  EXPECT_TRUE(device_->SivrekTxt_Loaded);
  ASSERT_TRUE(device_->sivrektxt.has_value());
  // Only the ends of lines are trimmed; the tab inside the CURRENT_VER line stays.
  const std::vector<std::string> expected = {"MIN_VER 1.0", "CURRENT_VER\t1.9",
                                             "DB 06020102030109 Sverige.bin 0005 01",
                                             "NAME_DB 01 Sverige"};
  EXPECT_EQ(*device_->sivrektxt, expected);
  EXPECT_TRUE(device_->ErrorString.empty());
}

TEST_F(CatalogueLoadTest, SecondLoadDoesNotTouchTheNetwork) {
  Serve("sivrek.txt", kGoodCatalogue);
  ASSERT_TRUE(device_->LoadSivrekTxt());
  const std::size_t requests = web_->FileRequests();
  EXPECT_EQ(requests, 1u);
  // With the file gone, a second request would be answered with 404 and the load would fail, so
  // success shows that the kept list was used.
  web_->RemoveFile(std::string(web_loopback::kRoot) + "sivrek.txt");
  EXPECT_TRUE(device_->LoadSivrekTxt());
  EXPECT_EQ(web_->FileRequests(), requests);
}

struct RefusedCase {
  const char* name;
  std::string body;
  std::string error;
};

class CatalogueRefusedTest : public web_loopback::WebTest,
                             public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CatalogueRefusedTest, IsNotKeptAndIsFetchedAgain) {
  Serve("sivrek.txt", GetParam().body);
  EXPECT_FALSE(device_->LoadSivrekTxt());
  // The text tells the two refusals apart: nothing left after cleaning, or lines left that lack
  // the required keys.
  EXPECT_EQ(device_->ErrorString, GetParam().error);
  EXPECT_FALSE(device_->SivrekTxt_Loaded);
  EXPECT_FALSE(device_->sivrektxt.has_value());
  // A failed load leaves nothing behind, so the next call asks again.
  Serve("sivrek.txt", kGoodCatalogue);
  EXPECT_TRUE(device_->LoadSivrekTxt()) << device_->ErrorString;
  // One request for the refused body and one for the good one.
  EXPECT_EQ(web_->FileRequests(), 2u);
}

const std::string kEmpty = "sivrek.txt är tom.";
const std::string kOther = "sivrek.txt saknar sina poster, servern lämnade annat innehåll.";

// A catalogue needs MIN_VER, CURRENT_VER and at least one DB line, each with a value: NAME_DB does
// not stand in for DB, and a bare MIN_VER does not count. This is what keeps out an error page
// sent with status 200. The noise body is given its length of 8 because it begins with a zero
// byte, at which a plain C string would end.
INSTANTIATE_TEST_SUITE_P(
    Bodies, CatalogueRefusedTest,
    ::testing::Values(
        RefusedCase{"OnlyComments", "; nothing yet\r\n  ; indented comment\r\n\r\n   \r\n", kEmpty},
        RefusedCase{"EmptyBody", "", kEmpty},
        RefusedCase{"NoCurrentVer", "MIN_VER 1.0\nDB 06020102030109 a.bin 00\n", kOther},
        RefusedCase{"NoDbLine", "MIN_VER 1.0\nCURRENT_VER 1.9\nNAME_DB 01 x\n", kOther},
        RefusedCase{"KeyWithoutValue", "MIN_VER\nCURRENT_VER 1\nDB 0602 a\n", kOther},
        RefusedCase{"HtmlPageWithStatus200",
                    "<html><head><title>Maintenance</title></head>\n<body>Back soon</body></html>",
                    kOther},
        RefusedCase{"BinaryNoise", std::string("\x00\xFF\x13\x37\r\r\n\x80", 8), kOther}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CatalogueLoadTest, OddLineEndingsAllEndLines) {
  // Lone CR, lone LF and CR LF mixed; no line ending at the end.
  Serve("sivrek.txt", std::string("MIN_VER 1\rCURRENT_VER 2\nDB 06020102030109 a.bin 00\r\n;x"));
  ASSERT_TRUE(device_->LoadSivrekTxt()) << device_->ErrorString;
  // Three entries: the unterminated last line is read as well, but ";x" is a comment and is
  // dropped.
  EXPECT_EQ(device_->sivrektxt->size(), 3u);
}

TEST_F(CatalogueLoadTest, Latin1TextBecomesUtf8) {
  Serve("sivrek.txt", std::string("MIN_VER 1\nCURRENT_VER 2\nDB 06020102030109 a.bin 00 01\n"
                                  "NAME_DB 01 G\xF6teborg\n"));
  ASSERT_TRUE(device_->LoadSivrekTxt()) << device_->ErrorString;
  // The single byte F6 in the served text becomes the two bytes C3 B6.
  EXPECT_EQ(device_->sivrektxt->back(), "NAME_DB 01 Göteborg");
}

TEST_F(CatalogueLoadTest, MissingFileIsAFailedFetch) {
  // Nothing has been served under that name, so the loopback server answers 404.
  EXPECT_FALSE(device_->LoadSivrekTxt());
  EXPECT_EQ(device_->ErrorString, "sivrek.txt gick inte att hämta: HTTP 404");
}

TEST_F(CatalogueLoadTest, UnreachableServerIsAFailedFetch) {
  device_->WebServer = "https://localhost:1/files/";
  EXPECT_FALSE(device_->LoadSivrekTxt());
  // Only the beginning is compared, since the reason after it comes from the failed connection and
  // may differ between systems.
  EXPECT_EQ(device_->ErrorString.rfind("sivrek.txt gick inte att hämta: ", 0), 0u)
      << device_->ErrorString;
  EXPECT_FALSE(device_->SivrekTxt_Loaded);
}

// A catalogue is small: one longer than 1 MiB is a failed fetch, whether the server announces
// its length or sends it chunked; a good one arrives either way.
struct SizeCase {
  const char* name;
  web_loopback::sup::FileTransfer transfer;
  bool oversized;
};

class CatalogueSizeTest : public CatalogueLoadTest,
                          public ::testing::WithParamInterface<SizeCase> {};

TEST_P(CatalogueSizeTest, LongerThanACatalogueIsAFailedFetch) {
  // The oversized body starts with a valid catalogue and is padded with comments only. Without the
  // limit it would load as four entries, so a failure can only come from its length.
  std::string text = kGoodCatalogue;
  if (GetParam().oversized) {
    // Eleven bytes are added at a time, so the body ends at most eleven bytes above 1048576.
    const std::string comment = "; padding\r\n";
    while (text.size() <= (std::size_t{1} << 20)) text += comment;
  }
  Serve("sivrek.txt", std::vector<uint8_t>(text.begin(), text.end()), GetParam().transfer);
  if (GetParam().oversized) {
    EXPECT_FALSE(device_->LoadSivrekTxt());
    // The same text is expected for both transfers, although a chunked answer shows its length
    // only while it is being received.
    EXPECT_EQ(device_->ErrorString,
              "sivrek.txt gick inte att hämta: Request to localhost failed: the answer is longer "
              "than 1048576 bytes");
    EXPECT_FALSE(device_->SivrekTxt_Loaded);
  } else {
    ASSERT_TRUE(device_->LoadSivrekTxt()) << device_->ErrorString;
    EXPECT_EQ(device_->sivrektxt->size(), 4u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, CatalogueSizeTest,
    ::testing::Values(SizeCase{"AnnouncedOversized", web_loopback::sup::FileTransfer::WithLength,
                               true},
                      SizeCase{"ChunkedOversized", web_loopback::sup::FileTransfer::Chunked, true},
                      SizeCase{"ChunkedGood", web_loopback::sup::FileTransfer::Chunked, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(CatalogueLoadTest, WithoutHttpClient) {
  // A missing client is reported as an error text; the pointer must be checked before use.
  device_->Http = nullptr;
  EXPECT_FALSE(device_->LoadSivrekTxt());
  EXPECT_EQ(device_->ErrorString, "sivrek.txt: ingen HTTP-klient tillgänglig.");
}

TEST_F(CatalogueLoadTest, CompleteNeedsALoadedCatalogue) {
  // Before any load there is no list to judge, and the answer is false.
  EXPECT_FALSE(device_->SivrekTxtComplete());
}

TEST(CleanStringListTest, KeepsTrimmedLinesInOrder) {
  // Lines are trimmed before the test for a comment, which is why " ; d" goes as well.
  std::optional<std::vector<std::string>> sl =
      std::vector<std::string>{"  b  ", ";c", "", "\ta\t", " ; d"};
  EXPECT_TRUE(TPathvaneSivrek::CleanStringList(sl));
  ASSERT_TRUE(sl.has_value());
  EXPECT_EQ(*sl, (std::vector<std::string>{"b", "a"}));
}

TEST(CleanStringListTest, NothingLeftDropsTheList) {
  std::optional<std::vector<std::string>> sl = std::vector<std::string>{";a", " ", ""};
  EXPECT_FALSE(TPathvaneSivrek::CleanStringList(sl));
  // The optional itself is reset, not left holding an empty list, so has_value alone tells whether
  // there is a catalogue.
  EXPECT_FALSE(sl.has_value());
}

}  // namespace
