// Pressing the send button of the real window: the data folder is packed and
// sent to the loopback support service; the button's caption tells how it
// went.
#include <QTimer>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

#include "upload_window_fixture.h"

namespace upload_window {
namespace {

// The kB figure is left open because it depends on how well the data compresses. The match must
// cover the whole caption, so the parentheses and dots are escaped to stand for themselves.
constexpr char kSizeCaptionPattern[] = "Överför datamappen \\([0-9]+ kB\\)\\.\\.\\.";
constexpr char kRetry[] = "Ingen kontakt med Kvarnlund, försöker igen...";
constexpr char kNotAccepted[] = "FEL: Servern tog inte emot filen";
constexpr char kWaitForTransfer[] = "Vänta tills överföringen till Kvarnlund är klar.";

// The simplest good run: three names are drawn, one for each possible attempt, and only the first
// is used because the first attempt succeeds.
TEST_F(UploadWindowTest, FirstAttemptAcceptedSendsTheDataFilesInOrder) {
  const std::vector<ZipEntry> expected = FillDataFolder();
  StartService(upload_tests::Pki().good);
  OpenWindow();

  SendAndWait();

  // Fatal on a wrong count, since the lines below index into the names.
  ASSERT_EQ(expected_names_.size(), 3u);
  EXPECT_EQ(form_->Button3->Caption(), "KLART! Överfört: " + expected_names_[0]);
  EXPECT_EQ(Count(kRetry), 0);
  EXPECT_TRUE(pauses_.empty());
  EXPECT_TRUE(std::regex_match(size_caption_, std::regex(kSizeCaptionPattern))) << size_caption_;
  // Progress must show both ends of the transfer exactly once; a repeated 0 % would mean a second
  // attempt had begun.
  EXPECT_EQ(Count("Överför datamappen: 0 %"), 1);
  EXPECT_EQ(Count("Överför datamappen: 100 %"), 1);
  EXPECT_EQ(AttemptNames(), std::vector<std::string>{expected_names_[0]});

  const auto files = service_->CompletedFiles();
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(files.begin()->first, expected_names_[0]);
  // Comparing the vectors checks the entries' names, contents and order in one go.
  EXPECT_EQ(ReadZip(files.begin()->second), expected);
  // The size caption shows the archive's size in whole kB.
  EXPECT_EQ(size_caption_, "Överför datamappen (" +
                               std::to_string(files.begin()->second.size() / 1024) + " kB)...");
  // After a result the window must be ready for the next press, so both the button and the flag
  // are back in their idle state.
  EXPECT_TRUE(form_->Button3->isEnabled());
  EXPECT_FALSE(form_->Uploading);
}

TEST_F(UploadWindowTest, EveryChunkRefusedMeansThreeAttemptsAndTwoPauses) {
  FillDataFolder();
  sup::FailurePlan plan;
  plan.refuse_every_chunk = true;
  StartService(upload_tests::Pki().good, plan);
  OpenWindow();

  SendAndWait();

  EXPECT_EQ(form_->Button3->Caption(), kNotAccepted);
  EXPECT_EQ(AttemptNames(), expected_names_);
  EXPECT_EQ(Count(kRetry), 2);
  // A pause comes between attempts, not after the last: three attempts leave two gaps of 2000 ms
  // each.
  EXPECT_EQ(pauses_, (std::vector<int64_t>{2000, 2000}));
  EXPECT_TRUE(service_->CompletedFiles().empty());
  // Each attempt starts at 0 %; a refused chunk shows no further progress.
  EXPECT_EQ(ui_.captions.back(), kNotAccepted);
  // The list is compared whole, so packing and size captions must not be in it; the size caption
  // is checked through size_caption_ instead.
  EXPECT_EQ(ui_.captions,
            (std::vector<std::string>{"Överför datamappen: 0 %", kRetry, "Överför datamappen: 0 %",
                                      kRetry, "Överför datamappen: 0 %", kNotAccepted}));
}

TEST_F(UploadWindowTest, ReachableOnlyAtTheThirdAttemptNamesTheThirdName) {
  const std::vector<ZipEntry> expected = FillDataFolder();
  sup::FailurePlan plan;
  // Attempts one and two get HTTP 500 and the third goes through, so the accepted file carries the
  // name at index 2 and two pauses lie before it.
  plan.fail_first_attempts = 2;
  plan.attempt_fault = sup::AttemptFault::Http500;
  StartService(upload_tests::Pki().good, plan);
  OpenWindow();

  SendAndWait();

  EXPECT_EQ(form_->Button3->Caption(), "KLART! Överfört: " + expected_names_[2]);
  EXPECT_EQ(Count(kRetry), 2);
  EXPECT_EQ(pauses_.size(), 2u);
  const auto files = service_->CompletedFiles();
  // Fatal when the name is absent, because at() on the next line would throw.
  ASSERT_EQ(files.count(expected_names_[2]), 1u);
  EXPECT_EQ(ReadZip(files.at(expected_names_[2])), expected);
}

TEST_F(UploadWindowTest, RealPauseLastsAboutTwoSeconds) {
  FillDataFolder();
  sup::FailurePlan plan;
  plan.fail_first_attempts = 1;
  StartService(upload_tests::Pki().good, plan);
  OpenWindow();
  // Puts the real sleep in place of the pause the window was opened with, so that the retry takes
  // real time and can be measured.
  form_->RetryPause = platform::SleepMs;

  const int64_t started = platform::MonotonicMs();
  SendAndWait();
  const int64_t elapsed = platform::MonotonicMs() - started;

  EXPECT_EQ(form_->Button3->Caption(), "KLART! Överfört: " + expected_names_[1]);
  // One failed attempt gives one pause of 2000 ms, which sets the lower bound. The upper bound is
  // wide so that a slow machine does not fail the test.
  EXPECT_GE(elapsed, 2000);
  EXPECT_LT(elapsed, 60000);
}

TEST_F(UploadWindowTest, CloseIsRefusedWhileSending) {
  FillDataFolder();
  sup::FailurePlan plan;
  // The delay keeps the upload running long enough for the close request below to fall inside it.
  plan.delay_ms = 1500;  // every request answers late
  StartService(upload_tests::Pki().good, plan);
  OpenWindow();
  form_->show();

  // A plain click instead of SendAndWait: packing is over when it returns, but the transfer is
  // still under way, which is the state this test needs.
  form_->Button3->click();
  ASSERT_TRUE(form_->Uploading);
  // QWidget::close() returns false when the window ignores the close event, and the window then
  // stays visible.
  EXPECT_FALSE(form_->close());
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(ui_.messages, std::vector<std::string>{kWaitForTransfer});
  EXPECT_FALSE(form_->Button3->isEnabled());

  ASSERT_TRUE(tests::ProcessEventsUntil([this] { return !form_->Uploading; }, 120));
  EXPECT_TRUE(form_->close());
  // Still the one message from the refused close; the accepted close adds none.
  EXPECT_EQ(ui_.messages.size(), 1u);
}

TEST_F(UploadWindowTest, PressingAgainAfterAResultSendsUnderNewNames) {
  FillDataFolder();
  StartService(upload_tests::Pki().good);
  OpenWindow();
  SendAndWait();
  // Copied now, because expected_names_ is read again after the second send and must then stand
  // for the new names.
  const std::string first = expected_names_[0];

  // The clock counts in days, so 1/86400 moves it on by one second.
  clock_.Set(clock_.Now() + 1.0 / 86400);
  SendAndWait();

  EXPECT_EQ(form_->Button3->Caption(), "KLART! Överfört: " + expected_names_[0]);
  EXPECT_EQ(AttemptNames(), (std::vector<std::string>{first, expected_names_[0]}));
}

TEST_F(UploadWindowTest, EmptyDataFolderSendsNothing) {
  StartService(upload_tests::Pki().good);
  OpenWindow();

  form_->Button3->click();

  // Read straight after the click with no event handling in between, so the refusal must happen
  // inside the click handler itself.
  EXPECT_EQ(form_->Button3->Caption(), "Inga datafiler hittades i datamappen");
  EXPECT_TRUE(form_->Button3->isEnabled());
  EXPECT_FALSE(form_->Uploading);
  EXPECT_TRUE(service_->Calls().empty());
}

TEST_F(UploadWindowTest, ArchiveTooLargeForTheChunkOffsetsIsRefusedBeforeSending) {
  StartService(upload_tests::Pki().good);
  OpenWindow();
  // StartUploadJob is called directly here, so the test first sets the busy state a click would
  // leave. The checks below then prove that the refusal itself undoes it.
  form_->Button3->setEnabled(false);
  form_->Uploading = true;
  auto archive = std::make_unique<platform::MemoryStream>();
  // Exactly 2 GB, the limit the caption names: 2^31 is one more than the largest signed 32-bit
  // number, 2147483647.
  archive->SetSize(std::size_t{2147483648u});

  app::StartUploadJob(*form_, std::move(archive), app::DrawArchiveNames());

  EXPECT_EQ(form_->Button3->Caption(),
            "FEL: Datamappen är för stor för att skickas (2 GB eller mer)");
  EXPECT_TRUE(form_->Button3->isEnabled());
  EXPECT_FALSE(form_->Uploading);
  // The condition never holds, so events are handled for the full time and a request sent late
  // would still be counted.
  tests::ProcessEventsUntil([] { return false; }, 1);
  EXPECT_TRUE(service_->Calls().empty());
}

// A bad answer of the service is a failed attempt like any other: three
// attempts, the failure caption, the worker ends.
class BadAnswerTest : public UploadWindowTest,
                      public ::testing::WithParamInterface<sup::AnswerFault> {};

TEST_P(BadAnswerTest, FailsEveryAttemptAndReportsIt) {
  FillDataFolder();
  sup::FailurePlan plan;
  plan.answer = GetParam();
  StartService(upload_tests::Pki().good, plan);
  OpenWindow();

  SendAndWait();

  EXPECT_EQ(form_->Button3->Caption(), kNotAccepted);
  EXPECT_EQ(Count(kRetry), 2);
  EXPECT_EQ(AttemptNames(), expected_names_);
  EXPECT_TRUE(service_->CompletedFiles().empty());
}

// Each fault runs as a test of its own with a fresh window and service, and all share the same
// expected outcome.
INSTANTIATE_TEST_SUITE_P(Faults, BadAnswerTest,
                         ::testing::Values(sup::AnswerFault::NotJson, sup::AnswerFault::NoResult,
                                           sup::AnswerFault::WrongType, sup::AnswerFault::EmptyBody,
                                           sup::AnswerFault::RedirectAway,
                                           sup::AnswerFault::DropMidBody, sup::AnswerFault::Http500,
                                           sup::AnswerFault::ErrorJson));

TEST_F(UploadWindowTest, SlowServiceIsAFailedAttempt) {
  FillDataFolder();
  sup::FailurePlan plan;
  // Longer than the client's stall allowance, which counts over the last
  // seconds of the transfer, sending included.
  plan.delay_ms = 9000;
  StartService(upload_tests::Pki().good, plan);
  OpenWindow();
  // Far below the 9000 ms delay, so each attempt ends by the client's timeout and not by an
  // answer.
  form_->DSRestConnection1->SetTimeouts(2000, 1000);

  SendAndWait();

  // The service may still store what it received; the client has given up.
  EXPECT_EQ(form_->Button3->Caption(), kNotAccepted);
  EXPECT_EQ(Count(kRetry), 2);
  EXPECT_EQ(AttemptNames(), expected_names_);
}

TEST_F(UploadWindowTest, UnreachableServiceIsAFailedAttempt) {
  FillDataFolder();
  StartService(upload_tests::Pki().good);
  OpenWindow();
  // Stopped only after the window is open, so the window is set up for a service that then
  // disappears. Attempt names are not checked, as a stopped service receives none.
  service_->Stop();

  SendAndWait();

  EXPECT_EQ(form_->Button3->Caption(), kNotAccepted);
  EXPECT_EQ(Count(kRetry), 2);
}

// Random bytes: packing stores them, quickly.
std::string NoiseBytes(std::size_t size) {
  // The fixed seed makes equal sizes give equal bytes, so a test can build the expected content
  // again instead of keeping it.
  std::mt19937 generator(17);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

// Random letters of a small alphabet: they shrink, so Deflate searches all of them, which takes
// many turns of event handling for a large file.
std::string SlowToCompressBytes(std::size_t size) {
  std::mt19937 generator(17);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>('A' + generator() % 16);
  return bytes;
}

// While one large file is packed, the window goes on handling events: every
// close request is refused at once with the wait message, as during the
// upload, and the send then goes on as usual.
TEST_F(UploadWindowTest, CloseIsRefusedWhilePackingAndTheWindowKeepsAnswering) {
  WriteFile(home_.DataFolder() + "large.bin", SlowToCompressBytes(std::size_t{24} << 20));
  StartService(upload_tests::Pki().good);
  OpenWindow();
  form_->show();

  struct Answer {
    bool uploading;
    bool button_enabled;
    bool closed;
  };
  std::vector<Answer> answers;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (form_->Button3->Caption() != "Komprimerar fil: large.bin") return;
    answers.push_back({form_->Uploading, form_->Button3->isEnabled(), form_->close()});
  });
  timer.start();
  SendAndWait();
  timer.stop();

