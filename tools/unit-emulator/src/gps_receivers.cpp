// NMEA receivers behind the pass-through; see gps_receivers.h.
#include "unit_emulator/gps_receivers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace tools::unit_emulator {

namespace {

constexpr std::array<uint8_t, 9> kSkyTraqQuery = {0xA0, 0xA1, 0x00, 0x02, 0x02,
                                                  0x01, 0x03, 0x0D, 0x0A};
constexpr std::array<uint8_t, 9> kSkyTraqAck = {0xA0, 0xA1, 0x00, 0x02, 0x83,
                                                0x02, 0x81, 0x0D, 0x0A};
// Bits on the wire per byte (start, 8 data, stop).
constexpr uint32_t kBitsPerByte = 10;

// XOR over the characters between '$' and '*', both left out. "PMTK605" gives 0x31.
uint8_t NmeaChecksum(const std::string& body) {
  uint8_t sum = 0;
  for (char ch : body) sum ^= static_cast<uint8_t>(ch);
  return sum;
}

std::string Hex2(uint8_t value) {
  // Room for two digits and the terminating zero.
  std::array<char, 3> text{};
  std::snprintf(text.data(), text.size(), "%02X", value);
  return text.data();
}

std::vector<std::string> Fields(const std::string& text) {
  // Starts with one empty field, so even empty text yields one and fields[0] exists for callers.
  // "PMTK220,200" gives two fields, and neighbouring commas give an empty field between them.
  std::vector<std::string> fields(1);
  for (char ch : text) {
    if (ch == ',') {
      fields.emplace_back();
    } else {
      fields.back() += ch;
    }
  }
  return fields;
}

uint32_t Number(const std::string& field) {
  // Text that does not start with a number gives 0, which the interval and speed commands refuse
  // and PMTK314 takes as "off".
  return static_cast<uint32_t>(std::strtoul(field.c_str(), nullptr, 10));
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

std::vector<uint8_t> SkyTraqVersion(const ReceiverSettings& s) {
  std::vector<uint8_t> payload = {0x80, 0x01, 0x00};
  // Appends exactly three bytes, filling a short version with zeros, so the payload has 14 bytes
  // whatever the settings hold.
  const auto three = [&](const std::vector<uint8_t>& v) {
    for (size_t i = 0; i < 3; ++i) payload.push_back(i < v.size() ? v[i] : 0);
  };
  three(s.kernel);
  payload.push_back(0x00);
  three(s.version);
  payload.push_back(0x00);
  three(s.revision);
  std::vector<uint8_t> message = {0xA0, 0xA1, 0x00, static_cast<uint8_t>(payload.size())};
  uint8_t sum = 0;
  // The checksum covers the payload only, not the four bytes in front of it.
  for (uint8_t b : payload) sum ^= b;
  message.insert(message.end(), payload.begin(), payload.end());
  message.push_back(sum);
  message.push_back(0x0D);
  message.push_back(0x0A);
  return message;
}

}  // namespace

bool SpeedsAgree(uint32_t a, uint32_t b) {
  // Signed 64-bit, because an unsigned difference would wrap when a is the smaller. The tolerance
  // is taken from b: against 9600, a speed of 9800 agrees (20000 <= 28800) and 10000 does not
  // (40000). A rate of 0, used when the link has no line settings, agrees with no real speed.
  const int64_t difference = static_cast<int64_t>(a) - static_cast<int64_t>(b);
  return std::llabs(difference) * 100 <= static_cast<int64_t>(b) * 3;
}

std::vector<uint8_t> Garbled(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  // Setting the top bit keeps every result out of ASCII: '$' (0x24) becomes 0x71 and then 0xF1.
  // The count of bytes stays the same.
  for (uint8_t b : bytes) out.push_back(static_cast<uint8_t>((b ^ 0x55) | 0x80));
  return out;
}

std::string NmeaSentence(const std::string& body) {
  return "$" + body + "*" + Hex2(NmeaChecksum(body)) + "\r\n";
}

GpsReceiver::GpsReceiver(ReceiverSettings settings) : settings_(std::move(settings)) {}

void GpsReceiver::OnReceived(std::span<const uint8_t> bytes, UnitLink& link) {
  const std::optional<LineSettings> line = link.Line();
  std::vector<uint8_t> answer;
  {
    std::lock_guard lock(mutex_);
    answer = Hear(bytes, line ? line->rate : 0);
  }
  // Sent after the lock is released, so the link is never called with the receiver's mutex held.
  if (!answer.empty()) link.Send(answer);
}

void GpsReceiver::OnIdle(UnitLink& link) {
  const std::optional<LineSettings> line = link.Line();
  std::vector<uint8_t> out;
  {
    std::lock_guard lock(mutex_);
    out = Poll(line ? line->rate : 0, Clock::now());
  }
  if (!out.empty()) link.Send(out);
}

// Takes the bytes one at a time and keeps unfinished input in line_ and binary_, so a command may
// arrive split over several calls. Called with mutex_ held.
std::vector<uint8_t> GpsReceiver::Hear(std::span<const uint8_t> bytes, uint32_t host_rate) {
  // Sent at another speed: framing errors and nonsense, nothing the receiver can take.
  if (!SpeedsAgree(host_rate, settings_.baud)) {
    line_.clear();
    binary_.clear();
    return {};
  }
  std::vector<uint8_t> answer;
  for (uint8_t b : bytes) {
    if (settings_.make == ReceiverMake::kSkyTraq) {
      binary_.push_back(b);
      const std::vector<uint8_t> reply = HearBinary(host_rate);
      answer.insert(answer.end(), reply.begin(), reply.end());
    }
    // Either character ends a sentence. With "\r\n" the first one hands it over and clears line_,
    // so the second finds nothing to do.
    if (b == '\r' || b == '\n') {
      if (!line_.empty()) {
        const std::vector<uint8_t> reply = HearSentence(line_, host_rate);
        answer.insert(answer.end(), reply.begin(), reply.end());
      }
      line_.clear();
    } else if (b == '$') {
      // A new '$' drops whatever was half heard. As line_ is empty until then, bytes outside a
      // sentence are ignored.
      line_ = "$";
    } else if (!line_.empty() && line_.size() < 200) {
      line_ += static_cast<char>(b);
    }
  }
  // Silence only withholds the answer: the sentences were recorded and their settings have taken
  // effect.
  if (silent_) return {};
  return answer;
}

std::vector<uint8_t> GpsReceiver::HearBinary(uint32_t /*host_rate*/) {
  // binary_ is a sliding window as long as the query, so the query is found even right behind
  // other bytes. A shorter window cannot match, since std::equal compares the lengths too.
  if (binary_.size() > kSkyTraqQuery.size()) binary_.erase(binary_.begin());
  if (!std::equal(binary_.begin(), binary_.end(), kSkyTraqQuery.begin(), kSkyTraqQuery.end())) {
    return {};
  }
  binary_.clear();
  std::vector<uint8_t> reply(kSkyTraqQuery.begin(), kSkyTraqQuery.end());
  reply.insert(reply.end(), kSkyTraqAck.begin(), kSkyTraqAck.end());
  const std::vector<uint8_t> version = SkyTraqVersion(settings_);
  reply.insert(reply.end(), version.begin(), version.end());
  return reply;
}

std::vector<uint8_t> GpsReceiver::HearSentence(const std::string& line, uint32_t host_rate) {
  HeardSentence heard;
  heard.host_rate = host_rate;
  const size_t star = line.find('*');
  heard.text = line.substr(0, star);
  if (star != std::string::npos && line.size() >= star + 3) {
    heard.checksum_ok = Hex2(NmeaChecksum(heard.text.substr(1))) == line.substr(star + 1, 2);
  }
  heard_.Add(heard);
  if (!heard.checksum_ok) return {};
  const std::vector<std::string> fields = Fields(heard.text.substr(1));
  const std::string& name = fields[0];
  if (settings_.make == ReceiverMake::kNemeriX) {
    if (name == "PNMRX111") return Sentence("PNMRX603," + settings_.nemerix_text);
    return {};
  }
  if (settings_.make != ReceiverMake::kMediaTek) return {};
  if (name == "PMTK605") {
    return Sentence("PMTK705," + settings_.release + "," + settings_.model_id + ",PA6H,1.0");
  }
  const auto ack = [&](const char* command) {
    return Sentence(std::string("PMTK001,") + command + ",3");
  };
  if (name == "PMTK220" && fields.size() >= 2) {
    const uint32_t interval = Number(fields[1]);
    if (interval < 10 || interval > 10000) return Sentence("PMTK001,220,2");
    settings_.update_ms = interval;
    return ack("220");
  }
  if (name == "PMTK251" && fields.size() >= 2) {
    const uint32_t baud = Number(fields[1]);
    if (baud == 0) return Sentence("PMTK001,251,2");
    // Acknowledged at the old speed; the new one applies from the next byte.
    std::vector<uint8_t> reply = ack("251");
    settings_.baud = baud;
    return reply;
  }
  if (name == "PMTK314" && fields.size() >= 5) {
    rmc_every_ = Number(fields[2]);
    gga_every_ = Number(fields[4]);
    return ack("314");
  }
  return {};
}

std::vector<uint8_t> GpsReceiver::Sentence(const std::string& body) {
  // Every sentence passes here, answers to commands as well as fixes, so the count and the
  // injected faults below cover both.
  ++sent_;
  std::string text = NmeaSentence(body);
  // Cut sentences are used up first; wrong checksums start once that counter is at zero.
  if (cut_after_star_ > 0) {
    --cut_after_star_;
    text = "$" + body + "*\r\n";
  } else if (wrong_checksums_ > 0) {
    --wrong_checksums_;
    // Flipping one bit makes sure that the checksum differs from the right one: 31 is sent as 30.
    text = "$" + body + "*" + Hex2(static_cast<uint8_t>(NmeaChecksum(body) ^ 0x01)) + "\r\n";
  }
  return Bytes(text);
}

std::vector<uint8_t> GpsReceiver::Fix() {
  ++fixes_;
  // Time follows the fix count, not the clock: fix 23 at 200 ms is 46 tenths, shown as 120004.60.
  // Seconds wrap at 60 while the minute stays 00.
  const uint64_t tenths = fixes_ * settings_.update_ms / 100;
  std::array<char, 16> time{};
  std::snprintf(time.data(), time.size(), "1200%02u.%02u", static_cast<unsigned>(tenths / 10 % 60),
                static_cast<unsigned>(tenths % 10 * 10));
  const std::string talker = settings_.glonass ? "GN" : "GP";
  std::vector<uint8_t> out;
  // The test for zero also keeps the remainder from dividing by zero.
  if (rmc_every_ > 0 && fixes_ % rmc_every_ == 0) {
    const std::vector<uint8_t> rmc =
        Sentence(talker + "RMC," + time.data() + ",A,5920.5000,N,01803.0000,E,0.0,0.0,170524,,,A");
    out.insert(out.end(), rmc.begin(), rmc.end());
  }
  if (gga_every_ > 0 && fixes_ % gga_every_ == 0) {
    const std::vector<uint8_t> gga = Sentence(talker + "GGA," + time.data() +
                                              ",5920.5000,N,01803.0000,E,1,08,1.0,25.0,M,24.0,M,,");
    out.insert(out.end(), gga.begin(), gga.end());
  }
  return out;
}

std::vector<uint8_t> GpsReceiver::Stream(Clock::time_point now) {
  // As many bytes as the line carries in the time since the last call.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::microseconds>(now - last_stream_).count();
  // 5 ms at 9600 baud is 5000 * 9600 / 10 / 1000000, so 4 bytes. When the result is 0,
  // last_stream_ stays put and the time adds up until a whole byte fits.
  const auto count = static_cast<size_t>(elapsed) * settings_.baud / kBitsPerByte / 1000000;
  if (count == 0) return {};
  last_stream_ = now;
  // After a long gap at most 4096 bytes go out; the rest is dropped, as last_stream_ has already
  // moved on.
  std::vector<uint8_t> out(std::min<size_t>(count, 4096));
  for (uint8_t& b : out) {
    if (babble_) {
      noise_ = noise_ * 1103515245U + 12345U;
      b = static_cast<uint8_t>(noise_ >> 16);
    } else {
      b = ',';
    }
  }
  return out;
}

std::vector<uint8_t> GpsReceiver::Poll(uint32_t host_rate, Clock::time_point now) {
  const auto interval = std::chrono::milliseconds(settings_.update_ms);
  // Polled only while the unit passes the link through: after a pause the rhythm starts anew.
  if (!next_fix_ || *next_fix_ + interval < now) {
    next_fix_ = now + interval;
    last_stream_ = now;
  }
  std::vector<uint8_t> out;
  if (silent_) {
    // Kept current while nothing streams, so that babble or an endless line switched on later does
    // not start with a burst for the time before.
    last_stream_ = now;
  } else if (babble_) {
    out = Stream(now);
  } else if (endless_) {
    // One sentence start, then fields for ever.
    if (!endless_started_) out = Bytes(settings_.glonass ? "$GNGGA" : "$GPGGA");
    endless_started_ = true;
    const std::vector<uint8_t> more = Stream(now);
    out.insert(out.end(), more.begin(), more.end());
  } else {
    last_stream_ = now;
    // Lets the next endless line begin with a sentence start again.
    endless_started_ = false;
  }
  // The next fix is counted from the planned time, not from now, so late polls do not add up: due
  // at 5000 ms and polled at 5003, the next is due at 6000. While a fault mode is on the fix is
  // skipped, but the rhythm goes on.
  if (now >= *next_fix_) {
    if (!silent_ && !babble_ && !endless_) out = Fix();
    *next_fix_ += interval;
  }
  // The receiver sends at its own speed whatever the host has set; a host at another speed gets
  // the same number of bytes, garbled.
  if (out.empty() || SpeedsAgree(host_rate, settings_.baud)) return out;
  return Garbled(out);
}

void GpsReceiver::SendWrongChecksums(int sentences) {
  std::lock_guard lock(mutex_);
  wrong_checksums_ = sentences;
}

void GpsReceiver::CutAfterStar(int sentences) {
  std::lock_guard lock(mutex_);
  cut_after_star_ = sentences;
}

void GpsReceiver::Babble(bool on) {
  std::lock_guard lock(mutex_);
  babble_ = on;
}

void GpsReceiver::NeverEndLine(bool on) {
  std::lock_guard lock(mutex_);
  endless_ = on;
}

void GpsReceiver::Silence(bool on) {
  std::lock_guard lock(mutex_);
  silent_ = on;
}

uint32_t GpsReceiver::Baud() const {
  std::lock_guard lock(mutex_);
  return settings_.baud;
}

uint32_t GpsReceiver::UpdateMs() const {
  std::lock_guard lock(mutex_);
  return settings_.update_ms;
}

std::vector<HeardSentence> GpsReceiver::Heard() const {
  std::lock_guard lock(mutex_);
  return heard_.Entries();
}

size_t GpsReceiver::SentencesSent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

}  // namespace tools::unit_emulator
