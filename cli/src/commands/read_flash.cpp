// read-flash: a range of the unit's flash into a file.
#include <vector>

#include "command.h"
#include "errors.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

class ReadFlashCommand : public Command {
 public:
  std::string Name() const override { return "read-flash"; }
  std::string Summary() const override { return "read LEN bytes of flash from ADDR into a file"; }
  void Setup(CLI::App& command) override {
    command.add_option("ADDR", address_, "first flash address (decimal or 0x...)")->required();
    command.add_option("LEN", length_, "number of bytes (decimal or 0x...)")->required();
    command.add_option("-o,--output", output_, "file to write")->required();
  }
  void Run(Session& session) override {
    const uint32_t address = ParseUnsigned(address_, "ADDR");
    const uint32_t length = ParseUnsigned(length_, "LEN");
    // Checked before OpenUnit, so a length of zero is refused without contacting the unit.
    if (length == 0) throw UsageError("LEN must be at least 1");
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    // The sum is made in 64 bits, because in 32 bits 0xFFFFFFFF + 2 would wrap to 1 and pass. A
    // range may end exactly at the flash size: with 0x1000 bytes of flash, 0xF00 + 0x100 is
    // accepted and 0xF00 + 0x101 is not.
    if (uint64_t{address} + length > d.flashsize) {
      throw UsageError("the range ends past the unit's flash (" + std::to_string(d.flashsize) +
                       " bytes)");
    }
    // Allocated only after the range check, which limits the buffer to the size of the flash.
    std::vector<uint8_t> buffer(length, 0xFF);
    const bool ok = session.Run([&d, &buffer, address] {
      return d.ReadFlash(address, static_cast<uint32_t>(buffer.size()), buffer.data());
    });
    if (!ok) session.Fail("the flash could not be read");
    // WriteFileBytes truncates the output file when it opens it, so it comes after the range check
    // and the read: a refused range leaves an existing file as it was.
    WriteFileBytes(output_, buffer.data(), buffer.size());
    session.Result() = {{"ok", true}, {"message", ""}, {"bytes", length}};
    session.Print("read " + std::to_string(length) + " bytes into " + output_);
  }

 private:
  std::string address_;
  std::string length_;
  std::string output_;
};

const bool read_flash_registered = RegisterCommand<ReadFlashCommand>();

}  // namespace
}  // namespace cli
