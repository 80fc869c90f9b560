// The main window's data-folder handling: the path rule, the lock-file
// listing and deletion, the folder opener and the close guard.
#include "app/main_window.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless_ui.h"
#include "qt_test_application.h"
#include "scratch_home.h"

namespace {

using tests::ScratchHome;

// Both texts are held as UTF-8 bytes. The label checks convert them with QString::fromUtf8, while
// the message check compares the bytes as they are.
constexpr char kFolderMissing[] = "Sökvägen saknas på den här datorn";
constexpr char kWaitForTransfer[] = "Vänta tills överföringen till Kvarnlund är klar.";

// Reads in blocks until nothing more comes, without asking for the size first, because files under
// /proc report a size of zero. A file that cannot be opened gives an empty string, just like an
// empty file; ChildProcessCount builds on that.
std::string ReadFile(const std::string& path) {
  std::string content;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
    std::fclose(file);
  }
  return content;
}

// The "*.lock" names of a folder in directory order, found independently of
// the code under test.
std::vector<std::string> LockNamesInListingOrder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // The size test has to come first: for "lock", size() - 5 would wrap around and compare would
    // throw. The bare name ".lock" has size 5, so the comparison starts at 0 and it counts as a
    // match.
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, ".lock") == 0) names.push_back(name);
  }
  return names;
}

// The headless UI is in place before a test body starts and is taken away after it ends. A window
// that is a local of the body is therefore destroyed while the UI is still installed.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::InstallUi(&ui_); }
  void TearDown() override { platform::InstallUi(nullptr); }

  platform::HeadlessUi ui_;
};

TEST_F(MainWindowTest, MissingFolderDisablesAllButtonsAndSaysSo) {
  ScratchHome home;
  app::TForm1 form;
  EXPECT_EQ(form.HomePath, home.DataFolder());
  EXPECT_EQ(form.Label1->text(), QString::fromUtf8(kFolderMissing));
  EXPECT_FALSE(form.Button1->isEnabled());
  EXPECT_FALSE(form.Button2->isEnabled());
  EXPECT_FALSE(form.Button3->isEnabled());
  EXPECT_FALSE(form.Button4->isEnabled());
  EXPECT_FALSE(form.LockFiles.has_value());
  EXPECT_FALSE(form.Uploading);
}

TEST_F(MainWindowTest, DataFolderThatIsAFileCountsAsMissing) {
  ScratchHome home;
  // DataFolder() ends in "/", so the first parent_path only drops that delimiter and the second
  // gives the containing folder. With a single call the data folder itself would be created, and
  // Touch would then fail on it.
  std::filesystem::create_directories(
      std::filesystem::path(home.DataFolder()).parent_path().parent_path());
  ScratchHome::Touch(home.DataFolder().substr(0, home.DataFolder().size() - 1));
  app::TForm1 form;
  EXPECT_EQ(form.Label1->text(), QString::fromUtf8(kFolderMissing));
  EXPECT_FALSE(form.Button1->isEnabled());
  EXPECT_FALSE(form.LockFiles.has_value());
}

TEST_F(MainWindowTest, FolderReachedThroughASymbolicLinkIsFound) {
  ScratchHome home;
  const std::string real = home.Root() + "/real data";
  std::filesystem::create_directory(real);
  ScratchHome::Touch(real + "/a.lock");
  // The name has to lose its trailing "/" so that the link itself can be created under it. It also
  // means that one parent_path is enough here.
  const std::filesystem::path link(home.DataFolder().substr(0, home.DataFolder().size() - 1));
  std::filesystem::create_directories(link.parent_path());
  std::filesystem::create_directory_symlink(real, link);
  app::TForm1 form;
  EXPECT_TRUE(form.Button1->isEnabled());
  ASSERT_TRUE(form.LockFiles.has_value());
  EXPECT_EQ(*form.LockFiles, std::vector<std::string>{"a.lock"});
}

struct FolderCase {
  const char* name;
  std::vector<std::string> files;
  std::vector<std::string> directories;
  std::vector<std::string> expected_locks;  // as a set; order is checked separately
};

void PrintTo(const FolderCase& param, std::ostream* out) {
  *out << param.name;
}

