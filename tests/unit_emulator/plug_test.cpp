// Unplugging and plugging in again on the same path; restarts; memories to and from files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "host_end.h"
#include "scratch_folder.h"
#include "unit_emulator/emulated_unit.h"

namespace unit_emulator_test {
namespace {

namespace ue = tools::unit_emulator;
using std::chrono::milliseconds;
constexpr uint8_t kAck = 0x06;

TEST(PlugTest, ComesBackOnTheSamePathWithItsMemories) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  // Kept now because the unit has no slave path while it is unplugged.
  const std::string path = unit.Path();
  {
    HostEnd host(path);
    ASSERT_TRUE(host.Open());
    // Address 0 and length 2, each as three little-endian bytes, then the two data bytes to store.
    ASSERT_TRUE(host.Write(Cat(Sivrek('d', Cat(Le24(0), Le24(2))), {0x12, 0x34})));
    // Waiting for the acknowledgement makes sure the bytes are stored before the unit is
    // unplugged.
    EXPECT_EQ(host.Read(1), Bytes{kAck});
    unit.Unplug();
    // The host still holds its descriptor, so it sees the hang-up as a program with an open port
    // would.
    EXPECT_TRUE(host.HungUp());
  }
  EXPECT_FALSE(unit.Present());
  EXPECT_TRUE(unit.SlavePath().empty());
  // The path itself is gone from the file system, so opening it fails until the unit is plugged in
  // again.
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  unit.PlugIn();
  EXPECT_EQ(unit.Path(), path);
  HostEnd again(path);
  ASSERT_TRUE(again.Open());
  ASSERT_TRUE(again.Write(Sivrek('e', Cat(Le24(0), Le24(2)))));
  // The data comes first and the acknowledgement closes the answer, hence three bytes for a length
  // of two.
  EXPECT_EQ(again.Read(3), (Bytes{0x12, 0x34, kAck}));
}

TEST(PlugTest, UnplugForReturnsByItself) {
  ue::EmulatedUnit unit(ue::UnitKind::kPathvaneCurrent);
  unit.UnplugFor(milliseconds(300));
  // The absence has to be seen first: a wait for presence alone could succeed before the unit has
  // gone.
  EXPECT_TRUE(unit.WaitPresent(false, milliseconds(2000)));
  EXPECT_TRUE(unit.WaitPresent(true, milliseconds(3000)));
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  ASSERT_TRUE(host.Write("&A\r\n"));
  EXPECT_EQ(host.Read(4), Text("00\r\n"));
}

TEST(PlugTest, UnplugFaultWithReturnAndRestartWithAbsence) {
  ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kSivrekPic32);
  // Set before the description is moved into the unit, which takes its length of absence from it.
  description.restart_absence = milliseconds(300);
  ue::EmulatedUnit unit(std::move(description));
  {
    HostEnd host(unit.Path());
    ASSERT_TRUE(host.Open());
    ASSERT_TRUE(host.Write(Sivrek('h')));
    // The restart command is acknowledged before the line hangs up, so the host can tell an
    // accepted restart from a lost unit.
    EXPECT_EQ(host.Read(1), Bytes{kAck});
    EXPECT_TRUE(host.HungUp());
  }
  EXPECT_EQ(unit.Model().Restarts(), 1u);
  // Comes back with new firmware.
  unit.Model().SetIdentification({2, 3, 1, 0x00, 0x02, 0x02});
  // The identification is changed before this wait, so the first host to open the returned unit
  // already reads the new version.
  ASSERT_TRUE(unit.WaitPresent(true, milliseconds(3000)));
  {
    HostEnd host(unit.Path());
    ASSERT_TRUE(host.Open());
    ASSERT_TRUE(host.Write(Sivrek('a')));
    // Six identification bytes and the acknowledgement.
    EXPECT_EQ(host.Read(7), (Bytes{2, 3, 1, 0x00, 0x02, 0x02, kAck}));
  }

