#include "device/server/ftp_client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

#include <mutex>

#include "build_settings.h"
#include "service/secret_vault.h"

namespace service {
namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The extra roots are added to the store curl has already filled from the
// system's trust store.
CURLcode AddExtraTrust(CURL*, void* ssl_ctx, void* arg) {
  const auto* file = static_cast<const std::string*>(arg);
  if (!file->empty()) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    if (X509_STORE_load_file(store, file->c_str()) != 1) return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

// Square brackets around an IPv6 literal.
std::string UrlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

struct TIdFTP::Impl {
  CURL* curl = nullptr;
  std::string trust_file;  // read by AddExtraTrust during Connect

  void Close(bool notify_peer) {
    if (!curl) return;
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK) {
      socket = CURL_SOCKET_BAD;
    }
    if (socket != CURL_SOCKET_BAD) {
      // curl drops a connect-only connection without a word, so the
      // goodbye is sent here, through the connection's TLS layer.
      if (notify_peer) SayQuit(socket);
      ::shutdown(socket, SHUT_RDWR);
    }
    curl_easy_cleanup(curl);
    curl = nullptr;
  }

  // QUIT, and a short wait for the server's answer.
  void SayQuit(curl_socket_t socket) {
    static constexpr char kQuit[] = "QUIT\r\n";
    std::size_t sent = 0;
    if (curl_easy_send(curl, kQuit, sizeof kQuit - 1, &sent) != CURLE_OK) return;
    char answer[256];
    for (int round = 0; round < 20; ++round) {
      std::size_t got = 0;
      const CURLcode result = curl_easy_recv(curl, answer, sizeof answer, &got);
      if (result == CURLE_OK) return;  // the answer, or the server closed
      if (result != CURLE_AGAIN) return;
      pollfd wait{socket, POLLIN, 0};
      ::poll(&wait, 1, 50);
    }
  }
};

TIdFTP::TIdFTP()
    : ExtraTrustFile(build_settings::kExtraTrustFile), impl_(std::make_unique<Impl>()) {
  InitCurlOnce();
}

TIdFTP::~TIdFTP() {
  impl_->Close(true);
  WipeString(host_);
  WipeString(user_name_);
  WipeString(password_);
}

void TIdFTP::SetHost(const std::string& host) {
  WipeString(host_);
  host_ = host;
}

void TIdFTP::SetUsername(const std::string& user_name) {
  WipeString(user_name_);
  user_name_ = user_name;
}

void TIdFTP::SetPassword(const std::string& password) {
  WipeString(password_);
  password_ = password;
}

void TIdFTP::Connect() {
  impl_->Close(true);
  if (host_.empty()) throw FtpError("No FTP host is set");
  CURL* curl = curl_easy_init();
  if (!curl) throw FtpError("The FTP client could not be initialised");
  impl_->curl = curl;
  impl_->trust_file = ExtraTrustFile;

  const std::string url = "ftp://" + UrlHost(host_) + ":" + std::to_string(Port) + "/";
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeoutMs));
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(30));
  // AUTH TLS before USER/PASS, and TLS for every data connection; a server
  // that does not offer it is refused before any credential is sent.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &AddExtraTrust);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &impl_->trust_file);
  if (Passive) {
    curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
  } else {
    curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
  }
  curl_easy_setopt(curl, CURLOPT_USERNAME, user_name_.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
  // Connect and log in, then stop: the control connection stays open.
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);

  const CURLcode result = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (result != CURLE_OK) {
    const std::string detail = error_text[0] ? error_text : curl_easy_strerror(result);
    impl_->Close(false);
    throw FtpError("FTP connection to " + host_ + " failed: " + detail);
  }
}

bool TIdFTP::Connected() const {
  if (!impl_->curl) return false;
  curl_socket_t socket = CURL_SOCKET_BAD;
  return curl_easy_getinfo(impl_->curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
         socket != CURL_SOCKET_BAD;
}

void TIdFTP::Disconnect(bool ANotifyPeer) {
  impl_->Close(ANotifyPeer);
}

}  // namespace service
