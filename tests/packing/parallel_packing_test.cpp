// Packing with several files compressing at once on a pool of four workers:
// the archive is exactly what a zip reader expects, and a file that cannot
// be read anywhere in the folder still fails the whole packing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "data_folder_archive.h"
#include "entry_compression.h"
#include "packing/data_folder_packing.h"
#include "packing_test_support.h"
#include "platform/headless_ui.h"
#include "platform/timing.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::ListingOrder;
using testing::RandomBytes;
using testing::ReadArchive;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Adds numbered lines until the size is reached, then cuts the last one. Repetitive(5, "s") builds
// "s 0\ns 1\n" and keeps "s 0\ns". The counter wraps at 1000, so long texts repeat and compress
// well.
std::string Repetitive(std::size_t size, const std::string& tag) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += tag + ' ' + std::to_string(i % 1000) + '\n';
  text.resize(size);
  return text;
}

// Checks what the standard's readers check and more: Python's zipfile reads
// every entry with its CRC; every local header sits right where the one
// before it ends, with no gap, and the central directory right after the
// last entry; non-empty entries are Deflate; no general-purpose flag is set.
constexpr char kReaderCheck[] = R"(
import struct, sys, zipfile
data = open(sys.argv[1], 'rb').read()
archive = zipfile.ZipFile(sys.argv[1])
assert archive.testzip() is None, 'bad CRC'
end = data.rfind(b'PK\x05\x06')
directory_start = struct.unpack('<I', data[end + 16:end + 20])[0]
position = 0
for info in archive.infolist():
    assert info.header_offset == position, (info.filename, info.header_offset, position)
    signature, flags, method, name_length, extra_length = struct.unpack(
        '<I2xHH16xHH', data[position:position + 30])
    assert signature == 0x04034b50, info.filename
    assert data[position + 30:position + 30 + name_length].decode() == info.filename
    assert flags == 0 and info.flag_bits == 0, info.filename
    assert method == info.compress_type
    assert info.file_size == 0 or info.compress_type == zipfile.ZIP_DEFLATED, info.filename
    position += 30 + name_length + extra_length + info.compress_size
assert position == directory_start, (position, directory_start)
)";

// Installs a headless UI with four workers and packs a folder on disk, collecting the captions
// reported on the way. The archive and the check script go beside the data folder, inside the same
// temporary folder, so they are not part of what is packed.
class ParallelPackingTest : public ::testing::Test {
 protected:
  // TearDown uninstalls the UI before the fixture's members are destroyed, so the installed
  // pointer does not outlive ui_.
  void SetUp() override { platform::InstallUi(&ui_); }
  void TearDown() override { platform::InstallUi(nullptr); }

  PackingResult Pack() {
    // The callback is expected on the main thread, which is why captions_ has no lock. Pack
    // returns the finished result, so a test can read the captions straight afterwards.
    return PackDataFolder(data_.string() + "/", [this](const std::string& caption) {
      EXPECT_TRUE(ui_.IsMainThread());
      captions_.push_back(caption);
    });
  }

  platform::HeadlessUi ui_{4};
  // temp_ has to be declared before data_, because members are initialised in declaration order
  // and data_ is built from its path.
  TempFolder temp_;
  fs::path data_ = temp_.Path() / "Tripbook";
  std::vector<std::string> captions_;
};

