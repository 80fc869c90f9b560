/*
 * Builds real data folders on disk, packs them and compares the resulting archive, counts,
 * captions and error texts with what the folder should give. Tables of cases drive three outcomes:
 * packed, nothing to send and failed. Each case lists the items that Create puts on disk before
 * Pack runs and collects the captions. Expected entries follow the folder's own listing order,
 * which is read at run time because the file system decides it. The single tests at the end cover
 * the path form, the handling of pending events and a check by an outside tool.
 */
#include "packing/data_folder_packing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "packing_test_support.h"
#include "platform/headless_ui.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveEntry;
using testing::ListingOrder;
using testing::ReadArchive;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Something to put into the data folder before packing.
struct Item {
  enum Kind { kFile, kEmptyFile, kFolder, kLinkTo, kFifo } kind;
  std::string path;    // relative to the data folder
  std::string target;  // kLinkTo: where the link points, relative to the link
};

// Partly repetitive content that differs from file to file.
std::string ContentFor(const std::string& path) {
  // The path is part of each record, so content stored under the wrong name is noticed. The
  // numbers are squares modulo 977, for instance 32 * 32 = 1024 gives 47, which vary while the
  // path repeats and leaves something to compress.
  std::string content;
  for (int i = 0; i < 400; ++i) content += path + ':' + std::to_string(i * i % 977) + ';';
  return content;
}

// Makes the items in list order. An empty list creates nothing, not even the data folder, and the
// case for a missing folder depends on that. Links and pipes get their parent folder here, while
// for files that is left to WriteFile.
void Create(const fs::path& data, const std::vector<Item>& items) {
  for (const Item& item : items) {
    const fs::path path = data / item.path;
    switch (item.kind) {
      case Item::kFile:
        WriteFile(path, ContentFor(item.path));
        break;
      case Item::kEmptyFile:
        WriteFile(path, "");
        break;
      case Item::kFolder:
        fs::create_directories(path);
        break;
      case Item::kLinkTo:
        fs::create_directories(path.parent_path());
        // The target is stored as given and need not exist, which is how dangling and
        // self-referring links are made.
        fs::create_symlink(item.target, path);
        break;
      case Item::kFifo:
        fs::create_directories(path.parent_path());
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    }
  }
}

// Builds the expected caption from the same constant as the packing code, so these tests pin its
// use and not its wording.
std::string Compressing(const std::string& name) {
  return kCompressingFileCaption + name;
}

