// DownloadFirmwareList for Sivrek and Pathvane units: what the service and the
// catalogue offer, what is downloaded and checked, and what empties the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cancel_on_request.h"
#include "firmware_fixture.h"

namespace firmware_test {
namespace {

// Leaves connecting to the tests, unlike the Pathvane fixture further down, whose SetUp does it. A
// test prepares the server with Offer and Serve before it calls DownloadFirmwareList, since the
// requests are over when that call returns.
class SivrekFirmwareListTest : public FirmwareTest {};

// False is kept for failures. An empty offer returns true, so a caller has to look at NumFW or
// FirmwareListUsed to learn whether there is anything to install.
TEST_F(SivrekFirmwareListTest, NothingOfferedIsSuccessWithAnEmptyList) {
  Connect(SivrekUnit(1));
  Offer({});
  EXPECT_TRUE(device_->DownloadFirmwareList());
  EXPECT_EQ(device_->NumFW, 0);
  EXPECT_FALSE(device_->FirmwareListUsed);
  EXPECT_EQ(web_->FileRequests(), 0u);
  // The service was asked with the unit's id and hardware text.
  bool asked = false;
  // The log holds file requests as well as service calls, so the call is picked out by its method
  // name. The flag keeps the test from passing when the loop finds no such call.
  for (const auto& call : web_->Calls()) {
    if (call.server_method != "ListSivrekFirmware") continue;
    asked = true;
    ASSERT_EQ(call.arguments.size(), 2u);
    EXPECT_EQ(call.arguments[0].size(), 16u);
    // Lower-case digits would fail here. The id has the same form as in the personal file name of
    // the next test: 16 upper-case hexadecimal digits.
    EXPECT_EQ(call.arguments[0].find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(call.arguments[1].size(), 6u);
  }
  EXPECT_TRUE(asked);
}

TEST_F(SivrekFirmwareListTest, ImagesAreDownloadedIntoTheirEntries) {
  Connect(SivrekUnit(1));
  const uint64_t serial = device_->GetSerial();
  char id[17];
  std::snprintf(id, sizeof id, "%016llX", static_cast<unsigned long long>(serial));
  const std::string personal = std::string("fw_") + id + ".bin";
  Offer({"general.bin", personal});
  const auto general_file = SivrekFirmware(kLargeProgram, "Sivrek 2.0 c1");
  const auto personal_file = SivrekFirmware(kLargeProgram, "Egen \xE5tg\xE4rd", true, 9);
  Serve("sivrek/general.bin", general_file);
  Serve("sivrek/" + personal, personal_file);

  ASSERT_TRUE(device_->DownloadFirmwareList());
  ASSERT_EQ(device_->NumFW, 2);
  EXPECT_TRUE(device_->FirmwareListUsed);
  const FirmwareListStruct& first = device_->FirmwareList[0];
  EXPECT_EQ(first.Filename, "general.bin");
  EXPECT_FALSE(first.personal);
  EXPECT_EQ(first.Description, "Sivrek 2.0 c1");
  ASSERT_EQ(first.buffer.size(), kFirmwareBufferSize);
  EXPECT_TRUE(std::equal(general_file.begin(), general_file.end(), first.buffer.begin()));
  const FirmwareListStruct& second = device_->FirmwareList[1];
  EXPECT_TRUE(second.personal);
  EXPECT_EQ(second.Description, "Egen åtgärd");
  EXPECT_TRUE(std::equal(personal_file.begin(), personal_file.end(), second.buffer.begin()));
  EXPECT_TRUE(std::all_of(second.buffer.begin() + static_cast<std::ptrdiff_t>(personal_file.size()),
                          second.buffer.end(), [](uint8_t b) { return b == 0; }));
}

struct LengthCase {
  const char* name;
  uint8_t hardware_version;
  std::size_t length;
  bool accepted;
  const char* takes = "";  // what the refusal says the unit takes
};

class SivrekFirmwareLengthTest : public FirmwareTest,
                                 public ::testing::WithParamInterface<LengthCase> {};

TEST_P(SivrekFirmwareLengthTest, LengthRuleOfTheHardware) {
  const LengthCase& c = GetParam();
  Connect(SivrekUnit(c.hardware_version));
  Offer({"a.bin", "b.bin"});
  // A first image that fits the hardware, so the second decides.
  const std::size_t program = c.hardware_version == 0 ? kSmallProgram : kLargeProgram;
  Serve("sivrek/a.bin", SivrekFirmware(program, "first"));
  std::vector<uint8_t> file(c.length, 0x11);
  Serve("sivrek/b.bin", file);
  EXPECT_EQ(device_->DownloadFirmwareList(), c.accepted);
  if (c.accepted) {
    EXPECT_EQ(device_->NumFW, 2);
  } else {
    EXPECT_EQ(device_->NumFW, 0);
    EXPECT_FALSE(device_->FirmwareListUsed);
    EXPECT_TRUE(device_->FirmwareList.empty());
    EXPECT_TRUE(memo_.lines.empty());
    // The refusal says why: the file's length and the lengths the unit takes.
    EXPECT_EQ(device_->ErrorString, "Programvaran b.bin passar inte enheten: filen är " +
                                        std::to_string(c.length) + " byte, enheten tar " + c.takes +
                                        " byte.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, SivrekFirmwareLengthTest,
    ::testing::Values(LengthCase{"Hw0Exact", 0, 65664, true},
                      LengthCase{"Hw0OneShort", 0, 65663, false, "65664"},
                      LengthCase{"Hw0OneLong", 0, 65665, false, "65664"},
                      LengthCase{"Hw3Exact", 3, 246912, true},
                      LengthCase{"Hw3OneShort", 3, 246911, false, "246912"},
                      // Other hardware: the installation programs the whole program, so a file
                      // without it is not offered.
                      LengthCase{"Hw1WholeProgram", 1, 246784, true},
                      LengthCase{"Hw1Small", 1, 1000, false, "246784 till 246912"},
                      LengthCase{"Hw1OneShortOfTheProgram", 1, 246783, false, "246784 till 246912"},
                      LengthCase{"Hw1Largest", 1, 246912, true},
                      LengthCase{"Hw1TooLarge", 1, 246913, false, "246784 till 246912"},
                      LengthCase{"Hw1OnlyATrailer", 1, 128, false, "246784 till 246912"},
                      LengthCase{"Hw1Empty", 1, 0, false, "246784 till 246912"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// What the installation would refuse is not offered: a program whose XOR byte is wrong.
TEST_F(SivrekFirmwareListTest, AProgramWithAWrongXorByteIsNotOffered) {
  Connect(SivrekUnit(1));
  Offer({"a.bin", "bad.bin"});
  Serve("sivrek/a.bin", SivrekFirmware(kLargeProgram, "first"));
  Serve("sivrek/bad.bin", SivrekFirmware(kLargeProgram, "bad", false));
  EXPECT_FALSE(device_->DownloadFirmwareList());
  EXPECT_EQ(device_->NumFW, 0);
  EXPECT_EQ(device_->ErrorString, "Programvaran bad.bin är skadad: kontrollsumman stämmer inte.");
}

TEST_F(SivrekFirmwareListTest, MissingImageEmptiesTheListWithAMessage) {
  Connect(SivrekUnit(1));
  Offer({"a.bin", "missing.bin"});
  Serve("sivrek/a.bin", SivrekFirmware(kLargeProgram, "first"));
  EXPECT_FALSE(device_->DownloadFirmwareList());
  EXPECT_EQ(device_->NumFW, 0);
  EXPECT_FALSE(device_->FirmwareListUsed);
  EXPECT_TRUE(MemoHas("Fel vid nedladdning av firmware missing.bin"));
}

// Firmware longer than any image (Sivrek 256 KiB, Pathvane 64 KiB) is a failed download,
// whether the server announces its length or sends it chunked.
struct OversizedFirmware {
  const char* name;
  // Chooses the unit and with it the way files are found: true serves a catalogue file, false lets
  // the service offer the name.
  bool pathvane;
  // In a chunked answer the total size is not known beforehand, so the limit has to hold while the
  // body is being read.
  web_loopback::sup::FileTransfer transfer;
};

class OversizedFirmwareTest : public FirmwareTest,
                              public ::testing::WithParamInterface<OversizedFirmware> {};

TEST_P(OversizedFirmwareTest, IsAFailedDownload) {
  const OversizedFirmware& c = GetParam();
  if (c.pathvane) {
    Connect(ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent));
    // The catalogue gives the hardware as decimal 65, which is the 0x41 of the image below, so the
    // line matches the unit and the download is attempted.
    Serve("quillon/fw.txt", "3,1,65,0,a.hex\r\n");
    // A sound image, then more bytes than a Pathvane file may have.
    std::vector<uint8_t> file = PathvaneFirmware(0x41);
    // 65537 bytes, one past the limit. Extra bytes after a sound image are otherwise accepted, as
    // PathvaneFirmwareAcceptedTest shows, so the size is the one reason left to refuse this file.
    file.resize((std::size_t{64} << 10) + 1, 0);
    Serve("quillon/a.hex", file, c.transfer);
  } else {
    Connect(SivrekUnit(1));
    Offer({"a.bin"});
    // 262145 bytes, again one past the limit.
    Serve("sivrek/a.bin", std::vector<uint8_t>((std::size_t{256} << 10) + 1, 0x11), c.transfer);
  }
  EXPECT_FALSE(device_->DownloadFirmwareList());
  EXPECT_EQ(device_->NumFW, 0);
  EXPECT_FALSE(device_->FirmwareListUsed);
  EXPECT_TRUE(device_->FirmwareList.empty());
  if (!c.pathvane) {
    // The length rule alone would refuse it without a message.
    EXPECT_TRUE(MemoHas("Fel vid nedladdning av firmware a.bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, OversizedFirmwareTest,
    ::testing::Values(
        OversizedFirmware{"SivrekAnnounced", false, web_loopback::sup::FileTransfer::WithLength},
        OversizedFirmware{"SivrekChunked", false, web_loopback::sup::FileTransfer::Chunked},
        OversizedFirmware{"PathvaneAnnounced", true, web_loopback::sup::FileTransfer::WithLength},
        OversizedFirmware{"PathvaneChunked", true, web_loopback::sup::FileTransfer::Chunked}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SivrekFirmwareListTest, NamesThatLeaveTheFolderAreNotFetched) {
  Connect(SivrekUnit(1));
  Offer({"../sivrek.txt"});
  // A file does exist where the name would lead from the sivrek folder. Zero file requests
  // therefore prove that the name itself was refused before anything was sent.
  Serve("sivrek.txt", std::string(300, 'x'));
  EXPECT_FALSE(device_->DownloadFirmwareList());
  EXPECT_EQ(web_->FileRequests(), 0u);
  EXPECT_TRUE(MemoHas("Fel vid nedladdning av firmware ../sivrek.txt"));
}

TEST_F(SivrekFirmwareListTest, ProtectedFolderNeedsTheCredentials) {
  Connect(SivrekUnit(1));
  Offer({"a.bin"});
  Serve("sivrek/a.bin", SivrekFirmware(kLargeProgram, "first"));
  ASSERT_TRUE(device_->DownloadFirmwareList());
  // The first request was refused, the second carried the stored credentials.
  std::vector<int> statuses;
  for (const auto& call : web_->Calls()) {
    if (call.file) statuses.push_back(call.status);
  }
  EXPECT_EQ(statuses, (std::vector<int>{401, 200}));
}

TEST_F(SivrekFirmwareListTest, ServiceFailureShowsTheListMessage) {
  Connect(SivrekUnit(1));
  web_loopback::sup::FailurePlan plan;
  plan.answer = web_loopback::sup::AnswerFault::NotJson;
  web_->SetPlan(plan);
  EXPECT_FALSE(device_->DownloadFirmwareList());
  EXPECT_TRUE(MemoHas("Kunde inte ladda hem en lista på tillgängliga programvaror"));
  EXPECT_EQ(device_->NumFW, 0);
}

TEST_F(SivrekFirmwareListTest, NonTextElementIsAFailedList) {
  Connect(SivrekUnit(1));
  web_->SetFirmwareAnswers("[\"a.bin\", 5]", {});
  EXPECT_FALSE(device_->DownloadFirmwareList());
  EXPECT_TRUE(MemoHas("Kunde inte ladda hem en lista på tillgängliga programvaror"));
}

TEST_F(SivrekFirmwareListTest, WithoutRestOrHttpNothingHappens) {
  Connect(SivrekUnit(1));
  // Dropped after Connect, so the unit is still connected and the missing service client is what
  // makes the call return false before any request.
  device_->Rest.reset();
  EXPECT_FALSE(device_->DownloadFirmwareList());
  EXPECT_TRUE(web_->Calls().empty());
}

// Cancelled while an image comes from a server that would take a minute for it: the fetch stops
// soon and fails as a broken one does, with its message; the unit was not written to.
TEST_F(SivrekFirmwareListTest, CancelledDownloadEndsLongBeforeTheServerWould) {
  Connect(SivrekUnit(1));
  Offer({"slow.bin"});
  web_->SetFile(std::string(web_loopback::kRoot) + "sivrek/slow.bin",
                SivrekFirmware(kLargeProgram, "Sivrek 2.0 c1"),
                web_loopback::sup::FileTransfer::Slow);
  const auto start = std::chrono::steady_clock::now();
  bool listed = true;
  {
    const server_content_test::CancelOnRequest cancel(*device_, *web_);
    listed = device_->DownloadFirmwareList();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, server_content_test::kWellBeforeTheEnd);
  EXPECT_FALSE(listed);
  EXPECT_EQ(device_->NumFW, 0);
  EXPECT_FALSE(device_->FirmwareListUsed);
  EXPECT_TRUE(MemoHas("Fel vid nedladdning av firmware slow.bin"));
  EXPECT_EQ(server_content_test::FilesSent(*web_), 1u);
  for (const ue::HeardCommand& command : unit_->Heard()) {
    EXPECT_NE(command.letter, 'd') << "the flash was written";
  }
}

class PathvaneFirmwareListTest : public FirmwareTest {
 protected:
  void SetUp() override { Connect(ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent)); }
  static constexpr uint8_t kHardware = 0x41;  // the emulated unit's
};

TEST_F(PathvaneFirmwareListTest, PersonalEntriesComeFirst) {
  // A line holds two version numbers, the hardware, a serial and the file name. Hardware may be
  // decimal or hexadecimal with $, so 65 and $41 both match 0x41. Serial 0 fits any unit and 12345
  // makes the entry personal; hardware 66, serial 999, the comment and the garbage are passed
  // over.
  Serve("quillon/fw.txt",
        "; Pathvane firmware\r\n"
        "3,1,65,0,general.hex\r\n"
        "3,2,$41,12345,personal.hex\r\n"
        "3,3,66,0,other-hardware.hex\r\n"
        "3,4,65,999,other-unit.hex\r\n"
        "garbage line\r\n");
  // Just the two matching files are served. If another line were let through, its download would
  // fail and empty the list.
  Serve("quillon/general.hex", PathvaneFirmware(kHardware, 1));
  Serve("quillon/personal.hex", PathvaneFirmware(kHardware, 2));
  ASSERT_TRUE(device_->DownloadFirmwareList());
  ASSERT_EQ(device_->NumFW, 2);
  EXPECT_EQ(device_->FirmwareList[0].Filename, "personal.hex");
  EXPECT_TRUE(device_->FirmwareList[0].personal);
  // The version comes from the catalogue line, 3 and 2 giving 3.2, and a personal entry gets a
  // different wording.
  EXPECT_EQ(device_->FirmwareList[0].Description,
            "Beställd uppdatering till Pathvane, Firmware 3.2");
  EXPECT_EQ(device_->FirmwareList[1].Filename, "general.hex");
  EXPECT_FALSE(device_->FirmwareList[1].personal);
  EXPECT_EQ(device_->FirmwareList[1].Description, "Pathvane Firmware 3.1");
  // Built again with the same arguments as the general file. The personal one was made with 2, so
  // a match shows that each buffer followed its entry when the order changed.
  const auto image = PathvaneFirmware(kHardware, 1);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), device_->FirmwareList[1].buffer.begin()));
}

struct PathvaneCase {
  const char* name;
  std::string catalogue;
  std::vector<uint8_t> image;
};

// Works on its own copy, so the argument stays whole. The input must not be empty, since pop_back
// on an empty vector is undefined.
std::vector<uint8_t> Shortened(std::vector<uint8_t> bytes) {
  bytes.pop_back();
  return bytes;
}

// The image followed by `count` more bytes (a file padded or with a trailer).
std::vector<uint8_t> Lengthened(std::vector<uint8_t> bytes, std::size_t count) {
  // The first added byte is 0xA5 and the next 0xA4. They are not zero, so a trailer copied into an
  // entry by mistake would break the zero-tail check in TakesTheImageFromTheFilesStart.
  for (std::size_t k = 0; k < count; ++k) bytes.push_back(static_cast<uint8_t>(0xA5 ^ k));
  return bytes;
}

class PathvaneFirmwareRefusedTest : public PathvaneFirmwareListTest,
                                    public ::testing::WithParamInterface<PathvaneCase> {};

TEST_P(PathvaneFirmwareRefusedTest, EmptiesTheList) {
  Serve("quillon/fw.txt", GetParam().catalogue);
  // The image is served as a.hex in every case; MissingImage gets its effect by naming b.hex in
  // the catalogue.
  Serve("quillon/a.hex", GetParam().image);
  EXPECT_FALSE(device_->DownloadFirmwareList());
  EXPECT_EQ(device_->NumFW, 0);
  EXPECT_FALSE(device_->FirmwareListUsed);
  EXPECT_TRUE(device_->FirmwareList.empty());
}

// NoMatchingLine returns false, although an empty offer is a success for a Sivrek unit. WrongSum
// passes false as the third argument of PathvaneFirmware, and ShortImage is one byte short, 24273.
// The two longer files show that 200 added bytes do not excuse a wrong sum or hardware id.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathvaneFirmwareRefusedTest,
    ::testing::Values(
        PathvaneCase{"NoMatchingLine", "3,1,66,0,a.hex\n", PathvaneFirmware(0x41)},
        PathvaneCase{"WrongSum", "3,1,65,0,a.hex\n", PathvaneFirmware(0x41, 3, false)},
        PathvaneCase{"WrongHardwareInImage", "3,1,65,0,a.hex\n", PathvaneFirmware(0x42)},
        PathvaneCase{"ShortImage", "3,1,65,0,a.hex\n", Shortened(PathvaneFirmware(0x41))},
        PathvaneCase{"LongerFileWithWrongSum", "3,1,65,0,a.hex\n",
                     Lengthened(PathvaneFirmware(0x41, 3, false), 200)},
        PathvaneCase{"LongerFileOfOtherHardware", "3,1,65,0,a.hex\n",
                     Lengthened(PathvaneFirmware(0x42), 200)},
        PathvaneCase{"HtmlPageWithStatus200", "3,1,65,0,a.hex\n",
                     std::vector<uint8_t>{'<', 'h', 't', 'm', 'l', '>'}},
        PathvaneCase{"MissingImage", "3,1,65,0,b.hex\n", PathvaneFirmware(0x41)},
        PathvaneCase{"UnsafeName", "3,1,65,0,../a.hex\n", PathvaneFirmware(0x41)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

class PathvaneFirmwareAcceptedTest : public PathvaneFirmwareListTest,
                                     public ::testing::WithParamInterface<PathvaneCase> {};

// The first 24274 bytes of the file are the image; its sum and hardware id decide, and bytes
// after it are not taken into the entry.
TEST_P(PathvaneFirmwareAcceptedTest, TakesTheImageFromTheFilesStart) {
  Serve("quillon/fw.txt", GetParam().catalogue);
  Serve("quillon/a.hex", GetParam().image);
  ASSERT_TRUE(device_->DownloadFirmwareList());
  ASSERT_EQ(device_->NumFW, 1);
  const std::vector<uint8_t>& buffer = device_->FirmwareList[0].buffer;
  const std::vector<uint8_t> image = PathvaneFirmware(0x41);
  // Needed before std::equal and before the iterator is moved on by image.size(), as both assume
  // the buffer is at least that long.
  ASSERT_GE(buffer.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(image.size()), buffer.end(),
                          [](uint8_t b) { return b == 0; }));
}

// File lengths of 24274, 24275 and 28370 bytes, which stay below the 64 KiB limit.
INSTANTIATE_TEST_SUITE_P(Cases, PathvaneFirmwareAcceptedTest,
                         ::testing::Values(PathvaneCase{"ExactImage", "3,1,65,0,a.hex\n",
                                                        PathvaneFirmware(0x41)},
                                           PathvaneCase{"OneByteMore", "3,1,65,0,a.hex\n",
                                                        Lengthened(PathvaneFirmware(0x41), 1)},
                                           PathvaneCase{"TrailerAfterTheImage", "3,1,65,0,a.hex\n",
                                                        Lengthened(PathvaneFirmware(0x41), 4096)}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Nothing is served, so fw.txt itself cannot be fetched. That is a failure and not an empty list.
TEST_F(PathvaneFirmwareListTest, MissingCatalogueIsFalse) {
  EXPECT_FALSE(device_->DownloadFirmwareList());
  EXPECT_EQ(device_->NumFW, 0);
}

}  // namespace
}  // namespace firmware_test
