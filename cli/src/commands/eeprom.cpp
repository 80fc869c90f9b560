// eeprom: loads the unit's EEPROM image (or an image file) and shows its fields by name.
#include <algorithm>
#include <charconv>
#include <vector>

#include "command.h"
#include "errors.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

// A unit float as the shortest decimal that reads back as the same float (57.4193153, not
// 57.419315338134766).
double Decimal(float value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  double result = value;
  if (error == std::errc()) std::from_chars(text, end, result);
  return result;
}

nlohmann::ordered_json SivrekFields(const EEPROM_data& e) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["lat"] = Decimal(e.lat);
  j["lon"] = Decimal(e.lon);
  j["SpeedType"] = static_cast<uint16_t>(e.SpeedType);
  j["Year"] = e.Year;
  j["Month"] = e.Month;
  j["Day"] = e.Day;
  j["Hour"] = e.Hour;
  j["Minute"] = e.Minute;
  j["Second"] = e.Second;
  j["Trip"] = Decimal(e.Trip);
  j["LogTrip"] = Decimal(e.LogTrip);
  j["retardations"] = static_cast<uint16_t>(e.retardations);
  j["TripbookCount"] = static_cast<uint16_t>(e.TripbookCount);
  j["flags0"] = e.flags0.Data;
  j["UploadedLogs"] = static_cast<uint16_t>(e.UploadedLogs);
  j["checksum"] = e.checksum;
  j["DisplayMode"] = e.DisplayMode;
  j["X_YellowLimit"] = e.X_YellowLimit;
  j["X_RedLimit"] = e.X_RedLimit;
  j["flags"] = e.flags.Data;
  j["MaxSpeed"] = e.MaxSpeed;
  j["Look_A_Head"] = e.Look_A_Head;
  nlohmann::ordered_json limits = nlohmann::ordered_json::array();
  for (const LeU16& limit : e.SpeedLimits) limits.push_back(static_cast<uint16_t>(limit));
  j["SpeedLimits"] = limits;
  j["flags2"] = e.flags2.Data;
  j["CamSeconds"] = e.CamSeconds;
  j["OverSpeed"] = e.OverSpeed;
  j["flags3"] = e.flags3.Data;
  j["flags4"] = e.flags4.Data;
  j["NewIsaSpeedDisplayDelay"] = e.NewIsaSpeedDisplayDelay;
  j["IsaOverSpeedToggleDelay"] = e.IsaOverSpeedToggleDelay;
  j["ShowNormalToggleDelay"] = e.ShowNormalToggleDelay;
  j["YellowBeepDelay"] = e.YellowBeepDelay;
  j["RedBeepDelay"] = e.RedBeepDelay;
  j["SpeedCamSound"] = e.SpeedCamSound;
  j["SpeedCamSpeedSound"] = e.SpeedCamSpeedSound;
  j["NewSpeedLower"] = e.NewSpeedLower;
  j["NewSpeedFaster"] = e.NewSpeedFaster;
  j["YellowSound"] = e.YellowSound;
  j["RedSound"] = e.RedSound;
  j["AddTunnel"] = e.AddTunnel;
  j["AddStart"] = e.AddStart;
  j["LogStopTime"] = e.LogStopTime;
  j["SpeedDistanceUnit"] = e.SpeedDistanceUnit.Data;
  j["flags5"] = e.flags5.Data;
  j["BL_VerLo"] = e.BL_VerLo;
  j["BL_VerHi"] = e.BL_VerHi;
  j["DB_Year"] = e.DB_Year;
  j["DB_Month"] = e.DB_Month;
  j["DB_Day"] = e.DB_Day;
  j["BV_char"] = e.BV_char >= 0x20 && e.BV_char < 0x7F ? std::string(1, e.BV_char) : "";
  j["BV_subversion"] = e.BV_subversion;
  j["Marginal"] = e.Marginal;
  j["AutoLogSetting"] = e.AutoLogSetting;
  j["MinLogMoving"] = static_cast<uint16_t>(e.MinLogMoving);
  j["TriggerVolt"] = e.TriggerVolt;
  j["SecondsTriggerTripbook"] = e.SecondsTriggerTripbook;
  j["flags6"] = e.flags6.Data;
  j["flags7"] = e.flags7.Data;
  j["flags8"] = e.flags8.Data;
  j["checksum2"] = e.checksum2;
  j["green_trip_50"] = Decimal(e.green_trip_50);
  j["over_trip_50"] = Decimal(e.over_trip_50);
  j["timer_50"] = Decimal(e.timer_50);
  j["green_trip"] = Decimal(e.green_trip);
  j["over_trip"] = Decimal(e.over_trip);
  j["timer"] = Decimal(e.timer);
  j["PersonalCamPos"] = static_cast<uint16_t>(e.PersonalCamPos);
  j["checksum3"] = e.checksum3;
  j["checksum4"] = e.checksum4;
  j["gps_baud"] = e.gps_baud;
  j["wifi_baud"] = e.wifi_baud;
  j["checksum5"] = e.checksum5;
  j["checksum6"] = e.checksum6;
  return j;
}

nlohmann::ordered_json PathvaneFields(const PATHVANEEE_STRUCT& e) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["ID_Num"] = static_cast<uint32_t>(e.ID_Num);
  j["Year"] = static_cast<uint16_t>(e.Year);
  j["Month"] = e.Month;
  j["Day"] = e.Day;
  j["Hour"] = e.Hour;
  j["Min"] = e.Min;
  j["Sec"] = e.Sec;
  j["Sec100"] = e.Sec100;
  j["MaxPos"] = static_cast<uint16_t>(e.MaxPos);
  j["StartLog"] = static_cast<uint16_t>(e.StartLog);
  j["NumLog"] = static_cast<uint16_t>(e.NumLog);
  j["MaxLog"] = static_cast<uint16_t>(e.MaxLog);
  j["LastLat"] = Decimal(e.LastLat);
  j["LastLon"] = Decimal(e.LastLon);
  j["LastYear"] = e.LastYear;
  j["LastMonth"] = e.LastMonth;
  j["LastDay"] = e.LastDay;
  j["LastHour"] = e.LastHour;
  j["LastMinute"] = e.LastMinute;
  j["TripLog"] = Decimal(e.TripLog);
  j["TripDisp"] = Decimal(e.TripDisp);
  return j;
}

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
    nlohmann::ordered_json fields =
        d.IsSivrek ? SivrekFields(d.SivrekEE) : PathvaneFields(d.PathvaneEE);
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