// Keeps a headless user interface installed while packing runs and collects the captions. The
// interface is a member, so TearDown has to uninstall it before the fixture is destroyed.
class PackingTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::InstallUi(&ui_); }
  void TearDown() override { platform::InstallUi(nullptr); }

  // The data folder as the window keeps it: with a trailing delimiter.
  std::string HomePath() const { return data_.string() + "/"; }

  // Packs on the calling thread and checks that each caption arrives on the main thread, where a
  // window could be updated.
  PackingResult Pack() {
    return PackDataFolder(HomePath(), [this](const std::string& caption) {
      EXPECT_TRUE(ui_.IsMainThread());
      captions_.push_back(caption);
    });
  }

  // The entries the data folder should give, in archive order: its "*.bin"
  // names, then "category.dat", then the "*.bin" names of "backup", each
  // group in listing order.
  std::vector<std::string> ExpectedEntries(std::vector<std::string> top_bins, bool category,
                                           std::vector<std::string> backup_bins) const {
    // Sorts the names by their place in the folder's actual listing, so a case may give them in
    // whatever order reads best. A name absent from the listing gets the end position and sorts
    // last; the later comparison with the archive then reports it.
    const auto in_listing_order = [](const fs::path& folder, std::vector<std::string>& names) {
      const auto listing = ListingOrder(folder);
      const auto place = [&](const std::string& name) {
        return std::find(listing.begin(), listing.end(), name) - listing.begin();
      };
      std::sort(names.begin(), names.end(),
                [&](const auto& a, const auto& b) { return place(a) < place(b); });
    };
    std::vector<std::string> entries;
    if (!top_bins.empty()) in_listing_order(data_, top_bins);
    entries = top_bins;
    if (category) entries.push_back("category.dat");
    // Lists the subfolder only when names are expected from it, because in several cases "backup"
    // is missing or is a plain file.
    if (!backup_bins.empty()) in_listing_order(data_ / "backup", backup_bins);
    for (const auto& name : backup_bins) entries.push_back("backup/" + name);
    return entries;
  }

  // Compares a packed result with the files still on disk, so the data folder must not change
  // between packing and this call. The captions are compared too, which means it suits one packing
  // per test.
  void ExpectArchiveHolds(const PackingResult& result, const std::vector<std::string>& entries) {
    ASSERT_EQ(result.outcome, PackingOutcome::kPacked) << result.error_message;
    ASSERT_NE(result.archive, nullptr);
    EXPECT_EQ(result.file_count, static_cast<int32_t>(entries.size()));
    // The archive must be handed over rewound, so that a reader starts at its first byte.
    EXPECT_EQ(result.archive->Position(), 0u);
    const std::vector<ArchiveEntry> read = ReadArchive(result.archive->Bytes());
    std::vector<std::string> names;
    for (const auto& entry : read) names.push_back(entry.name);
    ASSERT_EQ(names, entries);
    for (const auto& entry : read) {
      // Reading through the entry's name follows links on disk as well, so a linked file is
      // expected to hold its target's content and not the link.
      EXPECT_EQ(entry.content, ReadFile(data_ / entry.name)) << entry.name;
      // An empty entry has nothing to compress, so its method is left open.
      if (!entry.content.empty()) {
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
      }
    }
    // Captions show the bare file name: the entry "backup/b1.bin" is announced as "b1.bin".
    // Comparing the whole list also rules out extra captions, such as one after the last file.
    std::vector<std::string> expected_captions;
    for (const auto& entry : entries)
      expected_captions.push_back(Compressing(fs::path(entry).filename().string()));
    EXPECT_EQ(captions_, expected_captions);
  }

  platform::HeadlessUi ui_{1};
  TempFolder temp_;
  // Initialised from temp_, so it must stay declared after it. The folder is only named here;
  // Create brings it into being.
  fs::path data_ = temp_.Path() / "Tripbook";
  std::vector<std::string> captions_;
};

// A folder to build and the names that should be packed from it. Names under backup_bins are given
// without the folder prefix, which ExpectedEntries adds.
struct PackedCase {
  const char* label;
  std::vector<Item> items;
  std::vector<std::string> top_bins;
  bool category;
  std::vector<std::string> backup_bins;
};

// GoogleTest finds this overload by the argument's type and uses it in its messages; without it a
// failing case would be printed as raw bytes.
void PrintTo(const PackedCase& c, std::ostream* out) {
  *out << c.label;
}

class PackedFolderTest : public PackingTest, public ::testing::WithParamInterface<PackedCase> {};

TEST_P(PackedFolderTest, ArchiveHoldsExactlyTheDataFilesInOrder) {
  const PackedCase& c = GetParam();
  Create(data_, c.items);
  const PackingResult result = Pack();
  ExpectArchiveHolds(result, ExpectedEntries(c.top_bins, c.category, c.backup_bins));
}

