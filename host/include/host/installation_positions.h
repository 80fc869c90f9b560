// The unit's personal positions before a database installation, by the one rule both hosts
// follow: positions that can be read are carried into the new database; a Pathvane unit whose
// position memory is not laid out for it (the older models behind the FTDI bridge, whose memory
// the library cannot read) holds none the library could carry over, so the installation goes
// on without them and says so; any other failure to read them (the link, "Avbryt") installs
// nothing.
#pragma once

#include "device/pathvane_sivrek.h"

namespace host {

enum class PositionsBeforeInstall {
  kNotKept,      // not asked for, or the unit has no camera function
  kRead,         // read: the installation carries them over (PersonalCamList, NumPC)
  kUnfitMemory,  // Pathvane position memory not laid out for the unit: installed without
  kUnreadable,   // the read failed (Error, ErrorString) or was cancelled: install nothing
};

// Reads the unit's personal positions when `keep` is asked for (GetPersonalCams from the unit),
// on the thread that runs device operations. Nothing is written: a Pathvane configuration block
// that does not fit the unit is left for the installation to write over (kUnfitMemory).
PositionsBeforeInstall ReadPositionsBeforeInstall(TPathvaneSivrek& unit, bool keep);

// Whether InstallDatabase is to be called, and with which KeepPersonal.
inline bool InstallationGoesOn(PositionsBeforeInstall read) {
  return read != PositionsBeforeInstall::kUnreadable;
}
inline bool KeepsPositions(PositionsBeforeInstall read) {
  return read == PositionsBeforeInstall::kRead;
}

}  // namespace host
