#include "host/update_check.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

namespace host {
namespace {

using Version = std::pair<uint8_t, uint8_t>;

// A Sivrek firmware program without its 128-byte trailer; a Pathvane image.
constexpr uint32_t kSivrekSmallProgram = 65536;
constexpr uint32_t kSivrekLargeProgram = 246784;
constexpr uint32_t kPathvaneImage = 24274;
// File dates of the zip headers have two-second steps; a recorded date is the same file's.
constexpr TDateTime kSameMoment = 2.0 / 86400.0;

std::string Decimal(unsigned value) {
  return std::to_string(value);
}

std::string VersionText(Version v) {
  return Decimal(v.first) + "." + Decimal(v.second);
}

class Checker {
 public:
  Checker(TPathvaneSivrek& device, const std::optional<InstalledDatabaseRecord>& installed)
      : d_(device), installed_(installed) {}

  UpdateCheck Run() {
    result_.firmware.unit_version = UnitFirmwareVersion(d_);
    // Both parts of a Sivrek check read "sivrek.txt": it is asked for afresh once per check (a
    // check says what the server offers now), so that a server that cannot be reached is one
    // problem, not two fetches failing each in its own words.
    if (d_.IsSivrek) {
      d_.ForgetSivrekTxt();
      d_.ErrorString.clear();
      if (!d_.LoadSivrekTxt()) {
        if (d_.Cancelled) return std::move(result_);
        LibraryProblem(CheckProblem::Part::kDatabases, "sivrek.txt saknas");
        Problem(CheckProblem::Part::kFirmware, result_.problems.back().text);
        return std::move(result_);
      }
    }
    Guarded(CheckProblem::Part::kDatabases, [this] { CheckDatabase(); });
    if (!d_.Cancelled) Guarded(CheckProblem::Part::kFirmware, [this] { CheckFirmware(); });
    return std::move(result_);
  }

 private:
  // An error raised inside the library (a damaged archive, a catalogue pair that is no number)
  // is that part's problem; the other part is still checked.
  template <typename Work>
  void Guarded(CheckProblem::Part part, Work work) {
    try {
      work();
    } catch (const std::exception& error) {
      Problem(part, error.what());
    }
  }

  void Problem(CheckProblem::Part part, const std::string& text) {
    result_.problems.push_back({part, text});
  }
  void LibraryProblem(CheckProblem::Part part, const std::string& fallback) {
    Problem(part, d_.ErrorString.empty() ? fallback : d_.ErrorString);
  }

  // The entry is the database the store recorded (by file name, or by its description where the
  // store keeps no file name).
  bool Recorded(const DatabaseListStruct& entry) const {
    if (!installed_) return false;
    return installed_->file_name.empty() ? installed_->description == entry.Description
                                         : installed_->file_name == entry.Filename;
  }

  void CheckDatabase() {
    DatabaseStatus& db = result_.database;
    if (installed_) {
      db.installed = DatabaseStatus::Installed::kRecorded;
      db.installed_name = installed_->description;
      db.installed_date = installed_->date;
    } else if (const std::optional<TDateTime> day = UnitDatabaseDay(d_)) {
      db.installed = DatabaseStatus::Installed::kUnitDay;
      db.installed_date = *day;
    }

    d_.ErrorString.clear();
    // A Pathvane unit's one database comes downloaded with its list.
    if (!d_.DownloadDatabaseList(false)) {
      if (!d_.Cancelled) LibraryProblem(CheckProblem::Part::kDatabases, "ingen databaslista");
      return;
    }
    int32_t chosen = -1;
    for (int32_t i = 0; i < d_.NumDB; ++i) {
      if (d_.Cancelled) return;
      const DatabaseListStruct& entry = d_.DatabaseList[static_cast<std::size_t>(i)];
      d_.ErrorString.clear();
      if (!d_.DownloadDatabase(i)) {
        if (!d_.Cancelled) {
          LibraryProblem(CheckProblem::Part::kDatabases,
                         entry.ZipFilename + " kunde inte hämtas eller klarade inte kontrollen");
        }
        continue;
      }
      if (chosen < 0) {
        chosen = i;
        continue;
      }
      const DatabaseListStruct& best = d_.DatabaseList[static_cast<std::size_t>(chosen)];
      // The database the unit was given from here is followed; else the newest offered.
      const bool recorded_name = Recorded(entry);
      const bool best_recorded = Recorded(best);
      if ((recorded_name && !best_recorded) ||
          (recorded_name == best_recorded && entry.FileDate > best.FileDate)) {
        chosen = i;
      }
    }
    if (chosen < 0) return;
    const DatabaseListStruct& entry = d_.DatabaseList[static_cast<std::size_t>(chosen)];
    db.offered = true;
    db.index = chosen;
    db.description = entry.Description;
    db.file_name = entry.Filename;
    db.archive = entry.ZipFilename;
    db.date = entry.FileDate;
    db.bytes = entry.TopAddress;
    switch (db.installed) {
      case DatabaseStatus::Installed::kRecorded:
        db.newer = entry.FileDate > db.installed_date + kSameMoment;
        break;
      case DatabaseStatus::Installed::kUnitDay:
        // Dated before the day the unit got its database: that one or an older one.
        db.newer = platform::DayNumber(entry.FileDate) >= platform::DayNumber(db.installed_date);
        break;
      case DatabaseStatus::Installed::kUnknown:
        db.newer = true;
        break;
    }
  }

