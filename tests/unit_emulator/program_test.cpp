// The unit-emulator program: starts a unit, prints its path, saves its memories when stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host_end.h"
#include "scratch_folder.h"

namespace unit_emulator_test {
namespace {

using std::chrono::milliseconds;

// Runs the real program as a child process and judges it from outside: by its first line of
// output, the exchange on the path that line names, its standard error, its exit status and the
// file it leaves. The first test forks by hand; the others go through StartProgram, which pipes
// standard error as well. Units that play are stopped with SIGTERM and must exit with 0, while
// refused arguments make the program end by itself with 1 or 2. Each test waits for its child
// before it looks at the status.
TEST(ProgramTest, PlaysAUnitAndSavesWhatTheHostWrote) {
  const char* program = std::getenv("UNIT_EMULATOR_PROGRAM");
  ASSERT_NE(program, nullptr);
  const test_support::ScratchFolder folder;
  const std::string image = folder.Write("in.bin", {0x01, 0x02, 0x03});
  const std::string saved = folder.File("out.bin");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    execl(program, program, "--kind", "sivrek-pic32", "--flash", image.c_str(), "--save-flash",
          saved.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit ends the forked copy of the test without running its
    // exit handlers or destructors.
    _exit(127);
  }
  // While the parent held this write end, fgets below would block forever if the child died
  // without printing; closed, it gets end of file.
  close(pipe_fds[1]);
  FILE* output = fdopen(pipe_fds[0], "r");
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, output), nullptr);
  std::string first(line);
  ASSERT_EQ(first.rfind("device ", 0), 0u) << first;
  // The path starts after the 7 characters of "device " and ends at the next space: with that
  // space at index 17, the length is 17 - 7 = 10.
  const std::string path = first.substr(7, first.find(' ', 7) - 7);

  {
    HostEnd host(path);
    ASSERT_TRUE(host.Open());
    ASSERT_TRUE(host.Write(Sivrek('e', Cat(Le24(0), Le24(4)))));
    // The image has three bytes and four were asked for, so the fourth reads as 0xFF; 0x06 ends
    // the answer.
    EXPECT_EQ(host.Read(5), (Bytes{0x01, 0x02, 0x03, 0xFF, 0x06}));
    // Address 3 is the first byte after the loaded image, so the saved file must show both the
    // image and this write.
    ASSERT_TRUE(host.Write(Cat(Sivrek('d', Cat(Le24(3), Le24(1))), {0x04})));
    EXPECT_EQ(host.Read(1), Bytes{0x06});
  }
  kill(child, SIGTERM);
  int status = 0;
  // The saved memory is read only after this wait, since the program writes it while stopping.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::fclose(output);

  const Bytes flash = folder.Read("out.bin");
  // 2^24 bytes: the whole memory is saved, not only the part loaded or written.
  ASSERT_EQ(flash.size(), 16777216u);
  EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 5), (Bytes{1, 2, 3, 4, 0xFF}));
}