class FolderPresentTest : public MainWindowTest,
                          public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderPresentTest, ListsLockEntriesAndSetsButtons) {
  ScratchHome home;
  home.CreateDataFolder();
  for (const auto& file : GetParam().files) ScratchHome::Touch(home.DataFolder() + file);
  for (const auto& dir : GetParam().directories)
    std::filesystem::create_directory(home.DataFolder() + dir);

  app::TForm1 form;
  EXPECT_EQ(form.HomePath, home.DataFolder());
  EXPECT_EQ(form.Label1->text(), QString::fromStdString(home.DataFolder()));
  EXPECT_TRUE(form.Button1->isEnabled());
  EXPECT_TRUE(form.Button3->isEnabled());
  EXPECT_FALSE(form.Button4->isEnabled());
  ASSERT_TRUE(form.LockFiles.has_value());
  // The exact order is compared with a second listing of the same unchanged folder. The sorted
  // comparison below uses names fixed in the table, so a mistake shared by both listings would
  // still show.
  EXPECT_EQ(*form.LockFiles, LockNamesInListingOrder(home.DataFolder()));
  auto listed = *form.LockFiles;
  auto expected = GetParam().expected_locks;
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  // Button2 depends on the list having entries, not on its presence: OnlyCapitalLocks gives a list
  // that is present but empty, and the button stays disabled.
  EXPECT_EQ(form.Button2->isEnabled(), !expected.empty());
}

