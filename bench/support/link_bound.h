// The bound a link model sets for a run of exchanges with a unit: the same commands made by a
// host that sends each one the moment it has read the last answer, over the same model on a
// made-up clock (the bytes at the link's rate, its answer latency and the firmware's time).
// Commands other than the flash transfers are left out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/link_model.h"

namespace bench_support {

namespace ue = tools::unit_emulator;

// One command and its answer as they cross the link.
struct Exchange {
  size_t out = 0;     // command bytes
  size_t in = 0;      // answer bytes the unit sends
  size_t needed = 0;  // of them, the ones the host reads (a Pathvane line end is not read)
  bool page_write = false;
  uint32_t rate = 0;
};

// The exchanges of the commands one operation made (UnitModel::HeardSince).
inline std::vector<Exchange> ExchangesOf(const std::vector<ue::HeardCommand>& heard) {
  std::vector<Exchange> exchanges;
  for (const ue::HeardCommand& c : heard) {
    Exchange e{0, 0, 0, false, c.line_rate};
    switch (c.letter) {
      case 'e':
        e = {8, c.length + 1, c.length + 1, false, c.line_rate};
        break;
      case 's':
        e = {8, 2, 2, false, c.line_rate};
        break;
      case 'd':
        e = {8 + size_t{c.length}, 1, 1, true, c.line_rate};
        break;
      case 'E':
        e = {10, 4, 2, false, c.line_rate};
        break;
      case 'F':
        e = {4, 2 * 1025 + 2, 2 * 1025, false, c.line_rate};
        break;
      case 'G':
        e = {10 + 2 * size_t{c.length}, 4, 2, true, c.line_rate};
        break;
      case 'H':
        e = {8, 4, 2, false, c.line_rate};
        break;
      default:
        continue;
    }
    exchanges.push_back(e);
  }
  return exchanges;
}

// Seconds a host that sends each command the moment it has read the last answer needs over the
// model `link`.
inline double BoundSeconds(const ue::LinkSettings& link, const std::vector<Exchange>& exchanges) {
  const std::chrono::steady_clock::time_point start{std::chrono::hours(1)};
  ue::LinkModel model(link, start);
  std::chrono::steady_clock::time_point t = start;
  // Bytes the unit sent and the host was handed, over the whole run: an answer is read when
  // everything up to its last needed byte has been handed over.
  size_t sent = 0;
  size_t handed = 0;
  std::vector<uint8_t> out;
  for (const Exchange& e : exchanges) {
    model.HostWrote(std::vector<uint8_t>(e.out, 0x30), t, e.rate);
    // Line ends of earlier answers that the host did not read may still be on their way.
    std::chrono::steady_clock::time_point arrived = t;
    while (model.TakeForUnit(arrived).empty()) {
      arrived = *model.NextEvent();
      out.clear();
      model.TakeForHost(arrived, out);
      handed += out.size();
    }
    if (e.page_write) model.UnitBusy(ue::link_numbers::kPageProgram, arrived);
    std::vector<uint8_t> answer(e.in, 0x30);
    if (e.in >= 2 && e.needed < e.in) {
      answer[e.in - 2] = '\r';
      answer[e.in - 1] = '\n';
    }
    model.UnitSent(answer, arrived, e.rate);
    const size_t read_when = sent + e.needed;
    sent += e.in;
    t = arrived;
    while (handed < read_when) {
      t = *model.NextEvent();
      out.clear();
      model.TakeForHost(t, out);
      handed += out.size();
    }
  }
  return std::chrono::duration<double>(t - start).count();
}

}  // namespace bench_support
