// ConnectFTP and ConnectQuillon of the device object against vsftpd on
// loopback: TLS required before the login, good and bad logins, a second
// connect while connected.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/pathvane_sivrek.h"
#include "device/server/device_secret.h"
#include "device/server/ftp_client.h"
#include "ftp_test_server.h"
#include "loopback_service.h"
#include "platform/headless_ui.h"

namespace {

using upload_tests::FtpServerOptions;
using upload_tests::FtpTestServer;

// The FTP host of the test vault names this machine by its address, which
// the PKI's "foreign" certificate carries.
FtpServerOptions QuillonServer(bool tls) {
  // The account gets the same vault secrets that the tests log in with, so a refused login has to
  // come from what the single test changes.
  FtpServerOptions options;
  options.tls = tls;
  options.chain_file = upload_tests::Pki().foreign.chain_file;
  options.key_file = upload_tests::Pki().foreign.key_file;
  options.user_name = DeviceSecret(sidQuillonUser);
  options.password = DeviceSecret(sidQuillonPassword);
  return options;
}

// Each test starts its own server, since the TLS setting and the certificate differ. The fixture
// holds only the client side.
class FtpConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::InstallUi(&ui_); }
  void TearDown() override {
    device_.reset();
    platform::InstallUi(nullptr);
  }

  // The device object's FTP client aimed at `server`'s port, trusting the
  // test root.
  void UseServer(const FtpTestServer& server) {
    if (!server.Problem().empty()) GTEST_SKIP() << server.Problem();
    ftp_.Port = static_cast<uint16_t>(server.Port());
    // The server's certificate comes from the throw-away PKI, so the client needs that root to
    // accept it.
    ftp_.ExtraTrustFile = upload_tests::Pki().root_file;
    // The fixture keeps ownership of the client. It is declared before device_ and so outlives the
    // device that points to it.
    device_->ftp = &ftp_;
  }

  platform::HeadlessUi ui_{1};
  service::TIdFTP ftp_;
  std::unique_ptr<TPathvaneSivrek> device_ = std::make_unique<TPathvaneSivrek>();
};

// UseServer is not called, so the device has no client to connect with.
TEST_F(FtpConnectionTest, WithoutFtpClientConnectIsFalse) {
  EXPECT_FALSE(device_->ConnectQuillon());
  EXPECT_FALSE(device_->ConnectFTP(sidQuillonUser, sidQuillonPassword));
}

TEST_F(FtpConnectionTest, GoodLoginOverTlsConnectsInPassiveMode) {
  FtpTestServer server(QuillonServer(true));
  UseServer(server);

  EXPECT_TRUE(device_->ConnectQuillon());

  EXPECT_TRUE(ftp_.Connected());
  EXPECT_TRUE(ftp_.Passive);
  EXPECT_EQ(ftp_.Host(), DeviceSecret(sidFtpHost));
  // Another process writes the log, so the line may appear after the connect has returned.
  ASSERT_TRUE(server.WaitForLog("OK LOGIN", 1, 10));
  const std::string log = server.Log();
  const std::size_t auth = log.find("\"AUTH ");
  const std::size_t user = log.find("\"USER ");
  // npos is the largest possible position, so without these checks a missing USER command would
  // pass the comparison below.
  ASSERT_NE(auth, std::string::npos);
  ASSERT_NE(user, std::string::npos);
  EXPECT_LT(auth, user) << "TLS is negotiated before the user name is sent";
}

TEST_F(FtpConnectionTest, BadLoginIsFalseAndLeavesTheClientDisconnected) {
  FtpTestServer server(QuillonServer(true));
  UseServer(server);
  // With equal passwords the login would succeed and the test would show nothing. ASSERT_TRUE on
  // the comparison keeps both secrets out of a failure message.
  ASSERT_TRUE(DeviceSecret(sidSivrekPassword) != DeviceSecret(sidQuillonPassword));

  // The user name is right and only the password is wrong, so the server itself has to refuse the
  // login.
  EXPECT_FALSE(device_->ConnectFTP(sidQuillonUser, sidSivrekPassword));

  EXPECT_FALSE(ftp_.Connected());
  EXPECT_TRUE(server.WaitForLog("FAIL LOGIN", 1, 10));
  EXPECT_EQ(FtpTestServer::CountLines(server.Log(), "OK LOGIN"), 0);
}

TEST_F(FtpConnectionTest, ConnectWhileConnectedEndsTheFirstSessionFirst) {
  FtpTestServer server(QuillonServer(true));
  UseServer(server);

  ASSERT_TRUE(device_->ConnectQuillon());
  EXPECT_TRUE(device_->ConnectQuillon());

  EXPECT_TRUE(ftp_.Connected());
  EXPECT_TRUE(server.WaitForLog("OK LOGIN", 2, 10));
  EXPECT_TRUE(server.WaitForLog("\"QUIT\"", 1, 10)) << "the first session is told goodbye";
  const std::string log = server.Log();
  // Compares the first QUIT with the last login, which places the goodbye before the second login
  // and not at the end of the test.
  EXPECT_LT(log.find("\"QUIT\""), log.rfind("OK LOGIN"));
}

TEST_F(FtpConnectionTest, ServerWithoutTlsGetsNoCredentials) {
  // This server takes plain logins and knows the right account, so only the client's demand for
  // TLS can make the connect fail.
  FtpTestServer server(QuillonServer(false));
  UseServer(server);

  EXPECT_FALSE(device_->ConnectQuillon());

  EXPECT_FALSE(ftp_.Connected());
  ASSERT_TRUE(server.WaitForLog("CONNECT", 1, 10));
  EXPECT_EQ(FtpTestServer::CountLines(server.Log(), "\"USER "), 0);
  EXPECT_EQ(FtpTestServer::CountLines(server.Log(), "\"PASS "), 0);
}

TEST_F(FtpConnectionTest, UntrustedCertificateIsRefused) {
  FtpServerOptions options = QuillonServer(true);
  // Only the certificate and key are replaced. TLS and the account stay valid, which leaves trust
  // as the reason for the refusal.
  options.chain_file = upload_tests::Pki().foreign_untrusted.chain_file;
  options.key_file = upload_tests::Pki().foreign_untrusted.key_file;
  FtpTestServer server(options);
  UseServer(server);

  EXPECT_FALSE(device_->ConnectQuillon());

  EXPECT_FALSE(ftp_.Connected());
  // The certificate is judged during the handshake, before a user name would be sent.
  EXPECT_EQ(FtpTestServer::CountLines(server.Log(), "\"USER "), 0);
}

}  // namespace
