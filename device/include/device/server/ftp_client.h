// The FTP client a host hands to the device object as its `ftp` hook: the
// control connection to an FTP server on libcurl, always protected with
// explicit TLS (AUTH TLS) before the login, so that user name and password
// never travel in the clear. A server without TLS is refused.
//
// Only connecting, logging in and disconnecting are offered; the device
// object transfers no files over it.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/named_error.h"

namespace service {

// The connection or the login failed.
class FtpError : public std::runtime_error, public platform::NamedError {
 public:
  using std::runtime_error::runtime_error;
  const char* TypeName() const noexcept override { return "FtpError"; }
};

class TIdFTP {
 public:
  TIdFTP();
  ~TIdFTP();  // closes a connection still open (with QUIT) and wipes the credentials
  TIdFTP(const TIdFTP&) = delete;
  TIdFTP& operator=(const TIdFTP&) = delete;

  // Setting a credential wipes the value it replaces.
  void SetHost(const std::string& host);
  void SetUsername(const std::string& user_name);
  void SetPassword(const std::string& password);
  const std::string& Host() const { return host_; }

  uint16_t Port = 21;
  // Data connections opened by the client (PASV/EPSV) rather than the server.
  bool Passive = false;
  // PEM file of roots trusted besides the system store ("" for none); the
  // default comes from the build settings.
  std::string ExtraTrustFile;
  int64_t ConnectTimeoutMs = 15000;

  // Connects, negotiates TLS and logs in. Raises FtpError; a failed attempt
  // leaves the client disconnected.
  void Connect();
  bool Connected() const;
  // With ANotifyPeer the server is told (QUIT); without it the connection is
  // simply closed. Safe to call when not connected.
  void Disconnect(bool ANotifyPeer = true);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string host_;
  std::string user_name_;
  std::string password_;
};

}  // namespace service