// The cases fix the matching rules: names are compared with exact case, the ending must be last,
// and only the top folder and "backup" are searched. In "WholeLayout" a bare ".bin" counts as a
// data file, and "outside.dat" stays out under its own name while its content comes in through
// "linked.bin". Items that must stay out are as important here as those that go in.
const PackedCase kPackedCases[] = {
    {"OnlyCategoryDat", {{Item::kFile, "category.dat", ""}}, {}, true, {}},
    {"OnlyBackupFolder",
     {{Item::kFile, "backup/2026-01.bin", ""},
      {Item::kFile, "backup/2026-02.bin", ""},
      {Item::kFile, "backup/trips.bin", ""}},
     {},
     false,
     {"2026-01.bin", "2026-02.bin", "trips.bin"}},
    {"CapitalExtensionsAndOtherFilesStayOut",
     {{Item::kFile, "trips.bin", ""},
      {Item::kFile, "TRIPS2.BIN", ""},
      {Item::kFile, "trips3.Bin", ""},
      {Item::kFile, "Category.dat", ""},
      {Item::kFile, "category.DAT", ""},
      {Item::kFile, "trips.lock", ""},
      {Item::kFile, "notes.txt", ""},
      {Item::kFile, "trips.bin.old", ""},
      {Item::kFile, "deeper/inner.bin", ""},
      {Item::kFile, "backup/old.bin", ""},
      {Item::kFile, "backup/OLD2.BIN", ""},
      {Item::kFile, "backup/category.dat", ""},
      {Item::kFile, "backup/deeper/inner.bin", ""}},
     {"trips.bin"},
     false,
     {"old.bin"}},
    {"WholeLayout",
     {{Item::kFile, "a.bin", ""},
      {Item::kFile, "journal.bin", ""},
      {Item::kFile, "z.bin", ""},
      {Item::kFile, "m 2026.bin", ""},
      {Item::kEmptyFile, "empty.bin", ""},
      {Item::kFile, "åäö.bin", ""},
      {Item::kFile, ".bin", ""},
      {Item::kFile, "outside.dat", ""},
      {Item::kLinkTo, "linked.bin", "outside.dat"},
      {Item::kFile, "category.dat", ""},
      {Item::kFile, "trips.lock", ""},
      {Item::kFile, "backup/b1.bin", ""},
      {Item::kFile, "backup/b2.bin", ""},
      {Item::kFile, "backup/b3.bin", ""},
      {Item::kFile, "backup/b4.bin", ""}},
     {"a.bin", "journal.bin", "z.bin", "m 2026.bin", "empty.bin", "åäö.bin", ".bin", "linked.bin"},
     true,
     {"b1.bin", "b2.bin", "b3.bin", "b4.bin"}},
    {"BackupThatIsAFileAddsNothing",
     {{Item::kFile, "a.bin", ""}, {Item::kFile, "backup", ""}},
     {"a.bin"},
     false,
     {}},
};

// The label becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Folders, PackedFolderTest, ::testing::ValuesIn(kPackedCases),
                         [](const auto& test_info) { return std::string(test_info.param.label); });

struct NothingCase {
  const char* label;
  std::vector<Item> items;  // none: the data folder does not exist
};

void PrintTo(const NothingCase& c, std::ostream* out) {
  *out << c.label;
}

class NothingToSendTest : public PackingTest, public ::testing::WithParamInterface<NothingCase> {};

// Having nothing to pack is an outcome of its own and not an error. The single expected caption
// also shows that no file was announced before the search came up empty.
TEST_P(NothingToSendTest, SaysNoDataFilesWereFound) {
  Create(data_, GetParam().items);
  const PackingResult result = Pack();
  EXPECT_EQ(result.outcome, PackingOutcome::kNoDataFiles);
  EXPECT_EQ(result.archive, nullptr);
  EXPECT_EQ(result.file_count, 0);
  EXPECT_EQ(captions_, std::vector<std::string>{"Inga datafiler hittades i datamappen"});
}

// The "." item creates just the data folder itself, unlike the empty list after it. The last case
// shows that a folder called "category.dat" is passed over, and that a dangling
// "backup/category.dat" is harmless because that name is looked for only at the top.
const NothingCase kNothingCases[] = {
    {"EmptyFolder", {{Item::kFolder, ".", ""}}},
    {"MissingFolder", {}},
    {"OnlyCapitalExtensions",
     {{Item::kFile, "TRIPS.BIN", ""},
      {Item::kFile, "CATEGORY.DAT", ""},
      {Item::kFile, "backup/OLD.Bin", ""}}},
    {"OnlyOtherFiles",
     {{Item::kFile, "trips.lock", ""},
      {Item::kFile, "deeper/inner.bin", ""},
      {Item::kFolder, "category.dat", ""},
      {Item::kLinkTo, "backup/category.dat", "missing"}}},
};

INSTANTIATE_TEST_SUITE_P(Folders, NothingToSendTest, ::testing::ValuesIn(kNothingCases),
                         [](const auto& test_info) { return std::string(test_info.param.label); });

