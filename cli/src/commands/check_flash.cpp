// check-flash: checks a database image against the unit's family rules.
#include <vector>

#include "command.h"
#include "errors.h"
#include "host/offline_images.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

class CheckFlashCommand : public Command {
 public:
  std::string Name() const override { return "check-flash"; }
  std::string Summary() const override { return "check the databases in a flash image"; }
  bool WorksOffline() const override { return true; }
  void Setup(CLI::App& command) override {
    command.add_option("IMAGE", image_file_, "flash image to check")->required();
    command.add_flag("--with-eeprom", with_eeprom_,
                     "also require room for the personal positions the EEPROM asks for (offline: "
                     "give --eeprom)");
  }
  void Run(Session& session) override {
    session.OpenUnit(true);
    TPathvaneSivrek& d = session.Device();
    const std::vector<uint8_t> image = host::ReadFlashImage(d, image_file_);
    if (with_eeprom_ && session.Offline()) {
      std::vector<uint8_t> eeprom = session.EepromFile();
      const bool loaded = session.Run([&d, &eeprom] {
        return d.IsSivrek ? d.LoadSivrekEE(true, 1, eeprom.data())
                          : d.LoadPathvaneEE(1, eeprom.data());
      });
      if (!loaded) session.Fail("the EEPROM image is unreadable or its check bytes are wrong");
    }
    const bool with_eeprom = with_eeprom_;
    const bool ok =
        session.Run([&d, &image, with_eeprom] { return d.CheckFlash(image, with_eeprom); });
    session.Result() = {{"ok", ok}, {"error", d.Error}, {"message", ok ? "" : d.ErrorString}};
    if (!ok) session.Fail("the image did not pass the check");
    session.Print("OK");
  }

 private:
  std::string image_file_;
  bool with_eeprom_ = false;
};

const bool check_flash_registered = RegisterCommand<CheckFlashCommand>();

}  // namespace
}  // namespace cli
