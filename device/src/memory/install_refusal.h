// A database installation that refuses: the memo shows why, and the result
// a host reads afterwards (Error, ErrorString) names the same reason, not a
// text left there by a step on the way (the flash index's, for one).
#pragma once

#include <string>

class TPathvaneSivrek;

// Returns false, the installation's result.
bool RefuseInstall(TPathvaneSivrek& device, const std::string& text);