  void CheckFirmware() {
    const Version unit{d_.VerHi, d_.VerLo};
    if (d_.IsSivrek) {
      d_.ErrorString.clear();
      if (!d_.LoadSivrekTxt()) {
        if (!d_.Cancelled) LibraryProblem(CheckProblem::Part::kFirmware, "sivrek.txt saknas");
        return;
      }
      int32_t line = 0;
      std::string value;
      d_.FindInSivrekTxt("CURRENT_VER", line, value);
      const std::optional<Version> current = ParseFirmwareVersion(value);
      if (!current) {
        Problem(CheckProblem::Part::kFirmware,
                "sivrek.txt: CURRENT_VER \"" + value + "\" är inget versionsnummer");
        return;
      }
      result_.firmware.version = VersionText(*current);
      if (unit >= *current) return;
      if (!DownloadFirmware()) return;
      // A file made for this unit first, else the first the service lists.
      int32_t chosen = 0;
      for (int32_t i = 0; i < d_.NumFW; ++i) {
        if (d_.FirmwareList[static_cast<std::size_t>(i)].personal) {
          chosen = i;
          break;
        }
      }
      Offer(chosen, d_.Sivrek_Type.HW_Ver == 0 ? kSivrekSmallProgram : kSivrekLargeProgram);
      result_.firmware.newer = true;
      return;
    }
    if (d_.IsPathvane) {
      if (!DownloadFirmware()) return;
      // The list has the unit's personal files first; among the newer ones a personal one is
      // taken first, then the highest version.
      int32_t chosen = -1;
      for (int32_t i = 0; i < d_.NumFW; ++i) {
        const FirmwareListStruct& entry = d_.FirmwareList[static_cast<std::size_t>(i)];
        const Version version{entry.VerHi, entry.VerLo};
        if (version <= unit) continue;
        if (chosen < 0) {
          chosen = i;
          continue;
        }
        const FirmwareListStruct& best = d_.FirmwareList[static_cast<std::size_t>(chosen)];
        if (!best.personal && version > Version{best.VerHi, best.VerLo}) chosen = i;
      }
      if (chosen < 0) return;
      const FirmwareListStruct& entry = d_.FirmwareList[static_cast<std::size_t>(chosen)];
      Offer(chosen, kPathvaneImage);
      result_.firmware.version = VersionText({entry.VerHi, entry.VerLo});
      result_.firmware.newer = true;
    }
  }

  // False when nothing is offered (a Pathvane catalogue without a line for the unit is that, not
  // a problem) or the list could not be had.
  bool DownloadFirmware() {
    d_.ErrorString.clear();
    if (!d_.DownloadFirmwareList()) {
      if (!d_.Cancelled && !d_.ErrorString.empty()) {
        Problem(CheckProblem::Part::kFirmware, d_.ErrorString);
      } else if (!d_.Cancelled && d_.IsSivrek) {
        // The service's list was refused or did not come; the library shows that in its memo.
        Problem(CheckProblem::Part::kFirmware, "programvarulistan kunde inte hämtas från tjänsten");
      }
      return false;
    }
    return d_.NumFW > 0;
  }

  void Offer(int32_t index, uint32_t bytes) {
    const FirmwareListStruct& entry = d_.FirmwareList[static_cast<std::size_t>(index)];
    FirmwareStatus& fw = result_.firmware;
    fw.offered = true;
    fw.index = index;
    fw.file_name = entry.Filename;
    fw.description = entry.Description;
    fw.personal = entry.personal;
    fw.bytes = bytes;
  }

  TPathvaneSivrek& d_;
  const std::optional<InstalledDatabaseRecord>& installed_;
  UpdateCheck result_;
};

}  // namespace

UpdateCheck CheckForUpdates(TPathvaneSivrek& device,
                            const std::optional<InstalledDatabaseRecord>& installed) {
  return Checker(device, installed).Run();
}

std::string UnitFirmwareVersion(const TPathvaneSivrek& device) {
  return VersionText({device.VerHi, device.VerLo});
}

std::optional<std::pair<uint8_t, uint8_t>> ParseFirmwareVersion(const std::string& text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) return std::nullopt;
  auto number = [](const char* begin, const char* end) -> std::optional<uint8_t> {
    unsigned value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || stop != end || value > 255) return std::nullopt;
    return static_cast<uint8_t>(value);
  };
  const char* start = text.data();
  const std::optional<uint8_t> major = number(start, start + dot);
  const std::optional<uint8_t> minor = number(start + dot + 1, start + text.size());
  if (!major || !minor) return std::nullopt;
  return std::pair{*major, *minor};
}

std::optional<TDateTime> UnitDatabaseDay(const TPathvaneSivrek& device) {
  if (!device.IsSivrek) return std::nullopt;
  const EEPROM_data& ee = device.SivrekEE;
  TDateTime day = 0;
  if (!platform::TryEncodeDate(2000 + ee.DB_Year, ee.DB_Month, ee.DB_Day, day)) {
    return std::nullopt;
  }
  return day;
}

std::string EnglishCheckProblemText(const CheckProblem& problem) {
  const char* what = problem.part == CheckProblem::Part::kDatabases
                         ? "the databases offered could not be checked"
                         : "the firmware offered could not be checked";
  return std::string(what) + ": " + problem.text;
}

}  // namespace host