TEST_F(ParallelPackingTest, ArchiveOfEmptyTinyAndLargeFilesIsWhatAReaderExpects) {
  // More pieces than can compress at once, some files of many pieces.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"empty.bin", ""},
      {"one.bin", "x"},
      {"tiny.bin", "Arbete;Privat"},
      {"noise.bin", RandomBytes(3 << 20, 1)},
      {"journal.bin", Repetitive(5 << 20, "journal")},
      {"large.bin", Repetitive(100 * kPieceBytes + 4097, "large")},
      {"large noise.bin", RandomBytes(100 * kPieceBytes + 1, 2)},
      {"category.dat", Repetitive(48 << 10, "category")},
      {"backup/empty.bin", ""},
      {"backup/old.bin", RandomBytes(700000, 3)},
      {"backup/older.bin", Repetitive(9 << 20, "older")},
  };
  for (const auto& [path, content] : files) WriteFile(data_ / path, content);
  for (int i = 0; i < 12; ++i)
    WriteFile(data_ / ("small" + std::to_string(i) + ".bin"),
              Repetitive(static_cast<std::size_t>(i) * 1000, "s"));

  const PackingResult result = Pack();

  ASSERT_EQ(result.outcome, PackingOutcome::kPacked) << result.error_message;
  std::vector<std::string> expected;
  for (const auto& name : ListingOrder(data_))
    if (name.ends_with(".bin")) expected.push_back(name);
  expected.push_back("category.dat");
  for (const auto& name : ListingOrder(data_ / "backup")) expected.push_back("backup/" + name);
  EXPECT_EQ(result.file_count, static_cast<int32_t>(expected.size()));

  const auto read = ReadArchive(result.archive->Bytes());
  std::vector<std::string> names, expected_captions;
  for (const auto& entry : read) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.content, ReadFile(data_ / entry.name)) << entry.name;
    EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
  }
  EXPECT_EQ(names, expected);
  for (const auto& name : expected)
    expected_captions.push_back(kCompressingFileCaption + fs::path(name).filename().string());
  EXPECT_EQ(captions_, expected_captions);

  const fs::path zip_path = temp_.Path() / "archive.zip";
  WriteFile(zip_path, std::string(result.archive->Bytes().begin(), result.archive->Bytes().end()));
  if (std::system("unzip -v >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tq '" + zip_path.string() + "' >/dev/null").c_str()), 0);
  }
  if (std::system("python3 -c '' 2>/dev/null") == 0) {
    const fs::path script = temp_.Path() / "check.py";
    WriteFile(script, kReaderCheck);
    EXPECT_EQ(
        std::system(("python3 '" + script.string() + "' '" + zip_path.string() + "'").c_str()), 0);
  }
}

// A pool that always keeps up: each piece's job runs at once on the thread
// that hands it out and takes longer than the interval between two turns of
// event handling, so that only the clock can call for a turn.
class SlowInlinePoolUi : public platform::HeadlessUi {
 public:
  void RunOnPool(std::function<void()> job) override {
    const int64_t start = platform::MonotonicUs();
    job();
    while (platform::MonotonicUs() - start <= kEventIntervalMs * 1000) platform::SleepMs(1);
    Note(IsMainThread() ? "piece" : "piece elsewhere");
  }
  void ProcessPendingEvents() override {
    EXPECT_TRUE(IsMainThread());
    Note("events");
    HeadlessUi::ProcessPendingEvents();
  }
  std::vector<std::string> Log() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }

 private:
  void Note(const char* what) {
    std::lock_guard lock(log_mutex_);
    log_.push_back(what);
  }
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

TEST_F(ParallelPackingTest, EventsRunBetweenPiecesOfALargeFileWhenThePoolKeepsUp) {
  SlowInlinePoolUi ui;
  platform::InstallUi(&ui);
  // More pieces than may be in flight, so that the writer hands out some.
  const std::size_t pieces = kPiecesInFlight + 4;
  WriteFile(data_ / "large.bin", Repetitive(pieces * kPieceBytes, "large"));

  const PackingResult result = Pack();

  platform::InstallUi(&ui_);
  ASSERT_EQ(result.outcome, PackingOutcome::kPacked) << result.error_message;
  const auto read = ReadArchive(result.archive->Bytes());
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].content, ReadFile(data_ / "large.bin"));
  const std::vector<std::string> log = ui.Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& entry) { return entry.starts_with("piece"); }),
            static_cast<std::ptrdiff_t>(pieces));
  std::vector<std::string> on_main;  // what the calling thread did, in order
  for (const std::string& entry : log)
    if (entry != "piece elsewhere") on_main.push_back(entry);
  ASSERT_FALSE(on_main.empty());
  EXPECT_EQ(on_main.front(), "events");  // with the file's caption
  for (std::size_t i = 1; i < on_main.size(); ++i)
    EXPECT_FALSE(on_main[i - 1] == "piece" && on_main[i] == "piece")
        << "two pieces handed out without a turn between them, at " << i;
}

