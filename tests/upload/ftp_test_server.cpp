/*
 * Prepares a temporary folder with a configuration, a served folder and extended copies of the
 * account files, then starts vsftpd through unshare and waits until its port accepts connections.
 * The constructor stops at the first step that fails and stores the reason, so Problem() has to be
 * read before the port is used. The server process writes its log into the same folder, and the
 * log methods read that file afresh on each call. The destructor ends the process first and then
 * removes the folder.
 */
#include "ftp_test_server.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Handed to the child process, whose shell needs PATH to find mount.
extern char** environ;

namespace upload_tests {
namespace {

constexpr char kVsftpd[] = "/usr/sbin/vsftpd";

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644) {
  {
    // The inner block closes the stream, so the text is on file before the mode is set and before
    // another process reads it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  ::chmod(path.c_str(), mode);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string result = text.str();
  // The callers append an account line. Without a final newline it would run into the last
  // existing entry.
  if (!result.empty() && result.back() != '\n') result += '\n';
  return result;
}

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back. The
// socket is closed so that vsftpd can bind the port itself. The result is 0 if either call fails.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Makes one connection attempt and closes it at once; success means that the server is listening.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// With background=NO the server stays the process that was started, so its process id remains
// usable. The tests search the log for FTP commands, which vsftpd records only with
// log_ftp_protocol on and xferlog_std_format off.
std::string Config(const std::string& dir, int port, const FtpServerOptions& options) {
  std::ostringstream c;
  c << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port << "\n"
    << "background=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=NO\n"
    << "pam_service_name=vsftpd\nsecure_chroot_dir=" << dir << "/empty\n"
    << "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
    << "pasv_enable=YES\n"
    << "log_ftp_protocol=YES\nxferlog_enable=YES\nxferlog_std_format=NO\n"
    << "vsftpd_log_file=" << dir << "/vsftpd.log\n";
  // Without require_ssl_reuse=NO, vsftpd would demand that data connections reuse the TLS session
  // of the control connection.
  if (options.tls) {
    c << "ssl_enable=YES\nforce_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
      << "allow_anon_ssl=NO\nssl_tlsv1=YES\nssl_sslv2=NO\nssl_sslv3=NO\n"
      << "require_ssl_reuse=NO\nssl_ciphers=HIGH\n"
      << "rsa_cert_file=" << options.chain_file << "\nrsa_private_key_file=" << options.key_file
      << "\n";
  } else {
    c << "ssl_enable=NO\n";
  }
  return c.str();
}

}  // namespace

FtpTestServer::FtpTestServer(const FtpServerOptions& options) {
  if (::access(kVsftpd, X_OK) != 0) {
    problem_ = "vsftpd is not installed (scripts/install-deps.sh)";
    return;
  }
  if (::geteuid() != 0) {
    problem_ = "vsftpd needs root for its PAM login";
    return;
  }
  // mkdtemp replaces the six X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/tbf-ftp-XXXXXX";
  if (!::mkdtemp(pattern)) {
    problem_ = "no temporary folder";
    return;
  }
  // From here on the destructor removes the folder, even when a later step fails and the
  // constructor returns early.
  directory_ = pattern;
  // The guest account reaches the served folder; the secure chroot folder
  // stays empty and root's.
  ::chmod(directory_.c_str(), 0755);
  std::filesystem::create_directory(directory_ + "/root");
  std::filesystem::create_directory(directory_ + "/empty");
  ::chmod((directory_ + "/root").c_str(), 0755);
  ::chmod((directory_ + "/empty").c_str(), 0755);

  // The virtual user: the machine's account files plus one line each,
  // mounted over the originals inside the server's namespace only.
  const passwd* guest = ::getpwnam("nobody");
  const std::string ids = guest
                              ? std::to_string(guest->pw_uid) + ":" + std::to_string(guest->pw_gid)
                              : std::string("65534:65534");
  crypt_data hashing{};
  // The $6$ prefix selects SHA-512 crypt. A failure shows as null or as a string beginning with an
  // asterisk, so both are tested.
  const char* hash = ::crypt_r(options.password.c_str(), "$6$tbfftptest$", &hashing);
  if (!hash || hash[0] == '*') {
    problem_ = "the password could not be hashed";
    return;
  }
  // The x in the password field sends the lookup to the shadow file. With the fallback ids the
  // line reads name:x:65534:65534::folder/root:/bin/sh, which makes the served folder the user's
  // home.
  WriteText(directory_ + "/passwd", ReadText("/etc/passwd") + options.user_name + ":x:" + ids +
                                        "::" + directory_ + "/root:/bin/sh\n");
  WriteText(directory_ + "/shadow",
            ReadText("/etc/shadow") + options.user_name + ":" + hash + ":19000:0:99999:7:::\n",
            0640);
  // hash points into this structure, so it can be wiped only after the shadow line has been
  // written.
  OPENSSL_cleanse(&hashing, sizeof hashing);

  port_ = FreeLoopbackPort();
  WriteText(directory_ + "/vsftpd.conf", Config(directory_, port_, options), 0600);

  // The steps are joined with &&, so vsftpd does not start unless both mounts succeeded. exec
  // replaces the shell, which keeps pid_ the id of vsftpd and lets the destructor's signal reach
  // it.
  const std::string script = "mount --bind '" + directory_ + "/passwd' /etc/passwd && " +
                             "mount --bind '" + directory_ + "/shadow' /etc/shadow && exec " +
                             kVsftpd + " '" + directory_ + "/vsftpd.conf'";
  // Private propagation keeps the two bind mounts from spreading back to the namespace of the test
  // program.
  const char* argv[] = {"unshare", "--mount", "--propagation", "private",
                        "sh",      "-c",      script.c_str(),  nullptr};
  if (::posix_spawnp(&pid_, "unshare", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
      0) {
    pid_ = -1;
    problem_ = "unshare could not be started";
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Accepts(port_)) {
    int status = 0;
    // WNOHANG returns 0 while the process runs. Once it has ended, this call also collects it, and
    // pid_ is reset so that the destructor does not signal an id that may belong to another
    // process by then.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      problem_ = "vsftpd ended at start (no mount namespace here?)";
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // pid_ stays set here, so the destructor still ends the process that did not answer.
      problem_ = "vsftpd does not listen";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

FtpTestServer::~FtpTestServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // Waits until the process is gone, so it no longer uses the folder when that is removed.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (!directory_.empty()) {
    // With an error code a failed removal is reported through it instead of thrown from the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

// A log that does not exist yet reads as an empty string, so polling can begin at once.
std::string FtpTestServer::Log() const {
  std::ifstream in(directory_ + "/vsftpd.log", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
int FtpTestServer::CountLines(const std::string& log, const std::string& text) {
  int count = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) ++count;
  }
  return count;
}

// More than `count` matching lines also satisfy the wait. The log is read before the clock is
// checked, so even a wait of 0 seconds looks once.
bool FtpTestServer::WaitForLog(const std::string& text, int count, int seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (CountLines(Log(), text) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace upload_tests
