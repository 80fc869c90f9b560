// positions: the unit's personal positions, one line each, with the counts, and the KML or
// record-stream export.
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "errors.h"
#include "host/positions_export.h"
#include "host/unit_positions.h"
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
    const bool ok =
        session.Offline()
            ? session.Run([&d, &flash, &eeprom] { return d.GetPersonalCams(1, flash, eeprom); })
            : ReadFromUnit(session);
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = ok;
    r["position_memory_reset"] = !reset_line_.empty();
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
    if (!reset_line_.empty()) session.Print(reset_line_);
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
  // From the connected unit: a Pathvane position memory that does not fit the unit is reset,
  // behind a backup as every write is.
  bool ReadFromUnit(Session& session) {
    TPathvaneSivrek& d = session.Device();
    const host::UnitWriteSettings settings = session.WriteSettings();
    host::UnitPositionsRead read;
    session.Run([&d, &settings, &read] {
      read = host::ReadUnitPositions(d, settings);
      return read.result == host::UnitPositionsRead::Result::kRead;
    });
    if (read.reset) session.ReportWrite(*read.reset);
    if (read.result != host::UnitPositionsRead::Result::kReset) {
      return read.result == host::UnitPositionsRead::Result::kRead;
    }
    const std::string& id = read.reset->backup_id;
    reset_line_ = "the unit's position memory did not fit the unit and was reset to empty; " +
                  (id.empty() ? std::string("no backup was taken (--no-backup)")
                              : "backup " + id + " holds what it held (tripbook-unit restore " +
                                    id + " writes it back)");
    return true;
  }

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
  std::string reset_line_;  // said when the unit's position memory was reset
};

const bool positions_registered = RegisterCommand<PositionsCommand>();

}  // namespace
}  // namespace cli
