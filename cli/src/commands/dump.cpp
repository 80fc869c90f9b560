// dump: the used parts of the unit's flash into a whole-flash image file.
#include <vector>

#include "command.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

// Reads the unit's flash into a buffer as large as the whole flash and writes that buffer to a
// file, so an offset in the file equals the flash address.
class DumpCommand : public Command {
 public:
  std::string Name() const override { return "dump"; }
  std::string Summary() const override {
    return "read the used parts of the flash into an image of the whole flash (unread bytes "
           "0xFF)";
  }
  void Setup(CLI::App& command) override {
    command.add_option("-o,--output", output_, "file to write")->required();
  }
  void Run(Session& session) override {
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    // The size is known only once the unit is open. Bytes that LoadUsedFlash does not fill keep
    // the value 0xFF, which is also what erased flash reads as.
    std::vector<uint8_t> image(d.flashsize, 0xFF);
    if (!session.Run([&d, &image] { return d.LoadUsedFlash(image); })) {
      session.Fail("the flash could not be read");
    }
    // The file is written after the whole read has ended, not piece by piece.
    WriteFileBytes(output_, image.data(), image.size());
    session.Result() = {{"ok", true}, {"message", ""}, {"bytes", image.size()}};
    session.Print("wrote " + std::to_string(image.size()) + " bytes to " + output_);
  }

 private:
  std::string output_;
};

const bool dump_registered = RegisterCommand<DumpCommand>();

}  // namespace
}  // namespace cli
