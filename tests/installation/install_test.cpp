// `cmake --install` into a temporary prefix: exactly the listed files, and the installed
// programs and pages work from there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "installed_tree.h"

namespace install_test {
namespace {

namespace fs = std::filesystem;

// Checks an install tree from the outside: which files it holds and with which modes, whether the
// command-line program runs from it, and whether the system's own tools accept the manual pages
// and desktop entries. The tests take the tree from InstalledPrefix() and only read it, so they
// can run alone or in another order. Tables name what is expected, and whatever belongs to the
// window programs is left out when TBF_BUILD_APP is false.
struct InstalledFile {
  const char* path;  // relative to the prefix
  bool executable;
  bool window;  // installed only with the window program
};

// The paths must be spelled as fs::relative() gives them, without a leading "./", because they are
// compared as plain strings. package_test.cpp lists the same files at their places in the package,
// so a file added or removed here changes there too.
constexpr InstalledFile kInstalledFiles[] = {
    {"bin/tripbook-unit", true, false},
    {"bin/tripbook-unit-emulator", true, false},
    {"bin/TripbookFolder", true, true},
    {"share/applications/tripbookfolder.desktop", false, true},
    {"share/icons/hicolor/scalable/apps/tripbookfolder.svg", false, true},
    {"share/metainfo/tripbookfolder.metainfo.xml", false, true},
    {"bin/TripbookUnit", true, true},
    {"share/applications/tripbookunit.desktop", false, true},
    {"share/icons/hicolor/scalable/apps/tripbookunit.svg", false, true},
    {"share/man/man1/TripbookUnit.1.gz", false, true},
    {"share/man/man1/tripbook-unit.1.gz", false, false},
    {"share/man/man1/tripbook-unit-emulator.1.gz", false, false},
    {"share/man/man1/TripbookFolder.1.gz", false, true},
    {"share/doc/tripbookfolder/copyright", false, false},
    {"share/doc/tripbookfolder/changelog.gz", false, false},
    {"lib/udev/rules.d/60-tripbook-unit.rules", false, false},
};

// The loop finds listed files that are missing or have the wrong mode; the set comparison at the
// end finds files nobody listed. A missing file ends the test at once, so the comparison is
// reached only when the listed files exist.
TEST(InstallTest, InstallsExactlyTheListedFiles) {
  const fs::path& prefix = InstalledPrefix();
  std::set<std::string> expected;
  for (const InstalledFile& file : kInstalledFiles) {
    // A skipped entry is also absent from the expected set, so a build without the windows fails
    // if it installs one of their files anyway.
    if (file.window && !TBF_BUILD_APP) continue;
    expected.insert(file.path);
    struct stat info {};
    ASSERT_EQ(stat((prefix / file.path).c_str(), &info), 0) << file.path;
    // The bits for others are tested, since the owner's bits say nothing about other users. It
    // works both ways: 0755 has the bit and suits a program, 0644 lacks it and suits a data file,
    // and a data file with 0755 fails.
    EXPECT_EQ((info.st_mode & S_IXOTH) != 0, file.executable) << file.path;
    EXPECT_NE(info.st_mode & S_IROTH, 0U) << file.path << " is not readable by everyone";
  }
  std::set<std::string> installed;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix)) {
    // Directories are not recorded, so an empty one goes unnoticed.
    if (!entry.is_directory()) installed.insert(fs::relative(entry.path(), prefix).string());
  }
  EXPECT_EQ(installed, expected);
}

