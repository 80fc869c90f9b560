// Files written whole: the new file replaces the earlier one in one step, and a write that fails
// (a full disk, a file size limit, no folder) leaves the earlier file and no temporary file.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "full_disk.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const test_support::ScratchFolder& folder, const std::string& name) {
  const std::vector<uint8_t> bytes = folder.Read(name);
  return {bytes.begin(), bytes.end()};
}

// Tests compare the full set of names, so a leftover temporary file shows up whatever it is
// called. Subfolders are listed but not entered.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Permission bits including setuid, setgid and sticky. A file that cannot be examined gives 0,
// which fails against the modes expected here. Links are followed, so a link reports its target's
// mode.
unsigned Mode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The umask belongs to the whole process and decides the mode of new files. It is pinned to 022 so
// that 0666 becomes 0644 whatever the caller's setting, and put back after each test.
class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override { old_umask_ = ::umask(022); }
  void TearDown() override { ::umask(old_umask_); }

  test_support::ScratchFolder folder_;
  mode_t old_umask_ = 0;
};

TEST_F(WholeFileTest, ANewFileHoldsTheBytesWithTheUsualPermissions) {
  const std::string file = folder_.File("new.bin");
  ASSERT_EQ(platform::WriteWholeFile(file, std::string_view("whole\n")), 0);
  EXPECT_EQ(ReadText(folder_, "new.bin"), "whole\n");
  EXPECT_EQ(Mode(file), 0644u);
  EXPECT_EQ(Names(folder_.Path()), std::set<std::string>{"new.bin"});
}

TEST_F(WholeFileTest, AnEmptyFileNeedsNoBytes) {
  // A null pointer is accepted when the length is 0, and the file must still be created.
  ASSERT_EQ(platform::WriteWholeFile(folder_.File("empty.bin"), nullptr, 0), 0);
  EXPECT_TRUE(fs::is_regular_file(folder_.File("empty.bin")));
  EXPECT_EQ(fs::file_size(folder_.File("empty.bin")), 0u);
}

TEST_F(WholeFileTest, AnEarlierFileIsReplacedAndKeepsItsPermissions) {
  const std::string file = folder_.Write("export.gpx", {'o', 'l', 'd'});
  // 0600 differs from the 0644 a new file gets under this umask, so a replacement that did not
  // take over the old mode would be noticed.
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  ASSERT_EQ(platform::WriteWholeFile(file, std::string_view("new")), 0);
  EXPECT_EQ(ReadText(folder_, "export.gpx"), "new");
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Names(folder_.Path()), std::set<std::string>{"export.gpx"});
}

TEST_F(WholeFileTest, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
  folder_.Write("target.kml", {'o', 'l', 'd'});
  // The link's target is relative and so is looked up in the link's own folder, not in the current
  // one. Renaming a new file over the link itself would turn link.kml into a regular file and
  // leave "old" in the target.
  fs::create_symlink("target.kml", folder_.Path() / "link.kml");
  ASSERT_EQ(platform::WriteWholeFile(folder_.File("link.kml"), std::string_view("new")), 0);
  EXPECT_TRUE(fs::is_symlink(folder_.Path() / "link.kml"));
  EXPECT_EQ(ReadText(folder_, "target.kml"), "new");
  EXPECT_EQ(Names(folder_.Path()), (std::set<std::string>{"link.kml", "target.kml"}));
}