// One way to make a file unreadable, with the end of the error text it must give.
struct MiddleFailureCase {
  const char* label;
  enum Kind { kFolder, kPipe, kDanglingLink } kind;
  std::string message_end;  // after "Cannot ... file \"<name>\""
};

void PrintTo(const MiddleFailureCase& c, std::ostream* out) {
  *out << c.label;
}

class MiddleFailureTest : public ParallelPackingTest,
                          public ::testing::WithParamInterface<MiddleFailureCase> {};

// The files before it are compressing or compressed when the failing one is
// reached; none of it is kept.
TEST_P(MiddleFailureTest, FailsTheWholePackingWithTheFilesCaption) {
  const MiddleFailureCase& c = GetParam();
  // Fifteen incompressible files give the four workers plenty to do both before and after the
  // failing one.
  for (int i = 0; i < 15; ++i)
    WriteFile(data_ / ("trip" + std::to_string(i) + ".bin"),
              RandomBytes(400000, static_cast<uint32_t>(i)));
  WriteFile(data_ / "category.dat", "Arbete;Privat");
  WriteFile(data_ / "backup" / "old.bin", "old");
  // The listing is saved before the replacement, both to choose the middle file in packing order
  // and to compare with afterwards.
  const auto listing = ListingOrder(data_);
  std::vector<std::string> bins;
  for (const auto& name : listing)
    if (name.ends_with(".bin")) bins.push_back(name);
  // With 15 names the index is 15 / 2 = 7, so seven files come before the failing one and seven
  // after it.
  const std::string failing = bins[bins.size() / 2];
  // The name must be free before a folder, pipe or link can take it. Recreating it may move it
  // within the listing, hence the check after the switch.
  fs::remove(data_ / failing);
  switch (c.kind) {
    case MiddleFailureCase::kFolder:
      fs::create_directory(data_ / failing);
      break;
    case MiddleFailureCase::kPipe:
      // Opening a pipe for reading normally blocks until a writer appears, and no writer ever
      // comes here, so the packing must turn it down without waiting.
      ASSERT_EQ(mkfifo((data_ / failing).c_str(), 0600), 0);
      break;
    case MiddleFailureCase::kDanglingLink:
      // The link itself is listed like a file, but its target does not exist, so the failure comes
      // at opening.
      fs::create_symlink("nowhere.bin", data_ / failing);
      break;
  }
  ASSERT_EQ(ListingOrder(data_), listing);  // the failing one is still in the middle

  const PackingResult result = Pack();

  EXPECT_EQ(result.outcome, PackingOutcome::kFailed);
  EXPECT_EQ(result.archive, nullptr);
  EXPECT_EQ(result.file_count, 0);
  // A folder and a pipe are reported as read failures; the dangling link is reported as an open
  // failure.
  const std::string verb = c.kind == MiddleFailureCase::kDanglingLink ? "open" : "read";
  const std::string message = "Cannot " + verb + " file \"" + failing + "\": " + c.message_end;
  EXPECT_EQ(result.error_message, message);
  std::vector<std::string> expected_captions;
  // Captions follow listing order up to and including the failing file, and the failure caption
  // closes the list. With the eighth of 15 files failing that makes 8 + 1 = 9 captions, and later
  // files must not be announced even if workers had begun on them.
  for (const auto& name : bins) {
    expected_captions.push_back(kCompressingFileCaption + name);
    if (name == failing) break;
  }
  expected_captions.push_back(kPackingFailedCaptionStart + message + kPackingFailedCaptionEnd);
  EXPECT_EQ(captions_, expected_captions);
}

const MiddleFailureCase kMiddleFailureCases[] = {
    {"Folder", MiddleFailureCase::kFolder, "Is a directory"},
    {"Pipe", MiddleFailureCase::kPipe, "not a regular file"},
    {"DanglingLink", MiddleFailureCase::kDanglingLink, "No such file or directory"},
};

// The label becomes part of the test name, so it must be unique and made of characters that
// googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Kinds, MiddleFailureTest, ::testing::ValuesIn(kMiddleFailureCases),
                         [](const auto& test_info) { return std::string(test_info.param.label); });

}  // namespace
}  // namespace app
