#include "unit_emulator/link_model.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace tools::unit_emulator {

namespace ln = link_numbers;

namespace {

bool IsLineEnd(uint8_t byte) {
  return byte == '\r' || byte == '\n';
}

}  // namespace

const char* LinkName(LinkKind kind) {
  switch (kind) {
    case LinkKind::kCdc:
      return "cdc";
    case LinkKind::kFtdi:
      return "ftdi";
    case LinkKind::kPty:
      break;
  }
  return "pty";
}

bool LinkFromName(const std::string& name, LinkKind& kind) {
  for (LinkKind k : {LinkKind::kPty, LinkKind::kCdc, LinkKind::kFtdi}) {
    if (name == LinkName(k)) {
      kind = k;
      return true;
    }
  }
  return false;
}

LinkSettings LinkFromEnvironment(bool ftdi_unit) {
  LinkSettings settings;
  const char* name = std::getenv("TBF_UNIT_LINK");
  LinkKind kind = LinkKind::kPty;
  if (name == nullptr || !LinkFromName(name, kind)) return settings;
  if ((kind == LinkKind::kFtdi) != ftdi_unit) return settings;
  settings.kind = kind;
  if (const char* latency = std::getenv("TBF_UNIT_LINK_LATENCY_MS")) {
    int ms = 0;
    const char* end = latency + std::strlen(latency);
    if (std::from_chars(latency, end, ms).ptr == end && ms > 0) {
      settings.latency_timer = std::chrono::milliseconds(ms);
    }
  }
  return settings;
}

LinkModel::LinkModel(LinkSettings settings, Time epoch)
    : settings_(settings),
      epoch_(epoch),
      unit_free_(epoch),
      host_uart_free_(epoch),
      out_frame_(epoch),
      timer_(settings.kind == LinkKind::kFtdi ? epoch + settings.latency_timer : epoch) {}

std::chrono::nanoseconds LinkModel::ByteTime(uint32_t rate) {
  // A line without a speed (hung up) is taken as the slowest the units use.
  const uint64_t bits_per_second = std::max<uint32_t>(rate, 300);
  return std::chrono::nanoseconds(uint64_t{ln::kBitsPerByte} * 1'000'000'000 / bits_per_second);
}

LinkModel::Time LinkModel::FrameStart(Time t) const {
  if (t <= epoch_) return epoch_;
  return epoch_ + ((t - epoch_) / ln::kFrame) * ln::kFrame;
}

LinkModel::Time LinkModel::NextFrameAfter(Time t) const {
  // The first frame boundary at or after t.
  const Time start = FrameStart(t);
  return start == t ? start : start + ln::kFrame;
}

void LinkModel::HostWrote(std::span<const uint8_t> bytes, Time now, uint32_t rate) {
  if (bytes.empty()) return;
  Time at = now;
  if (settings_.kind == LinkKind::kCdc) {
    // Packets go out in the current frame while it has room, the rest in the next frames.
    if (FrameStart(now) > out_frame_) {
      out_frame_ = FrameStart(now);
      out_packets_ = 0;
    }
    size_t packets = (bytes.size() + ln::kBulkPacket - 1) / ln::kBulkPacket;
    for (;;) {
      const size_t taken = std::min(packets, ln::kPacketsPerFrame - out_packets_);
      out_packets_ += taken;
      packets -= taken;
      if (packets == 0) break;
      out_frame_ += ln::kFrame;
      out_packets_ = 0;
      at = out_frame_;
    }
  } else {
    at = std::max(now, host_uart_free_) + ByteTime(rate) * static_cast<int64_t>(bytes.size());
    host_uart_free_ = at;
  }
  if (!to_unit_.empty()) at = std::max(at, to_unit_.back().at);
  to_unit_.push_back({at, {{bytes.begin(), bytes.end()}, rate}});
}

void LinkModel::UnitBusy(std::chrono::microseconds time, Time now) {
  std::uniform_int_distribution<int64_t> spread(time.count() * 3 / 4, time.count() * 5 / 4);
  unit_free_ = std::max(unit_free_, now) + std::chrono::microseconds(spread(random_));
}

void LinkModel::UnitSent(std::span<const uint8_t> bytes, Time now, uint32_t rate) {
  std::uniform_int_distribution<int64_t> unit_time(ln::kUnitTimeLeast.count(),
                                                   ln::kUnitTimeMost.count());
  Time at = std::max(now + std::chrono::microseconds(unit_time(random_)), unit_free_);
  if (settings_.kind == LinkKind::kCdc) {
    // The firmware fills its endpoint at once; the frames pace the rest.
    for (uint8_t b : bytes) to_host_.push_back({at, b});
    unit_free_ = at;
    return;
  }
  const std::chrono::nanoseconds byte_time = ByteTime(rate);
  for (uint8_t b : bytes) {
    at += byte_time;
    to_host_.push_back({at, b});
  }
  unit_free_ = at;
}

std::vector<LinkModel::ForUnit> LinkModel::TakeForUnit(Time now) {
  std::vector<ForUnit> arrived;
  while (!to_unit_.empty() && to_unit_.front().at <= now) {
    arrived.push_back(std::move(to_unit_.front().block));
    to_unit_.pop_front();
  }
  return arrived;
}

void LinkModel::Release(size_t count, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < count; ++i) {
    out.push_back(to_host_.front().byte);
    to_host_.pop_front();
  }
  if (count > 0 && !to_host_.empty() && IsLineEnd(to_host_.front().byte)) ++late_line_ends_;
}

