// Conversions between a unit's position records (KameraPos in a Sivrek unit, MemPos in
// a Pathvane unit) and the FileRecord of position files and the personal position list.
#pragma once

#include "device/memory/position_records.h"

// A record in use, labelled with its country, named after it, valid from now for
// 120 months, with "Egenhändigt sparad position" as its description. Times come from
// platform::CurrentClock().
FileRecord KameraPosToFileRecord(const KameraPos& kp);
FileRecord MemPosToFileRecord(const MemPos& mp);

// Position, speed, bearing and flags only; every other field is dropped.
KameraPos FileRecordToKameraPos(const FileRecord& fr);
MemPos FileRecordToMemPos(const FileRecord& fr);