  // Armed for the letter 'a' only: the next such command makes the unit vanish, and it returns by
  // itself after 200 ms.
  unit.Inject(ue::Fault::Unplug(0, milliseconds(200)).On('a'));
  {
    HostEnd host(unit.Path());
    ASSERT_TRUE(host.Open());
    ASSERT_TRUE(host.Write(Sivrek('a')));
    EXPECT_TRUE(host.HungUp());
  }
  ASSERT_TRUE(unit.WaitPresent(false, milliseconds(2000)));
  ASSERT_TRUE(unit.WaitPresent(true, milliseconds(3000)));
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  // The same command is answered this time, so the fault was used up by its first hit.
  ASSERT_TRUE(host.Write(Sivrek('a')));
  EXPECT_EQ(host.Read(7).back(), kAck);
}

TEST(PlugTest, RestartAfterPowerOnForgetsFlagsAndSpeed) {
  ue::EmulatedUnit unit(ue::UnitKind::kPathvaneFtdi4800);
  {
    HostEnd host(unit.Path(), 4800);
    ASSERT_TRUE(host.Open());
    ASSERT_TRUE(host.Write("&C01\r\n"));
    // The unit handles the command in its own time and no answer is read here, so the new speed is
    // polled for.
    EXPECT_TRUE(Eventually([&] { return unit.Model().ListeningRate() == 250000u; }));
  }
  unit.Unplug();
  unit.PlugIn();
  // Plugging in again is a power-on: the 250000 baud set by the command are lost and the unit
  // listens at its kind's 4800.
  EXPECT_EQ(unit.Model().ListeningRate(), 4800u);
}

TEST(PlugTest, MemoriesToAndFromFiles) {
  const test_support::ScratchFolder folder;
  const std::string image = folder.File("image.bin");
  const std::string saved_flash = folder.File("flash.bin");
  const std::string saved_eeprom = folder.File("eeprom.bin");
  {
    std::ofstream out(image, std::ios::binary);
    out << "ABCDEF";
  }
  ue::EmulatedUnit unit(ue::UnitKind::kPathvaneFtdi9600);
  ASSERT_TRUE(unit.LoadFlash(image));
  // The seventh byte shows that flash beyond the end of a short image reads as erased, 0xFF.
  EXPECT_EQ(unit.Model().FlashRange(0, 7), Text("ABCDEF\xFF"));
  ASSERT_TRUE(unit.SaveFlash(saved_flash));
  ASSERT_TRUE(unit.SaveEeprom(saved_eeprom));
  std::ifstream flash_in(saved_flash, std::ios::binary);
  // The extra parentheses keep this from being parsed as the declaration of a function.
  const Bytes flash((std::istreambuf_iterator<char>(flash_in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(flash, unit.Flash());
  // The whole memory is saved, not just the six bytes that were loaded.
  EXPECT_EQ(flash.size(), 65536u);
  std::ifstream eeprom_in(saved_eeprom, std::ios::binary);
  const Bytes eeprom((std::istreambuf_iterator<char>(eeprom_in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(eeprom, unit.Eeprom());

  // An image larger than the memory is refused.
  {
    std::ofstream out(image, std::ios::binary | std::ios::trunc);
    out << std::string(65537, 'x');
  }
  std::string problem;
  // One byte over the 65536 of the flash is enough to be refused, and the text gives both sizes.
  EXPECT_FALSE(unit.LoadFlash(image, &problem));
  EXPECT_EQ(problem, "65537 bytes, more than 65536");
  EXPECT_FALSE(unit.LoadFlash(folder.File("no_such_image.bin")));
  // A folder or a device is refused before anything is read, and the flash stays as it was.
  EXPECT_FALSE(unit.LoadFlash(folder.Path().string(), &problem));
  EXPECT_EQ(problem, "a directory");
  // This device never reports an end, so a load that read first and checked the size afterwards
  // would not finish.
  EXPECT_FALSE(unit.LoadFlash("/dev/zero", &problem));
  EXPECT_EQ(problem, "not a regular file");
  // After four refused loads the first image is still in place.
  EXPECT_EQ(unit.Model().FlashRange(0, 7), Text("ABCDEF\xFF"));
}

}  // namespace
}  // namespace unit_emulator_test
