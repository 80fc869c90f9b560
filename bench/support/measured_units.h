// The unit kinds the link benchmarks measure, each behind the emulator's model of its bridge:
// cdc for Sivrek and the current Pathvane model, ftdi at 1 ms and at 16 ms for the older ones.
#pragma once

#include <chrono>

#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/link_model.h"

namespace bench_support {

namespace ue = tools::unit_emulator;

struct Kind {
  const char* name;
  ue::UnitKind kind;
};

struct Link {
  const char* name;
  ue::LinkSettings settings;
};

// Behind a cdc bridge.
inline const Kind kCdcKinds[] = {{"Sivrek 32 Mbit", ue::UnitKind::kSivrek32Mbit},
                                 {"Sivrek 64 Mbit", ue::UnitKind::kSivrek64Mbit},
                                 {"Sivrek 128 Mbit platform", ue::UnitKind::kSivrekPic32},
                                 {"Pathvane (current)", ue::UnitKind::kPathvaneCurrent}};
// Behind an FTDI bridge.
inline const Kind kFtdiKinds[] = {{"Pathvane FTDI 24FC512", ue::UnitKind::kPathvaneFtdi9600},
                                  {"Pathvane FTDI 24FC256", ue::UnitKind::kPathvaneFtdi4800}};
inline const Link kCdcLink{"cdc", {ue::LinkKind::kCdc, std::chrono::milliseconds(16)}};
// The 1 ms run first: its bound is what the 16 ms run is also compared with.
inline const Link kFtdiLinks[] = {
    {"ftdi, 1 ms (low latency)", {ue::LinkKind::kFtdi, std::chrono::milliseconds(1)}},
    {"ftdi, 16 ms", {ue::LinkKind::kFtdi, std::chrono::milliseconds(16)}}};

}  // namespace bench_support
