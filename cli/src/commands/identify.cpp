// identify: connects looking for all three kinds and shows what the unit is.
#include "command.h"
#include "errors.h"
#include "host/unit_store.h"
#include "session.h"

namespace cli {
namespace {

class IdentifyCommand : public Command {
 public:
  std::string Name() const override { return "identify"; }
  std::string Summary() const override { return "connect to the unit and show its identification"; }
  void Setup(CLI::App& command) override {
    command.add_flag("--strict", strict_,
                     "refuse a Sivrek unit that reports old error flags instead of clearing them");
  }
  void Run(Session& session) override {
    session.OpenUnit(false, !strict_);
    TPathvaneSivrek& d = session.Device();
    uint64_t serial = 0;
    session.Run([&d, &serial] {
      serial = d.GetSerial();
      return true;
    });
    nlohmann::ordered_json& r = session.Result();
    r["port"] = d.Portname;
    r["family"] = FamilyName(d);
    r["model"] = d.IsModel;
    r["name"] = d.UnitNameString;
    r["version"] = d.UnitVersionString;
    r["version_type"] = d.VersionType;
    r["memory_type"] = d.MemoryTypeString;
    r["flash_size"] = d.flashsize;
    r["page_size"] = d.pagesize;
    r["pages"] = d.pages;
    r["eeprom_size"] = d.eepromsize;
    r["capabilities"] = host::UnitCapabilities(d);
    // The unit's clock keeps UTC.
    r["latest_log"] = d.HasLatestLogg() ? nlohmann::ordered_json(host::IsoUtcAsLocal(d.LatestLogg))
                                        : nlohmann::ordered_json(nullptr);
    r["serial"] = serial;
    session.PrintFields(r);
  }

 private:
  bool strict_ = false;
};

const bool identify_registered = RegisterCommand<IdentifyCommand>();

}  // namespace
}  // namespace cli