  // Packing the one file spans many turns of event handling, not one.
  ASSERT_GE(answers.size(), 2u);
  for (const Answer& answer : answers) {
    EXPECT_TRUE(answer.uploading);
    EXPECT_FALSE(answer.button_enabled);
    EXPECT_FALSE(answer.closed);
  }
  EXPECT_EQ(ui_.messages, std::vector<std::string>(answers.size(), kWaitForTransfer));
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(form_->Button3->Caption(), "KLART! Överfört: " + expected_names_[0]);
  ASSERT_EQ(service_->CompletedFiles().size(), 1u);
  EXPECT_EQ(ReadZip(service_->CompletedFiles().begin()->second),
            (std::vector<ZipEntry>{{"large.bin", SlowToCompressBytes(std::size_t{24} << 20)}}));
  EXPECT_TRUE(form_->close());
}

// Files before it are already compressing when the one that cannot be read
// is reached: the packing fails as a whole and nothing reaches the service.
TEST_F(UploadWindowTest, FileThatCannotBeReadInTheMiddleSendsNothing) {
  const std::string folder = home_.DataFolder();
  for (int i = 0; i < 9; ++i)
    WriteFile(folder + "trip" + std::to_string(i) + ".bin",
              NoiseBytes(static_cast<std::size_t>(300000 + i)));
  WriteFile(folder + "category.dat", "Arbete;Privat\n");
  // Directory iteration has no specified order, so the names are taken as the file system lists
  // them and not sorted.
  const auto bins = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().extension() == ".bin") names.push_back(entry.path().filename().string());
    return names;
  };
  // The fifth of nine names, picked by its place in the listing and not by its number.
  const std::string failing = bins()[4];
  std::filesystem::remove(folder + failing);
  // A directory under the same name cannot be read as a file, even by root, whom a permission
  // change would not stop.
  std::filesystem::create_directory(folder + failing);
  // Listed again because making the entry anew can move it. The test only means something if other
  // files still come before and after it.
  const auto listing = bins();
  const auto at = std::find(listing.begin(), listing.end(), failing) - listing.begin();
  ASSERT_GT(at, 0);
  ASSERT_LT(at, static_cast<long>(listing.size()) - 1);
  StartService(upload_tests::Pki().good);
  OpenWindow();

  form_->Button3->click();

  EXPECT_EQ(form_->Button3->Caption(), "FEL: Kunde inte packa datamappen (Cannot read file \"" +
                                           failing + "\": Is a directory)");
  EXPECT_TRUE(form_->Button3->isEnabled());
  EXPECT_FALSE(form_->Uploading);
  tests::ProcessEventsUntil([] { return false; }, 1);  // anything late would show here
  EXPECT_TRUE(service_->Calls().empty());
  EXPECT_TRUE(ui_.messages.empty());
}

}  // namespace
}  // namespace upload_window
