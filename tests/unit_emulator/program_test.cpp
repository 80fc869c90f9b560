// The unit-emulator program: starts a unit, prints its path, saves its memories when stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "host_end.h"

namespace unit_emulator_test {
namespace {

using std::chrono::milliseconds;

// Runs the emulator as a separate process, with a small flash image as input, and talks to the
// unit over the path it prints. The first output line gives that path, so reading it also waits
// until the unit is ready to be opened. After one read and one write by the host, SIGTERM ends the
// program and the saved flash must hold both the image and the written byte.
TEST(ProgramTest, PlaysAUnitAndSavesWhatTheHostWrote) {
  const char* program = std::getenv("UNIT_EMULATOR_PROGRAM");
  ASSERT_NE(program, nullptr);
  const std::string folder = testing::TempDir();
  const std::string image = folder + "/unit_emulator_program_in.bin";
  const std::string saved = folder + "/unit_emulator_program_out.bin";
  {
    std::ofstream out(image, std::ios::binary);
    out << "\x01\x02\x03";
  }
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
    // Reached when execl fails; _exit leaves without running the test program's own exit handlers
    // in the child.
    _exit(127);
  }
  // With the parent's write end closed, fgets sees end of file if the child dies early, instead of
  // blocking.
  close(pipe_fds[1]);
  FILE* output = fdopen(pipe_fds[0], "r");
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, output), nullptr);
  std::string first(line);
  ASSERT_EQ(first.rfind("device ", 0), 0u) << first;
  // The path starts after the seven characters of "device " and ends at the next space.
  const std::string path = first.substr(7, first.find(' ', 7) - 7);

  {
    HostEnd host(path);
    ASSERT_TRUE(host.Open());
    ASSERT_TRUE(host.Write(Sivrek('e', Cat(Le24(0), Le24(4)))));
    EXPECT_EQ(host.Read(5), (Bytes{0x01, 0x02, 0x03, 0xFF, 0x06}));
    ASSERT_TRUE(host.Write(Cat(Sivrek('d', Cat(Le24(3), Le24(1))), {0x04})));
    EXPECT_EQ(host.Read(1), Bytes{0x06});
  }
  kill(child, SIGTERM);
  int status = 0;
  // The wait comes before the saved file is read, so the program has finished writing it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::fclose(output);

  std::ifstream in(saved, std::ios::binary);
  const Bytes flash((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(flash.size(), 16777216u);
  EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 5), (Bytes{1, 2, 3, 4, 0xFF}));
  std::remove(image.c_str());
  std::remove(saved.c_str());
}

}  // namespace
}  // namespace unit_emulator_test
