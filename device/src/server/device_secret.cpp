/*
 * Reveals the stored secret for the listed ids; other ids yield an empty string.
 */
#include "device/server/device_secret.h"

std::string DeviceSecret(TSecretId Id) {
  switch (Id) {
    case sidFtpHost:
    case sidSivrekUser:
    case sidSivrekPassword:
    case sidQuillonUser:
    case sidQuillonPassword:
      return RevealSecret(service::StoredSecret(Id), Id);
    default:
      return {};
  }
}
