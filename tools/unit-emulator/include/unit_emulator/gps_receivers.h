// GPS receivers behind a unit's pass-through (a peer of the unit model, see
// UnitModel::SetPassThroughPeer): NMEA 0183 receivers that send position sentences at
// their update interval and answer the makers' own queries.
//
// - MediaTek: answers "$PMTK605" with "$PMTK705,<release>,<model id>,...", obeys "$PMTK220"
//   (interval), "$PMTK251" (line speed, after acknowledging at the old one) and "$PMTK314"
//   (which sentences, every how many fixes), and acknowledges them with "$PMTK001".
// - SkyTraq: answers the binary software-version query (A0 A1 00 02 02 01 03 0D 0A) with the
//   query echoed, its acknowledgement and the 21-byte version message.
// - NemeriX: answers "$PNMRX111,HOT" with one "$PNMRX" sentence carrying its version text.
//
// Sentences with a bad checksum are ignored, as receivers do. Faults on request: wrong checksums,
// sentences cut right after "*", binary noise, a line that never ends, silence.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "unit_emulator/bounded_log.h"
#include "unit_emulator/uart_speed.h"
#include "unit_emulator/unit_link.h"

namespace tools::unit_emulator {

enum class ReceiverMake { kMediaTek, kSkyTraq, kNemeriX };

struct ReceiverSettings {
  ReceiverMake make = ReceiverMake::kMediaTek;
  uint32_t baud = 9600;
  uint32_t update_ms = 1000;
  bool glonass = false;  // combined GPS/GLONASS receiver: sentences "$GN..." instead of "$GP..."
  // MediaTek answer fields.
  std::string release = "AXN_2.31_3339_13101700";
  std::string model_id = "0005";
  // SkyTraq version bytes: kernel, own version, revision date (year since 2000, month, day).
  std::vector<uint8_t> kernel = {1, 4, 21};
  std::vector<uint8_t> version = {1, 6, 40};
  std::vector<uint8_t> revision = {13, 5, 9};
  // NemeriX version text, between "$PNMRX603," and "*".
  std::string nemerix_text = "NemeriX NJ1030A,FW 3.12";
};

// One sentence the receiver heard, with the host's line speed at the time.
struct HeardSentence {
  std::string text;  // from "$" up to, not including, "*"
  uint32_t host_rate = 0;
  bool checksum_ok = false;
};

// The receiver has a line speed of its own: what the host sends at another speed is garbled for
// it, and what it sends reaches the host garbled unless the host's port is at its speed. Its
// sentences come at its update interval while the unit passes the link through.
class GpsReceiver : public UnitBehaviour {
 public:
  using Clock = std::chrono::steady_clock;
  explicit GpsReceiver(ReceiverSettings settings = {});

  void OnReceived(std::span<const uint8_t> bytes, UnitLink& link) override;
  void OnIdle(UnitLink& link) override;

  // Faults.
  void SendWrongChecksums(int sentences);  // the next sentences carry a wrong checksum
  void CutAfterStar(int sentences);        // the next sentences end right after "*"
  void Babble(bool on);                    // binary noise at line speed instead of sentences
  void NeverEndLine(bool on);              // text at line speed without any line end
  void Silence(bool on);                   // sends nothing, answers nothing

  uint32_t Baud() const;
  uint32_t UpdateMs() const;
  std::vector<HeardSentence> Heard() const;  // the last kHeardEventsKept
  size_t SentencesSent() const;

 private:
  std::vector<uint8_t> Hear(std::span<const uint8_t> bytes, uint32_t host_rate);
  std::vector<uint8_t> Poll(uint32_t host_rate, Clock::time_point now);
  std::vector<uint8_t> HearSentence(const std::string& line, uint32_t host_rate);
  std::vector<uint8_t> HearBinary(uint32_t host_rate);
  std::vector<uint8_t> Sentence(const std::string& body);
  std::vector<uint8_t> Fix();
  std::vector<uint8_t> Stream(Clock::time_point now);

  mutable std::mutex mutex_;
  ReceiverSettings settings_;
  uint32_t gga_every_ = 1;
  uint32_t rmc_every_ = 1;
  uint64_t fixes_ = 0;
  std::optional<Clock::time_point> next_fix_;
  Clock::time_point last_stream_{};
  std::string line_;
  std::vector<uint8_t> binary_;
  BoundedLog<HeardSentence> heard_{kHeardEventsKept};
  size_t sent_ = 0;
  int wrong_checksums_ = 0;
  int cut_after_star_ = 0;
  bool babble_ = false;
  bool endless_ = false;
  bool endless_started_ = false;
  uint32_t noise_ = 1;
  bool silent_ = false;
};

// "$" + body + "*" + checksum + CR LF, as receivers send it.
std::string NmeaSentence(const std::string& body);

}  // namespace tools::unit_emulator