// A folder that must make packing fail, with the file announced last and the exact text of the
// error.
struct FailureCase {
  const char* label;
  std::vector<Item> items;   // besides a readable "a.bin" and "category.dat"
  std::string failing_file;  // "" when a folder cannot be listed
  std::string message;       // "{data}" stands for the data folder
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.label;
}

class PackingFailureTest : public PackingTest, public ::testing::WithParamInterface<FailureCase> {};

// Root reads every file whatever its permissions, so the unreadable "*.bin"
// entries here are ones no one can read as a file.
TEST_P(PackingFailureTest, ShowsTheErrorAndKeepsNothing) {
  const FailureCase& c = GetParam();
  // A readable file is put into each folder so that entries may already be in the archive when the
  // failure comes. The result must still carry no archive and a count of zero.
  Create(data_, {{Item::kFile, "a.bin", ""}});
  Create(data_, c.items);
  const PackingResult result = Pack();

  std::string message = c.message;
  // The temporary path is known only at run time, so the six characters of the placeholder are
  // swapped for it here. Messages without it pass through unchanged.
  if (const auto at = message.find("{data}"); at != std::string::npos)
    message.replace(at, 6, data_.string());
  EXPECT_EQ(result.outcome, PackingOutcome::kFailed);
  EXPECT_EQ(result.archive, nullptr);
  EXPECT_EQ(result.file_count, 0);
  EXPECT_EQ(result.error_message, message);
  ASSERT_FALSE(captions_.empty());
  // The failure is shown as the last caption, wrapping the same message that the result carries.
  EXPECT_EQ(captions_.back(), "FEL: Kunde inte packa datamappen (" + message + ")");
  if (!c.failing_file.empty()) {
    // The failing file was announced like every other, right before the failure.
    ASSERT_GE(captions_.size(), 2u);
    EXPECT_EQ(captions_[captions_.size() - 2], Compressing(c.failing_file));
  }
  // Writing i + 1 < size keeps the unsigned arithmetic from wrapping and leaves out the last
  // caption, the error. Searching backwards from position 0 finds the prefix only at the very
  // start of the text.
  for (size_t i = 0; i + 1 < captions_.size(); ++i)
    EXPECT_EQ(captions_[i].rfind(kCompressingFileCaption, 0), 0u) << captions_[i];
}

// The wording tells the stages apart. A folder can be opened but not read, whereas a dangling link
// already fails to open. A pipe has to be recognised by its type, since opening one for reading
// normally blocks until a writer appears and would hang the test. The link "backup" that points to
// itself makes the listing fail, so no file name goes with that error. An error names
// "backup/b2.bin" in full although the caption shows only "b2.bin".
const FailureCase kFailureCases[] = {
    {"FolderNamedLikeADataFile",
     {{Item::kFolder, "journal.bin", ""}, {Item::kFile, "category.dat", ""}},
     "journal.bin",
     "Cannot read file \"journal.bin\": Is a directory"},
    {"DanglingLink",
     {{Item::kLinkTo, "gone.bin", "nowhere.bin"}, {Item::kFile, "category.dat", ""}},
     "gone.bin",
     "Cannot open file \"gone.bin\": No such file or directory"},
    {"Pipe",
     {{Item::kFifo, "pipe.bin", ""}, {Item::kFile, "category.dat", ""}},
     "pipe.bin",
     "Cannot read file \"pipe.bin\": not a regular file"},
    {"CategoryFileThatIsAPipe",
     {{Item::kFifo, "category.dat", ""}},
     "category.dat",
     "Cannot read file \"category.dat\": not a regular file"},
    {"UnreadableBackupFile",
     {{Item::kFile, "category.dat", ""},
      {Item::kFile, "backup/b1.bin", ""},
      {Item::kFolder, "backup/b2.bin", ""}},
     "b2.bin",
     "Cannot read file \"backup/b2.bin\": Is a directory"},
    {"BackupFolderThatCannotBeListed",
     {{Item::kFile, "category.dat", ""}, {Item::kLinkTo, "backup", "backup"}},
     "",
     "Cannot list folder \"{data}/backup/\": Too many levels of symbolic links"},
};

INSTANTIATE_TEST_SUITE_P(Folders, PackingFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& test_info) { return std::string(test_info.param.label); });