// MixedEntries expects four of its seven entries. The bare ".lock" and the folder dir.lock count,
// since only the name is looked at, while Z.LOCK does not, since case matters.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderPresentTest,
    ::testing::Values(
        FolderCase{"Empty", {}, {}, {}},
        FolderCase{
            "NoLocks", {"journal.bin", "category.dat", "lock", "a.lock.bak"}, {"backup"}, {}},
        FolderCase{"OnlyCapitalLocks", {"A.LOCK", "b.Lock", "c.lOCK"}, {}, {}},
        FolderCase{"MixedEntries",
                   {"x.lock", "y.lock", ".lock", "Z.LOCK", "journal.bin"},
                   {"dir.lock", "backup"},
                   {"x.lock", "y.lock", ".lock", "dir.lock"}},
        FolderCase{
            "ManyLocks",
            {"1.lock", "2.lock", "3.lock", "4.lock", "5.lock", "6.lock", "7.lock", "8.lock"},
            {},
            {"1.lock", "2.lock", "3.lock", "4.lock", "5.lock", "6.lock", "7.lock", "8.lock"}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MainWindowTest, Button2DeletesOnlyListedLockFilesInsideTheFolder) {
  ScratchHome home;
  home.CreateDataFolder();
  const std::string folder = home.DataFolder();
  const std::string outside_target = home.Home() + "/target.lock";
  ScratchHome::Touch(outside_target);
  // These two files share a listed name but lie in the home and one level above the data folder.
  // They would disappear if a deletion used the wrong base path.
  ScratchHome::Touch(home.Home() + "/x.lock");
  ScratchHome::Touch(folder + "../x.lock");
  for (const char* name : {"x.lock", "y.lock", "UPPER.LOCK", "journal.bin"})
    ScratchHome::Touch(folder + name);
  std::filesystem::create_directory(folder + "dir.lock");  // cannot be deleted as a file
  // The inner file keeps dir.lock from being empty, so even a call that removes empty folders
  // would fail on it. It also shows that the deletion does not go down into subfolders.
  ScratchHome::Touch(folder + "dir.lock/inner.lock");
  // Deleting link.lock must remove the link itself and leave the file it points to, which is why
  // outside_target is checked again at the end.
  std::filesystem::create_symlink(outside_target, folder + "link.lock");

  app::TForm1 form;
  ASSERT_TRUE(form.Button2->isEnabled());
  const auto listed = *form.LockFiles;
  ScratchHome::Touch(folder + "late.lock");  // appears after start: not listed

  form.Button2->click();

  EXPECT_FALSE(form.Button2->isEnabled());
  EXPECT_EQ(*form.LockFiles, listed);  // not rescanned
  for (const char* gone : {"x.lock", "y.lock", "link.lock"})
    EXPECT_FALSE(ScratchHome::Exists(folder + gone)) << gone;
  for (const char* kept :
       {"UPPER.LOCK", "journal.bin", "dir.lock", "dir.lock/inner.lock", "late.lock"})
    EXPECT_TRUE(ScratchHome::Exists(folder + kept)) << kept;
  EXPECT_TRUE(ScratchHome::Exists(outside_target));
  EXPECT_TRUE(ScratchHome::Exists(home.Home() + "/x.lock"));
  EXPECT_TRUE(ScratchHome::Exists(folder + "../x.lock"));
  // The failed deletion of dir.lock is passed over without a message, and it does not keep the
  // other listed names from being deleted.
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(MainWindowTest, Button2IsDisabledAfterOneRunEvenWhenEveryDeletionFails) {
  ScratchHome home;
  home.CreateDataFolder();
  // Both folders are empty and must still survive, so the deletion is one for files only. The
  // disabled button then shows that a run took place, not that it succeeded.
  std::filesystem::create_directory(home.DataFolder() + "a.lock");
  std::filesystem::create_directory(home.DataFolder() + "b.lock");
  app::TForm1 form;
  ASSERT_TRUE(form.Button2->isEnabled());
  form.Button2->click();
  EXPECT_FALSE(form.Button2->isEnabled());
  EXPECT_TRUE(ScratchHome::Exists(home.DataFolder() + "a.lock"));
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(MainWindowTest, NamesWithArbitraryBytesAreListedAndDeleted) {
  // The home folder's own name is not valid UTF-8 either.
  ScratchHome home("h\xff\xfeme \"'");
  home.CreateDataFolder();
  // These names would change or match too much if they went through a shell, a pattern or a text
  // conversion. QString, for example, replaces the invalid byte \xff when it decodes UTF-8, and
  // the file would no longer be found under the converted name.
  const std::vector<std::string> names = {"\xff\xfe\x01.lock",     "new\nline.lock", "tab\t.lock",
                                          "sp ace 'q' \"d\".lock", "\xc3\xbc.lock",  "-rf.lock",
                                          "\\back.lock",           "*.lock",         "?.lock",
                                          "$(echo x).lock",        "\x7f.lock"};
  for (const auto& name : names) ScratchHome::Touch(home.DataFolder() + name);
  ScratchHome::Touch(home.DataFolder() + "keep\xff.bin");

  app::TForm1 form;
  ASSERT_TRUE(form.LockFiles.has_value());
  auto listed = *form.LockFiles;
  auto expected = names;
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);

  form.Button2->click();
  for (const auto& name : names) EXPECT_FALSE(ScratchHome::Exists(home.DataFolder() + name));
  EXPECT_TRUE(ScratchHome::Exists(home.DataFolder() + "keep\xff.bin"));
}

TEST_F(MainWindowTest, FolderThatVanishesAfterStartIsHandledQuietly) {
  ScratchHome home;
  home.CreateDataFolder();
  ScratchHome::Touch(home.DataFolder() + "a.lock");
  ScratchHome::Touch(home.DataFolder() + "b.lock");
  app::TForm1 form;
  ASSERT_TRUE(form.Button2->isEnabled());

  // The folder goes after the list was made, so the click on Button2 tries to delete two names
  // whose folder no longer exists.
  std::filesystem::remove_all(home.DataFolder());
  form.Button2->click();
  EXPECT_FALSE(form.Button2->isEnabled());
  EXPECT_FALSE(ScratchHome::Exists(home.DataFolder()));  // nothing recreated
  form.Button4->click();
  form.Button3->click();
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(MainWindowTest, FolderRecreatedAfterStartLosesOnlyTheListedNames) {
  ScratchHome home;
  home.CreateDataFolder();
  ScratchHome::Touch(home.DataFolder() + "a.lock");
  app::TForm1 form;
  // The list holds names, not files. The second a.lock is a new file under a listed name and is
  // deleted, while new.lock was not there at start and stays.
  std::filesystem::remove_all(home.DataFolder());
  home.CreateDataFolder();
  ScratchHome::Touch(home.DataFolder() + "a.lock");
  ScratchHome::Touch(home.DataFolder() + "new.lock");
  form.Button2->click();
  EXPECT_FALSE(ScratchHome::Exists(home.DataFolder() + "a.lock"));
  EXPECT_TRUE(ScratchHome::Exists(home.DataFolder() + "new.lock"));
}

TEST_F(MainWindowTest, Button4StaysDisabledAndItsHandlerDoesNothing) {
  ScratchHome home;
  home.CreateDataFolder();
  ScratchHome::Touch(home.DataFolder() + "a.lock");
  app::TForm1 form;
  // The handler is called directly because click() has no effect on a disabled button, so a click
  // would prove nothing about the handler.
  form.Button4Click(form.Button4);
  EXPECT_FALSE(form.Button4->isEnabled());
  EXPECT_TRUE(form.Button2->isEnabled());
  EXPECT_TRUE(ScratchHome::Exists(home.DataFolder() + "a.lock"));
  EXPECT_TRUE(ui_.Messages().empty());
}

// HOME values and the data folder they lead to; an empty expectation means
// the home from the user database.
struct HomeCase {
  const char* name;
  std::optional<std::string> home;  // empty optional: HOME unset
  std::string expected_home;        // empty: the account's home directory
};

void PrintTo(const HomeCase& param, std::ostream* out) {
  *out << param.name;
}

class HomePathTest : public MainWindowTest, public ::testing::WithParamInterface<HomeCase> {};

// Gives an empty string when the user database has no entry or no directory for this user. The
// test then stops at its check for an empty home instead of comparing with a wrong path.
std::string AccountHome() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST_P(HomePathTest, JoinsHomeAndDataFolderWithOneDelimiter) {
  ScratchHome scratch;  // restores HOME afterwards
  // HOME has to change between these two steps: after ScratchHome has saved the earlier value, and
  // before the window is built and works out HomePath.
  if (GetParam().home) {
    setenv("HOME", GetParam().home->c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  const std::string home =
      GetParam().expected_home.empty() ? AccountHome() : GetParam().expected_home;
  ASSERT_FALSE(home.empty());
  // Every trailing delimiter is cut before the fixed part, which begins with "/", is added.
  // "/srv/user/" becomes "/srv/user", and "/" becomes an empty string, so the Root case expects a
  // path that starts with "/Library" and not "//Library".
  std::string trimmed = home;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();

  app::TForm1 form;
  EXPECT_EQ(form.HomePath,
            trimmed + "/Library/Containers/com.kvarnlund.Tripbook/Data/Kvarnlund AB/Tripbook/");
}

INSTANTIATE_TEST_SUITE_P(
    Homes, HomePathTest,
    ::testing::Values(HomeCase{"Unset", std::nullopt, ""}, HomeCase{"Empty", std::string(), ""},
                      HomeCase{"Plain", std::string("/srv/user"), "/srv/user"},
                      HomeCase{"TrailingDelimiter", std::string("/srv/user/"), "/srv/user"},
                      HomeCase{"Root", std::string("/"), "/"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(MainWindowTest, CloseIsRefusedWithTheWaitMessageWhileUploading) {
  ScratchHome home;
  home.CreateDataFolder();
  app::TForm1 form;
  // The window has to be visible first; otherwise the visibility check after the refused close
  // would not tell a refusal from a window that was never shown.
  form.show();
  ASSERT_TRUE(form.isVisible());

  form.Uploading = true;
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{kWaitForTransfer});

  // The handler answers through its reference argument, so the value starts as true to prove that
  // the handler itself sets it to false. This second refusal brings the message count to two.
  bool can_close = true;
  form.FormCloseQuery(&form, can_close);
  EXPECT_FALSE(can_close);
  EXPECT_EQ(ui_.Messages().size(), 2u);

  form.Uploading = false;
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(form.isVisible());
  // Still two messages: a close that is allowed says nothing.
  EXPECT_EQ(ui_.Messages().size(), 2u);
}

// Button1 hands the folder to the desktop opener. A recording `xdg-open`
// placed first on PATH writes down its arguments.
class OpenerTest : public MainWindowTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    std::filesystem::create_directory(bin_.Path() + "/bin");
    saved_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    record_ = bin_.Path() + "/record";
    const std::string script = bin_.Path() + "/bin/xdg-open";
    // The argument is written first, and the count reaches its final name only by a rename, so
    // both files are complete once ".count" exists. printf '%s' keeps the argument byte for byte,
    // whereas echo may change backslashes and adds a newline.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s' \"$1\" > '" << record_ << ".arg'\n"
                          << "echo $# > '" << record_ << ".tmp'\n"
                          << "mv '" << record_ << ".tmp' '" << record_ << ".count'\n";
    // The stream above is a temporary and closes at the end of its statement, so the script is
    // fully written before anything can run it.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // The earlier PATH is kept behind the new folder because the script needs to find mv.
    setenv("PATH", (bin_.Path() + "/bin:" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    MainWindowTest::TearDown();
  }

  // Waits for the opener's record; gives its argument count and first argument.
  bool WaitForRecord(std::string& count, std::string& argument) const {
    // Returns false when no record appears within the default time of ProcessEventsUntil. Qt
    // events are handled during the wait, so the window stays alive while the opener runs.
    if (!tests::ProcessEventsUntil([&] { return ScratchHome::Exists(record_ + ".count"); }))
      return false;
    count = ReadFile(record_ + ".count");
    argument = ReadFile(record_ + ".arg");
    return true;
  }

  // This folder is separate from the one ScratchHome makes, so the odd characters in the tested
  // home names never get into the script's own quoted paths.
  tests::TempFolder bin_;
  std::string saved_path_;
  std::string record_;
};

// Number of processes whose parent is this test process (zombies included).
int ChildProcessCount() {
  int children = 0;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    // The program name stands in parentheses and may itself hold spaces or ")", so reading starts
    // after the last ")". From "12 (a) b) S 7" the rest is "S 7", which gives state S and parent
    // 7.
    const auto close = stat.rfind(')');
    // Entries of /proc that are not processes, and processes that have just ended, read as an
    // empty string and are skipped here.
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state, parent;
    fields >> state >> parent;
    if (parent == self) ++children;
  }
  return children;
}

TEST_P(OpenerTest, Button1PassesTheFolderAsExactlyOneArgument) {
  ScratchHome home(GetParam());
  home.CreateDataFolder();
  app::TForm1 form;
  ASSERT_TRUE(form.Button1->isEnabled());
  form.Button1->click();

  std::string count, argument;
  ASSERT_TRUE(WaitForRecord(count, argument));
  // The script counts its arguments, so a path split at a space would give more than 1. Each case
  // can show this, since the data folder's path has a space of its own in "Kvarnlund AB".
  EXPECT_EQ(count, "1\n");
  EXPECT_EQ(argument, home.DataFolder());
  // The opener has ended and has been reaped: no zombie is left behind.
  EXPECT_TRUE(tests::ProcessEventsUntil([] { return ChildProcessCount() == 0; }));
}

// There is no name function here because the values hold characters that gtest does not allow in
// test names; gtest numbers the cases instead.
INSTANTIATE_TEST_SUITE_P(Homes, OpenerTest,
                         ::testing::Values("with spaces", "single ' quote", "double \" quote",
                                           "$(touch x) `touch y`; & | * ?", "-dash start",
                                           "back\\slash", "\xff bytes"));

TEST_F(OpenerTest, Button1StillRunsTheOpenerWhenTheFolderVanished) {
  ScratchHome home;
  home.CreateDataFolder();
  app::TForm1 form;
  std::filesystem::remove_all(home.DataFolder());
  form.Button1->click();
  std::string count, argument;
  ASSERT_TRUE(WaitForRecord(count, argument));
  // The opener still gets the path found at start: the click does not look again whether the
  // folder exists.
  EXPECT_EQ(argument, home.DataFolder());
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(OpenerTest, MissingOpenerIsIgnored) {
  setenv("PATH", bin_.Path().c_str(), 1);  // a folder without any program
  ScratchHome home;
  home.CreateDataFolder();
  app::TForm1 form;
  // PATH now names the folder above "bin", and a program search does not enter subfolders, so the
  // recording xdg-open is not found either. The failed start must leave the button enabled and
  // show no message.
  form.Button1->click();
  EXPECT_TRUE(form.Button1->isEnabled());
  EXPECT_TRUE(ui_.Messages().empty());
}

}  // namespace
