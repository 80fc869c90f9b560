// The device object's connection to the maker's FTP server, with the host
// and the credentials of the secret vault.
#include "device/pathvane_sivrek.h"
#include "device/server/device_secret.h"
#include "device/server/ftp_client.h"

// Replaces an open connection with one for the given credentials. Returns false without a client
// or when connecting fails; an error while the credentials are set is passed on.
bool TPathvaneSivrek::ConnectFTP(TSecretId AUser, TSecretId APassword) {
  if (!ftp) return false;
  if (ftp->Connected()) {
    try {
      ftp->Disconnect();
    } catch (...) {
      // Second try without the goodbye to the server, whose failure must not stop the reconnect.
      ftp->Disconnect(false);
    }
  }

  // These copies are wiped after the setters, whether those succeed or throw.
  std::string host = DeviceSecret(sidFtpHost);
  std::string user_name = DeviceSecret(AUser);
  std::string password = DeviceSecret(APassword);
  try {
    ftp->SetHost(host);
    ftp->SetUsername(user_name);
    ftp->SetPassword(password);
  } catch (...) {
    service::WipeString(host);
    service::WipeString(user_name);
    service::WipeString(password);
    throw;
  }
  service::WipeString(host);
  service::WipeString(user_name);
  service::WipeString(password);

  ftp->Passive = true;
  try {
    ftp->Connect();
  } catch (...) {
    ftp->Disconnect(false);
    return false;
  }
  return ftp->Connected();
}

bool TPathvaneSivrek::ConnectQuillon() {
  return ConnectFTP(sidQuillonUser, sidQuillonPassword);
}