// Runs the program with `args` and its standard error in a pipe; returns the child.
pid_t StartProgram(const std::vector<std::string>& args, FILE*& out, FILE*& err) {
  const char* program = std::getenv("UNIT_EMULATOR_PROGRAM");
  int out_fds[2];
  int err_fds[2];
  if (program == nullptr || pipe(out_fds) != 0 || pipe(err_fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out_fds[1], STDOUT_FILENO);
    dup2(err_fds[1], STDERR_FILENO);
    for (int fd : {out_fds[0], out_fds[1], err_fds[0], err_fds[1]}) close(fd);
    // The first entry is the program itself, as execv expects, and the null pushed last ends the
    // list. The pointers refer into `args`, which the forked copy keeps until execv replaces it.
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  // Only the child may hold the write ends, or a test that reads a stream to its end would never
  // see that end.
  close(out_fds[1]);
  close(err_fds[1]);
  out = fdopen(out_fds[0], "r");
  err = fdopen(err_fds[0], "r");
  return child;
}

TEST(ProgramTest, PlaysAnOlderPathvaneBehindTheFtdiLinkAndCountsLateLineEnds) {
  FILE* out = nullptr;
  FILE* err = nullptr;
  const pid_t child = StartProgram(
      {"--kind", "pathvane-ftdi-9600", "--link", "ftdi", "--latency-ms", "1"}, out, err);
  ASSERT_GT(child, 0);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  const std::string first(line);
  ASSERT_EQ(first.rfind("device ", 0), 0u) << first;
  const std::string path = first.substr(7, first.find(' ', 7) - 7);
  {
    HostEnd host(path, 9600);
    ASSERT_TRUE(host.Open());
    ASSERT_TRUE(host.Write(std::string_view("&A\r\n")));
    EXPECT_EQ(host.Read(4), (Bytes{'0', '0', '\r', '\n'}));
  }
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Read after the exit, so the loop ends at end of file with everything the program said,
  // including what it wrote while stopping.
  std::string errors;
  while (std::fgets(line, sizeof line, err) != nullptr) errors += line;
  EXPECT_NE(errors.find("late line ends "), std::string::npos) << errors;
  std::fclose(out);
  std::fclose(err);
}

TEST(ProgramTest, RefusesAnUnknownLinkAndALatencyOutOfRange) {
  // The element type is spelled out because a range-for cannot deduce one from nested braces.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--kind", "pathvane", "--link", "usb"},
        std::vector<std::string>{"--kind", "pathvane-ftdi-9600", "--link", "ftdi", "--latency-ms",
                                 "0"}}) {
    FILE* out = nullptr;
    FILE* err = nullptr;
    const pid_t child = StartProgram(args, out, err);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    // Bad option values exit with 2, refused files in the next test with 1. args[3] is the link
    // name, which tells the two cases apart.
    EXPECT_EQ(WEXITSTATUS(status), 2) << args[3];
    std::fclose(out);
    std::fclose(err);
  }
}

// Files the emulator will not take are refused in one line before anything is read: a folder,
// a device that never ends, a file larger than the memory, an EEPROM image of the wrong size.
TEST(ProgramTest, RefusesAFileItCannotTakeInOneLine) {
  const test_support::ScratchFolder folder;
  const std::string empty = folder.Write("empty.bin", {});
  const std::string short_eeprom = folder.Write("short.eeprom", Bytes(100, 0x11));
  // One byte over the 65536 that this unit's flash takes. A flash image may be shorter than the
  // memory, as the first test's three bytes are, but an EEPROM image must match its size exactly.
  const std::string large_flash = folder.Write("large.flash", Bytes(65537, 0x22));
  const std::string folder_path = folder.Path().string();
  // `line` leaves out the program's name and the newline, which the comparison adds.
  struct Refusal {
    std::vector<std::string> args;
    std::string line;
  };
  const Refusal refusals[] = {
      {{"--kind", "sivrek-pic32", "--flash", folder_path},
       "--flash " + folder_path + ": a directory"},
      {{"--kind", "sivrek-pic32", "--flash", "/dev/zero"}, "--flash /dev/zero: not a regular file"},
      {{"--kind", "pathvane-ftdi-9600", "--flash", large_flash},
       "--flash " + large_flash + ": 65537 bytes, more than 65536"},
      {{"--kind", "sivrek-pic32", "--eeprom", "/dev/zero"},
       "--eeprom /dev/zero: not a regular file"},
      {{"--kind", "sivrek-pic32", "--eeprom", empty},
       "--eeprom " + empty + ": 0 bytes, the EEPROM has 512"},
      {{"--kind", "sivrek-32mbit", "--eeprom", short_eeprom},
       "--eeprom " + short_eeprom + ": 100 bytes, the EEPROM has 128"},
      {{"--replay", "/dev/zero"}, "--replay /dev/zero: not a regular file"},
      {{"--replay", folder_path}, "--replay " + folder_path + ": a directory"},
  };
  for (const Refusal& refusal : refusals) {
    FILE* out = nullptr;
    FILE* err = nullptr;
    const pid_t child = StartProgram(refusal.args, out, err);
    ASSERT_GT(child, 0);
    // Drained before the wait, so that the child cannot block on a full pipe; the loop ends when
    // the child closes its standard error.
    std::string errors;
    char line[512] = {};
    while (std::fgets(line, sizeof line, err) != nullptr) errors += line;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << refusal.line;
    EXPECT_EQ(WEXITSTATUS(status), 1) << refusal.line;
    // Compared whole, so a second line or any extra text fails too.
    EXPECT_EQ(errors, "tripbook-unit-emulator: " + refusal.line + "\n");
    std::fclose(out);
    std::fclose(err);
  }
}

}  // namespace
}  // namespace unit_emulator_test