TEST(InstallTest, InstalledProgramRunsFromThePrefix) {
  const std::string program = (InstalledPrefix() / "bin/tripbook-unit").string();
  const cli_test::Finished help = cli_test::RunProgram(program, {"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("identify"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("ports"), std::string::npos) << help.out;

  const cli_test::Finished version = cli_test::RunProgram(program, {"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  // The literals are joined at compile time, so TBF_PROJECT_VERSION has to be a string literal.
  // The comparison is exact: one line and nothing after it.
  EXPECT_EQ(version.out, "tripbook-unit " TBF_PROJECT_VERSION "\n");
}

// The texts are searched in the rendered page, not in its source. Each has to come out on a single
// line, as a line break put in by the formatter would split it and the search would fail.
struct ManPage {
  const char* file;  // below share/man/man1
  std::vector<const char*> texts;
  bool window;
};

// tripbook-unit's page is its own help plus the added sections.
const ManPage kManPages[] = {
    {"tripbook-unit.1.gz",
     {"service tool for Sivrek and Pathvane GPS units", "identify", "--port", "DEVICE ACCESS",
      "60-tripbook-unit.rules", "EXIT STATUS"},
     false},
    {"tripbook-unit-emulator.1.gz", {"pseudo-terminal", "--kind", "sivrek-pic32"}, false},
    {"TripbookFolder.1.gz", {"lock files", "tripbook-unit(1)"}, true},
    {"TripbookUnit.1.gz",
     {"--port DEVICE", "--flash FILE", "--web-server URL", "--trust PEM",
      "tripbook-unit-emulator --kind", "60-tripbook-unit.rules"},
     true},
};

TEST(InstallTest, ManRendersTheInstalledPages) {
  const std::string man = cli_test::FindProgram("man");
  ASSERT_FALSE(man.empty()) << "man (man-db) is needed";
  for (const ManPage& page : kManPages) {
    if (page.window && !TBF_BUILD_APP) continue;
    const fs::path file = InstalledPrefix() / "share/man/man1" / page.file;
    // With -l man takes the argument as a file to render, so a page of the same name elsewhere on
    // the system cannot stand in for the installed one.
    const cli_test::Finished run = cli_test::RunProgram(man, {"-l", file.string()});
    EXPECT_EQ(run.status, 0) << page.file << ": " << run.err;
    // Formatter warnings can leave the status at 0, so the error output has to be empty as well.
    EXPECT_EQ(run.err, "") << page.file;
    for (const char* text : page.texts) {
      EXPECT_NE(run.out.find(text), std::string::npos) << text << " not in\n" << run.out;
    }
  }
}

// Each window has its own menu entry.
constexpr const char* kDesktopEntries[] = {"tripbookfolder.desktop", "tripbookunit.desktop"};

TEST(InstallTest, DesktopEntriesAreValid) {
  if (!TBF_BUILD_APP) GTEST_SKIP() << "built without the windows";
  const std::string validate = cli_test::FindProgram("desktop-file-validate");
  ASSERT_FALSE(validate.empty()) << "desktop-file-validate (desktop-file-utils) is needed";
  for (const char* name : kDesktopEntries) {
    SCOPED_TRACE(name);
    const fs::path entry = InstalledPrefix() / "share/applications" / name;
    const cli_test::Finished run = cli_test::RunProgram(validate, {entry.string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Remarks that do not change the validator's status still fail here.
    EXPECT_EQ(run.out + run.err, "");

    // The menu starts the installed program with the installed icon.
    std::ifstream file(entry);
    ASSERT_TRUE(file.is_open());
    std::string line;
    std::set<std::string> keys;
    while (std::getline(file, line)) {
      // rfind with position 0 matches only at the start of the line, so "TryExec=" is not taken
      // for "Exec=".
      if (line.rfind("Exec=", 0) == 0) {
        keys.insert("Exec");
        // What follows the five characters of "Exec=" is used whole as a file name:
        // "Exec=TripbookUnit" looks for bin/TripbookUnit. An entry with arguments, such as a
        // trailing %f, would need them cut off first.
        EXPECT_TRUE(fs::exists(InstalledPrefix() / "bin" / line.substr(5))) << line;
      }
      if (line.rfind("Icon=", 0) == 0) {
        keys.insert("Icon");
        // The entry gives a bare icon name, so "Icon=tripbookunit" looks for tripbookunit.svg in
        // the scalable directory.
        EXPECT_TRUE(fs::exists(InstalledPrefix() / "share/icons/hicolor/scalable/apps" /
                               (line.substr(5) + ".svg")))
            << line;
      }
    }
    // The checks in the loop run only for lines that are there; this catches an entry without one
    // of the two keys.
    EXPECT_EQ(keys, (std::set<std::string>{"Exec", "Icon"}));
  }
}

}  // namespace
}  // namespace install_test