TEST_F(WholeFileTest, ADeviceIsWrittenStraightAndStaysADevice) {
  ASSERT_EQ(platform::WriteWholeFile("/dev/null", std::string_view("gone")), 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // Writes to /dev/full fail with ENOSPC, which shows that an error from a direct write is passed
  // on too.
  EXPECT_EQ(platform::WriteWholeFile("/dev/full", std::string_view("full")), ENOSPC);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// "-o /dev/stdout > out.bin": the file behind the descriptor is written, not renamed away from
// the one holding it.
TEST_F(WholeFileTest, AFileNamedThroughItsDescriptorStaysTheOpenFile) {
  const std::string file = folder_.Write("held.bin", {'o', 'l', 'd'});
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The inode is noted through the open descriptor, before the write, to be compared with what the
  // path names afterwards.
  struct stat held {};
  ASSERT_EQ(::fstat(fd, &held), 0);
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  EXPECT_EQ(platform::WriteWholeFile(name, std::string_view("new")), 0);
  struct stat now {};
  ASSERT_EQ(::stat(file.c_str(), &now), 0);
  ::close(fd);
  // The same inode means the file was written in place. A rename would have put a new inode under
  // the path and left the descriptor with the old file.
  EXPECT_EQ(now.st_ino, held.st_ino);
  EXPECT_EQ(ReadText(folder_, "held.bin"), "new");
  EXPECT_EQ(Names(folder_.Path()), std::set<std::string>{"held.bin"});
}

// `error` is the errno value that WriteWholeFile is expected to return.
struct RefusedCase {
  const char* name;
  const char* path;  // in the scratch folder
  int error;
};

class RefusedWriteTest : public WholeFileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedWriteTest, SaysWhyAndLeavesTheFolderAsItWas) {
  fs::create_directory(folder_.Path() / "folder");
  folder_.Write("kept.bin", {'k'});
  // Taken after the set-up, so that it includes the folder and the file that the cases aim at.
  const std::set<std::string> before = Names(folder_.Path());
  EXPECT_EQ(platform::WriteWholeFile(folder_.File(GetParam().path), std::string_view("x")),
            GetParam().error);
  EXPECT_EQ(Names(folder_.Path()), before);
  EXPECT_TRUE(fs::is_directory(folder_.Path() / "folder"));
  // A temporary file made inside the target folder would not show in the names one level up, so
  // the folder is checked by itself.
  EXPECT_TRUE(fs::is_empty(folder_.Path() / "folder"));
}

INSTANTIATE_TEST_SUITE_P(Targets, RefusedWriteTest,
                         ::testing::Values(RefusedCase{"Directory", "folder", EISDIR},
                                           RefusedCase{"MissingFolder", "missing/x.bin", ENOENT},
                                           RefusedCase{"FileAsFolder", "kept.bin/x.bin", ENOTDIR}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(WholeFileOnAFullDisk, TheEarlierFileStaysAndNoTemporaryIsLeft) {
  test_support::FullDisk disk;
  // A machine where the small disk cannot be set up skips the test and reports the reason.
  if (!disk.Problem().empty()) GTEST_SKIP() << disk.Problem();
  disk.Write("dump.bin", "the earlier dump");
  ASSERT_TRUE(disk.Fill(1));
  // More than the one page left.
  const std::string bytes(3 * test_support::FullDisk::kPage, 'n');
  // Three pages cannot fit in the one that is free, so the write runs out of space while the
  // earlier file still has to be intact.
  EXPECT_EQ(platform::WriteWholeFile(disk.File("dump.bin"), bytes), ENOSPC);
  EXPECT_EQ(disk.Read("dump.bin"), "the earlier dump");
  EXPECT_EQ(disk.Names(), std::set<std::string>{"dump.bin"});
  // What fits is written.
  EXPECT_EQ(platform::WriteWholeFile(disk.File("dump.bin"), std::string_view("small")), 0);
  // The earlier file keeps its space while the new one is written, so "small" needs the one free
  // page. Success therefore also shows that the failed write gave back what it had taken.
  EXPECT_EQ(disk.Read("dump.bin"), "small");
}

// The limit would end the process with SIGXFSZ: the write fails instead, and the test goes on.
TEST_F(WholeFileTest, AFileSizeLimitIsAFailedWriteNotTheEndOfTheProgram) {
  folder_.Write("image.bin", {'o', 'l', 'd'});
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit limit = old_limit;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // privileges. 10000 bytes are more than 4096, so the write cannot complete.
  limit.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The result is kept and checked later, because the limit holds for the whole process and would
  // also hit a log or report the test program writes.
  const int error = platform::WriteWholeFile(folder_.File("image.bin"), std::string(10000, 'n'));
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  EXPECT_EQ(error, EFBIG) << std::strerror(error);
  EXPECT_EQ(ReadText(folder_, "image.bin"), "old");
  EXPECT_EQ(Names(folder_.Path()), std::set<std::string>{"image.bin"});
}

}  // namespace
