// vsftpd on a loopback port for FTP tests, with a generated configuration,
// a certificate of the test PKI, and one user whose name and password the
// test chooses. vsftpd checks logins against the system's accounts, so the
// server runs in a mount namespace of its own in which the account files hold
// that user as well; nothing on the machine itself changes.
#pragma once

#include <sys/types.h>

#include <string>

namespace upload_tests {

struct FtpServerOptions {
  bool tls = true;  // AUTH TLS offered and required for logins
  std::string chain_file;
  std::string key_file;
  std::string user_name;
  std::string password;
};

class FtpTestServer {
 public:
  explicit FtpTestServer(const FtpServerOptions& options);
  ~FtpTestServer();
  FtpTestServer(const FtpTestServer&) = delete;
  FtpTestServer& operator=(const FtpTestServer&) = delete;

  // Empty when the server runs; otherwise why it could not be started.
  const std::string& Problem() const { return problem_; }
  int Port() const { return port_; }
  // vsftpd's protocol log so far.
  std::string Log() const;
  // Waits up to `seconds` until the log holds `count` lines containing `text`.
  bool WaitForLog(const std::string& text, int count, int seconds) const;
  static int CountLines(const std::string& log, const std::string& text);

 private:
  std::string directory_;
  std::string problem_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace upload_tests
