// The credentials the device object may reveal: the FTP host and the user
// names and passwords of the web server's protected areas. The REST
// credentials and the map key are not among them.
#pragma once

#include <string>

#include "service/secret_vault.h"

// The plain text stored under `Id` for sidFtpHost … sidQuillonPassword; an
// empty string for any other identifier. The caller wipes it after use.
std::string DeviceSecret(TSecretId Id);
