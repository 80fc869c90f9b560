// The Debian package made by cpack from this build tree (the package_build test makes it):
// control fields, dependencies computed from the binaries, files, maintainer script, lintian.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "child_process.h"

namespace install_test {
namespace {

namespace fs = std::filesystem;

// Inspects a finished .deb through the output of dpkg-deb and lintian, without installing it. The
// tests get the file from PackageFile(), which searches PACKAGE_DIR again on each call, and then
// parse the text the tools print. The package has to be built before these tests run, and the
// directory should hold just one, since the order of a directory listing is unspecified. With none
// there, a failure is recorded and the empty name is passed on to the tool.
std::string PackageFile() {
  for (const fs::directory_entry& entry : fs::directory_iterator(PACKAGE_DIR)) {
    if (entry.path().extension() == ".deb") return entry.path().string();
  }
  ADD_FAILURE() << "no .deb in " << PACKAGE_DIR;
  return "";
}

// A missing tool is recorded with EXPECT, because ASSERT cannot be used in a function that returns
// a value. Callers check the returned status themselves.
cli_test::Finished DpkgDeb(const std::vector<std::string>& args) {
  const std::string dpkg_deb = cli_test::FindProgram("dpkg-deb");
  EXPECT_FALSE(dpkg_deb.empty());
  return cli_test::RunProgram(dpkg_deb, args);
}

// "Field: value" lines of the control file.
std::map<std::string, std::string> ControlFields() {
  // Without field names after the file, dpkg-deb prints the whole control file.
  const cli_test::Finished run = DpkgDeb({"--field", PackageFile()});
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, std::string> fields;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(": ");
    // A line starting with a space continues the field above and is skipped, so Description keeps
    // only its first line. The first ": " splits the line: "Section: utils" gives the key
    // "Section" and the value "utils", and later colons stay in the value.
    if (!line.empty() && line[0] != ' ' && colon != std::string::npos) {
      fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  return fields;
}

// A literal search, so the brackets and signs in "libc6 (>=" need no escaping.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A field that is absent makes at() throw, which ends this test as failed.
TEST(PackageTest, ControlFieldsAndComputedDependencies) {
  const std::map<std::string, std::string> fields = ControlFields();
  EXPECT_EQ(fields.at("Package"), "tripbookfolder");
  EXPECT_EQ(fields.at("Version"), TBF_PROJECT_VERSION);
  EXPECT_EQ(fields.at("Section"), "utils");
  EXPECT_EQ(fields.at("Maintainer"), "Kvarnlund AB Support <support@kvarnlund.se>");
  EXPECT_FALSE(fields.at("Description").empty());
  // From the libraries the binaries link against, each with a version.
  const std::string depends = fields.at("Depends");
  // Each text stops after ">=", so a lower bound must be present but its number is left open:
  // "libc6 (>= 2.34)" passes, a bare "libc6" does not.
  std::vector<std::string> libraries = {
      "libc6 (>=", "libstdc++6 (>=", "libudev1 (>=", "libcurl4 (>=", "libssl3 (>=", "libzip4 (>="};
  if (TBF_BUILD_APP) libraries.push_back("libqt6widgets6 (>=");
  for (const std::string& library : libraries) {
    EXPECT_TRUE(Contains(depends, library)) << library << " not in " << depends;
  }

  const cli_test::Finished info = DpkgDeb({"--info", PackageFile()});
  EXPECT_EQ(info.status, 0) << info.err;
  // The spaces on both sides make this match the whole file name in the listing, not a part of a
  // longer one.
  EXPECT_TRUE(Contains(info.out, " postinst ")) << info.out;
  EXPECT_TRUE(Contains(info.out, " md5sums ")) << info.out;
}

struct PackagedFile {
  const char* path;
  const char* mode;  // as dpkg-deb --contents shows it
  bool window;
};

// Paths carry the leading "./" that dpkg-deb prints. The udev rule lies under ./lib, the rest
// under ./usr.
constexpr PackagedFile kPackagedFiles[] = {
    {"./usr/bin/tripbook-unit", "-rwxr-xr-x", false},
    {"./usr/bin/tripbook-unit-emulator", "-rwxr-xr-x", false},
    {"./usr/bin/TripbookFolder", "-rwxr-xr-x", true},
    {"./usr/share/applications/tripbookfolder.desktop", "-rw-r--r--", true},
    {"./usr/share/icons/hicolor/scalable/apps/tripbookfolder.svg", "-rw-r--r--", true},
    {"./usr/share/metainfo/tripbookfolder.metainfo.xml", "-rw-r--r--", true},
    {"./usr/bin/TripbookUnit", "-rwxr-xr-x", true},
    {"./usr/share/applications/tripbookunit.desktop", "-rw-r--r--", true},
    {"./usr/share/icons/hicolor/scalable/apps/tripbookunit.svg", "-rw-r--r--", true},
    {"./usr/share/man/man1/TripbookUnit.1.gz", "-rw-r--r--", true},
    {"./usr/share/man/man1/tripbook-unit.1.gz", "-rw-r--r--", false},
    {"./usr/share/man/man1/tripbook-unit-emulator.1.gz", "-rw-r--r--", false},
    {"./usr/share/man/man1/TripbookFolder.1.gz", "-rw-r--r--", true},
    {"./usr/share/doc/tripbookfolder/copyright", "-rw-r--r--", false},
    {"./usr/share/doc/tripbookfolder/changelog.gz", "-rw-r--r--", false},
    {"./lib/udev/rules.d/60-tripbook-unit.rules", "-rw-r--r--", false},
};

TEST(PackageTest, ContentsAreTheInstalledFilesOwnedByRoot) {
  const cli_test::Finished contents = DpkgDeb({"--contents", PackageFile()});
  ASSERT_EQ(contents.status, 0) << contents.err;
  std::map<std::string, std::string> files;  // path -> mode and owner
  std::istringstream lines(contents.out);
  std::string mode, owner, size, date, time, path;
  // Reads six words per line, and getline then drops whatever follows the path, such as the target
  // of a link. Left in the stream, it would be read as the next line's mode.
  while (lines >> mode >> owner >> size >> date >> time >> path) {
    std::string rest;
    std::getline(lines, rest);
    // Directories start with 'd' in the mode column and are not compared.
    if (mode[0] != 'd') files[path] = mode + " " + owner;
  }
  std::map<std::string, std::string> expected;
  for (const PackagedFile& file : kPackagedFiles) {
    if (file.window && !TBF_BUILD_APP) continue;
    expected[file.path] = std::string(file.mode) + " root/root";
  }
  // One comparison covers missing files, extra files, modes and owners; a program's value reads
  // "-rwxr-xr-x root/root".
  EXPECT_EQ(files, expected) << contents.out;
}

TEST(PackageTest, LintianFindsNoError) {
  const std::string lintian = cli_test::FindProgram("lintian");
  ASSERT_FALSE(lintian.empty()) << "lintian is needed";
  // A display limit of 0 lifts lintian's cap on repeated tags, so the output shows every error.
  const cli_test::Finished run =
      cli_test::RunProgram(lintian, {"--fail-on=error", "--tag-display-limit", "0", PackageFile()});
  std::istringstream lines(run.out);
  std::string line;
  std::string errors;
  while (std::getline(lines, line)) {
    // Only error lines are collected, so warnings do not fail the test.
    if (line.rfind("E: ", 0) == 0) errors += line + "\n";
  }
  EXPECT_EQ(errors, "");
  // 1: errors found, 2: lintian could not check the package.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
}  // namespace install_test
