// write-flash: a file into the unit's flash at an address.
#include <limits>
#include <vector>

#include "command.h"
#include "errors.h"
#include "host/input_bounds.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

class WriteFlashCommand : public Command {
 public:
  std::string Name() const override { return "write-flash"; }
  std::string Summary() const override { return "program a file into the flash at ADDR"; }
  void Setup(CLI::App& command) override {
    command.add_option("ADDR", address_, "first flash address (decimal or 0x...)")->required();
    command.add_option("FILE", file_, "bytes to program")->required();
    command.add_flag("--verify", verify_, "read back and compare");
  }
  void Run(Session& session) override {
    const uint32_t address = ParseUnsigned(address_, "ADDR");
    // Read before the unit is opened, so bounded by the largest flash of any unit.
    const std::vector<uint8_t> data = ReadFileBytes(file_, host::kLargestFlashImage);
    if (data.empty()) throw CommandFailure(file_ + " is empty");
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    if (uint64_t{address} + data.size() > d.flashsize) {
      throw CommandFailure(file_ + " (" + std::to_string(data.size()) + " bytes) at " +
                           std::to_string(address) + " ends past the unit's flash (" +
                           std::to_string(d.flashsize) + " bytes)");
    }
    const bool verify = verify_;
    host::UnitWriteRequest request;
    request.operation = "write-flash";
    request.detail = file_ + " at " + std::to_string(address);
    request.scope = host::FlashWriteScope(d, address, static_cast<uint32_t>(data.size()));
    request.bytes = data.size();
    const bool ok = session.RunWrite(request, [&d, &data, address, verify] {
      return d.ProgramFlash(static_cast<int32_t>(address), static_cast<int32_t>(data.size()),
                            data.data(), verify);
    });
    if (!ok) session.Fail("the flash could not be programmed");
    session.Result()["ok"] = true;
    session.Result()["message"] = "";
    session.Result()["bytes"] = data.size();
    session.Print("programmed " + std::to_string(data.size()) + " bytes at " +
                  std::to_string(address) + (verify ? ", verified" : ""));
  }

 private:
  std::string address_;
  std::string file_;
  bool verify_ = false;
};

const bool write_flash_registered = RegisterCommand<WriteFlashCommand>();

}  // namespace
}  // namespace cli
