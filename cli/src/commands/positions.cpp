// positions: the unit's personal positions, one line each, with the counts, and the KML or
// record-stream export.
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "errors.h"
#include "host/positions_export.h"
#include "parsing.h"
#include "platform/memory_stream.h"
#include "session.h"

namespace cli {
namespace {

class PositionsCommand : public Command {
 public:
  std::string Name() const override { return "positions"; }
  std::string Summary() const override {
    return "the personal positions saved in the unit, with KML or record-stream export";
  }
  bool WorksOffline() const override { return true; }
  void Setup(CLI::App& command) override {
    command.add_option("--kml", kml_file_, "also write the positions as a KML 2.0 file");
    command.add_option("--stream", stream_file_,
                       "also write the positions in use as raw 330-byte records");
  }
  void Run(Session& session) override {
    session.OpenUnit(true);
    TPathvaneSivrek& d = session.Device();
    std::vector<uint8_t> flash;
    std::vector<uint8_t> eeprom;
    if (session.Offline()) {
      flash = session.FlashFile();
      // Only a Sivrek unit keeps its personal position count in the EEPROM.
      if (d.IsSivrek) eeprom = session.EepromFile();
    }
    const uint8_t source = session.Offline() ? 1 : 0;
    const bool ok = session.Run(
        [&d, source, &flash, &eeprom] { return d.GetPersonalCams(source, flash, eeprom); });
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = ok;
    r["num_pc"] = d.NumPC;
    r["num_bad_pc"] = d.NumBadPC;
    r["num_cam"] = d.NumCam;
    nlohmann::ordered_json positions = nlohmann::ordered_json::array();
    for (const FileRecord& record : d.PersonalCamList)
      positions.push_back(host::PositionJson(record));
    r["positions"] = positions;
    if (!ok) {
      session.Fail(d.IsPathvane ? "the unit's position memory does not fit the unit; no positions"
                                  " were read"
                                : "the personal positions could not be read");
    }
    for (const FileRecord& record : d.PersonalCamList) {
      session.Print(TPathvaneSivrek::DisplayCam(record));
    }
    session.Print(std::to_string(d.NumPC) + " personal positions, " + std::to_string(d.NumBadPC) +
                  " left out for bad coordinates, " + std::to_string(d.NumCam) +
                  " positions in the unit's memory");
    if (!kml_file_.empty()) WriteKml(session);
    if (!stream_file_.empty()) WriteStream(session);
  }

 private:
  void WriteKml(Session& session) const {
    const host::ExportResult written = host::WritePositionsKml(session.Device(), kml_file_);
    if (!written) throw CommandFailure(written.error);
    session.Print("KML written to " + kml_file_);
  }
  void WriteStream(Session& session) const {
    TPathvaneSivrek& d = session.Device();
    std::unique_ptr<platform::MemoryStream> stream;
    session.Run([&d, &stream] { return d.PersonalCamToStream(stream); });
    // No position in use: the file is written empty, so that it never holds an older export.
    const std::vector<uint8_t> bytes = stream ? stream->Bytes() : std::vector<uint8_t>();
    WriteFileBytes(stream_file_, bytes.data(), bytes.size());
    session.Result()["stream_records"] = bytes.size() / sizeof(FileRecord);
    session.Print(std::to_string(bytes.size() / sizeof(FileRecord)) + " records written to " +
                  stream_file_);
  }

  std::string kml_file_;
  std::string stream_file_;
};

const bool positions_registered = RegisterCommand<PositionsCommand>();

}  // namespace
}  // namespace cli