void LinkModel::TakeForHost(Time now, std::vector<uint8_t>& out) {
  while (!to_host_.empty()) {
    if (settings_.kind == LinkKind::kCdc) {
      // timer_: the first frame boundary that has not carried packets yet.
      const Time boundary = std::max(timer_, NextFrameAfter(to_host_.front().at));
      if (boundary > now) return;
      size_t ready = 0;
      const size_t room = ln::kPacketsPerFrame * ln::kBulkPacket;
      while (ready < to_host_.size() && ready < room && to_host_[ready].at <= boundary) ++ready;
      Release(ready, out);
      timer_ = boundary + ln::kFrame;
      continue;
    }
    const std::chrono::microseconds period = settings_.latency_timer;
    if (timer_ < to_host_.front().at) {
      // Expiries with nothing in the chip send nothing; skip them in one step.
      timer_ +=
          ((to_host_.front().at - timer_ + period - std::chrono::nanoseconds(1)) / period) * period;
    }
    const bool full = to_host_.size() >= ln::kFtdiPacketData;
    const Time full_at = full ? to_host_[ln::kFtdiPacketData - 1].at : Time::max();
    if (std::min(full_at, timer_) > now) return;
    if (full && full_at <= timer_) {
      // A full packet leaves at once and starts the timer again.
      Release(ln::kFtdiPacketData, out);
      timer_ = full_at + period;
      continue;
    }
    size_t ready = 0;
    while (ready < to_host_.size() && to_host_[ready].at <= timer_) ++ready;
    Release(ready, out);
    timer_ += period;
  }
}

std::optional<LinkModel::Time> LinkModel::NextEvent() const {
  std::optional<Time> next;
  if (!to_unit_.empty()) next = to_unit_.front().at;
  if (!to_host_.empty()) {
    Time host_at;
    if (settings_.kind == LinkKind::kCdc) {
      host_at = std::max(timer_, NextFrameAfter(to_host_.front().at));
    } else {
      const std::chrono::microseconds period = settings_.latency_timer;
      Time timer = timer_;
      if (timer < to_host_.front().at) {
        timer += ((to_host_.front().at - timer + period - std::chrono::nanoseconds(1)) / period) *
                 period;
      }
      host_at = timer;
      if (to_host_.size() >= ln::kFtdiPacketData) {
        host_at = std::min(host_at, to_host_[ln::kFtdiPacketData - 1].at);
      }
    }
    next = next ? std::min(*next, host_at) : host_at;
  }
  return next;
}

void LinkModel::Drop() {
  to_unit_.clear();
  to_host_.clear();
}

}  // namespace tools::unit_emulator
