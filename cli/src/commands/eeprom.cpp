// eeprom: loads the unit's EEPROM image (or an image file) and shows its fields by name.
#include <algorithm>
#include <vector>

#include "command.h"
#include "errors.h"
#include "host/eeprom_fields.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

class EepromCommand : public Command {
 public:
  std::string Name() const override { return "eeprom"; }
  std::string Summary() const override { return "load and decode the unit's EEPROM image"; }
  bool WorksOffline() const override { return true; }
  void Setup(CLI::App& command) override {
    command.add_option("--save", save_, "also write the EEPROM bytes to this file");
  }
  void Run(Session& session) override {
    session.OpenUnit(true);
    TPathvaneSivrek& d = session.Device();
    if (d.eepromsize == 0) throw CommandFailure("this unit has no EEPROM");
    std::vector<uint8_t> bytes;
    if (session.Offline()) bytes = session.EepromFile();
    const uint8_t source = session.Offline() ? 1 : 0;
    const bool loaded = session.Run([&d, &bytes, source] {
      const bool ok = d.IsSivrek ? d.LoadSivrekEE(true, source, bytes.data())
                                 : d.LoadPathvaneEE(source, bytes.data());
      // The unit's answer is still in InBuffer: keep the bytes as read for --save.
      if (ok && source == 0) bytes.assign(d.InBuffer.begin(), d.InBuffer.begin() + d.eepromsize);
      return ok;
    });
    if (!loaded) {
      session.Fail(d.IsSivrek ? "the EEPROM image is unreadable or its check bytes are wrong"
                              : "the EEPROM image could not be loaded");
    }
    nlohmann::ordered_json fields = d.IsSivrek ? host::SivrekEepromFields(d.SivrekEE)
                                               : host::PathvaneEepromFields(d.PathvaneEE);
    if (!save_.empty()) WriteFileBytes(save_, bytes.data(), bytes.size());
    session.Result() = fields;
    session.PrintFields(fields);
  }

 private:
  std::string save_;
};

const bool eeprom_registered = RegisterCommand<EepromCommand>();

}  // namespace
}  // namespace cli
