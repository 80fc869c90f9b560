// The lists fetched from the maker's web server, as the server-content commands show them, and
// the list numbers the user gives.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "device/pathvane_sivrek.h"

namespace cli {

class Session;

// `text`, followed by the certificate guard's last refusal when there was one.
std::string WithRefusal(const std::string& text);

// A list entry number: a usage error unless it is a whole number.
int32_t ParseListIndex(const std::string& text);
// Ends the command as failed unless `index` is an entry of a list of `count` entries.
void CheckListIndex(int32_t index, int32_t count, const std::string& list_command);

// The firmware offered for the unit (DownloadFirmwareList), or the command fails.
void DownloadFirmwareListOrFail(Session& session);
// index, filename, description, personal, for the first NumFW entries.
nlohmann::ordered_json FirmwareEntries(const TPathvaneSivrek& d);

// The database list for the unit (DownloadDatabaseList), or the command fails.
void DownloadDatabaseListOrFail(Session& session, bool download);
// Downloads, checks and trims entry `index` (Sivrek; a Pathvane entry comes downloaded).
void DownloadDatabaseOrFail(Session& session, int32_t index);
// index, description, filename, archive, downloaded, and for downloaded entries the file
// date, archive size, image size and used length; required area types.
nlohmann::ordered_json DatabaseEntries(const TPathvaneSivrek& d);

}  // namespace cli