// Passes the path without the final slash that the other tests supply. Joining it carelessly would
// look for names beginning with "Tripbook" beside the folder instead of inside it.
TEST_F(PackingTest, FolderWithoutTrailingDelimiterPacksTheSame) {
  Create(data_, {{Item::kFile, "a.bin", ""}, {Item::kFile, "backup/b.bin", ""}});
  const PackingResult result = PackDataFolder(
      data_.string(), [this](const std::string& caption) { captions_.push_back(caption); });
  ExpectArchiveHolds(result, {"a.bin", "backup/b.bin"});
}

TEST_F(PackingTest, PendingEventsRunAfterEachCaptionAndBeforeTheFileIsRead) {
  Create(data_, {{Item::kFile, "a.bin", ""},
                 {Item::kFile, "b.bin", ""},
                 {Item::kFile, "category.dat", ""},
                 {Item::kFile, "backup/c.bin", ""}});
  std::vector<std::string> log;
  // Posted before packing starts, this event must wait until the first caption has been shown,
  // which proves that the queue is not run earlier.
  ui_.PostToMain([&] { log.push_back("waiting event"); });
  const PackingResult result = PackDataFolder(HomePath(), [&](const std::string& caption) {
    log.push_back(caption);
    // Cuts the constant prefix off the caption to learn which file comes next.
    const std::string name = caption.substr(std::string(kCompressingFileCaption).size());
    // An event that arrives while the caption is shown; it rewrites the file
    // about to be packed, so its content shows whether it ran first.
    ui_.PostToMain([&, name] {
      // The name is captured by value because the event runs after the caption callback has
      // returned and its locals are gone. The log and the folder path outlive the packing and can
      // be captured by reference.
      log.push_back("event for " + name);
      const fs::path path = name == "c.bin" ? data_ / "backup" / name : data_ / name;
      WriteFile(path, "rewritten " + name);
    });
  });

  ASSERT_EQ(result.outcome, PackingOutcome::kPacked);
  const auto entries = ExpectedEntries({"a.bin", "b.bin"}, true, {"c.bin"});
  std::vector<std::string> expected_log;
  for (const auto& entry : entries) {
    const std::string name = fs::path(entry).filename().string();
    expected_log.push_back(Compressing(name));
    // The log has one line right after the first caption, and the waiting event belongs there: it
    // was posted before the event for that file, and events run in the order of posting.
    if (expected_log.size() == 1) expected_log.push_back("waiting event");
    expected_log.push_back("event for " + name);
  }
  EXPECT_EQ(log, expected_log);
  // The log alone cannot show when the file was read. The rewritten content in the archive does:
  // reading before the event had run would have packed the original text.
  const auto read = ReadArchive(result.archive->Bytes());
  ASSERT_EQ(read.size(), entries.size());
  for (const auto& entry : read)
    EXPECT_EQ(entry.content, "rewritten " + fs::path(entry.name).filename().string());
}

TEST_F(PackingTest, ArchivePassesAnIndependentZipCheck) {
  // The shell reports success only if the tool can be started, so a machine without it skips the
  // test instead of failing it.
  if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "unzip is not installed";
  Create(data_, {{Item::kFile, "a.bin", ""},
                 {Item::kEmptyFile, "empty.bin", ""},
                 {Item::kFile, "category.dat", ""},
                 {Item::kFile, "backup/b.bin", ""}});
  const PackingResult result = Pack();
  ASSERT_EQ(result.outcome, PackingOutcome::kPacked);
  // Placed beside the data folder and not in it, under the temporary folder that the fixture owns.
  const fs::path zip_path = temp_.Path() / "archive.zip";
  WriteFile(zip_path, std::string(result.archive->Bytes().begin(), result.archive->Bytes().end()));
  // The -t option makes unzip extract each entry in memory and compare its checksum, the empty
  // file included; exit status 0 means that it found no error. The quotes keep a path with spaces
  // together.
  EXPECT_EQ(std::system(("unzip -tq '" + zip_path.string() + "' >/dev/null").c_str()), 0);
}

}  // namespace
}  // namespace app
