// What the maker's servers offer the sample Sivrek journal unit (unit_emulator/sample_unit.h),
// on the loopback support service: a catalogue with one database for the unit, the database
// archive and one firmware image, in the protected area under the build's credentials. The
// unit window's pictures and `scripts/run.sh unit` show the same offer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support_service/support_service.h"

namespace tools::demo_service {

// The web root the offer lies below.
inline constexpr char kSampleWebRoot[] = "/files/";

// The service's configuration for the offer: the build's REST credentials and the web root;
// the caller adds the certificate and the port.
support_service::ServiceConfig SampleServiceConfig();
// Serves the offer for a unit that identifies itself with `identification` (SIVREK_TYPE).
void OfferSampleContent(support_service::SupportService& web,
                        const std::vector<uint8_t>& identification);

}  // namespace tools::demo_service
