// The authentication handler's answers, and the protected folders fetched
// through it from the loopback web server.
#include <gtest/gtest.h>

#include <string>

#include "device/server/device_secret.h"
#include "web_loopback.h"

namespace {

struct AuthCase {
  const char* name;
  platform::AuthTarget target;
  std::string url;  // "BASE" stands for the web server's base address
  TSecretId user;   // sidMapKey: no answer
  TSecretId password;
};

std::string Expand(std::string url, const std::string& base) {
  if (url.rfind("BASE", 0) == 0) url = base + url.substr(4);
  return url;
}

class WebAuthTest : public ::testing::TestWithParam<AuthCase> {};

TEST_P(WebAuthTest, Answers) {
  const AuthCase& c = GetParam();
  TPathvaneSivrek device;
  device.WebServer = "https://files.example.com:8443/web/";
  std::string user = "before";
  std::string password = "kept";
  bool abort_auth = true;
  platform::AuthPersistence persistence = platform::AuthPersistence::Request;
  device.NetHTTPClient1AuthEvent(nullptr, c.target, "realm", Expand(c.url, device.WebServer), user,
                                 password, abort_auth, persistence);
  EXPECT_FALSE(abort_auth);
  if (c.user == sidMapKey) {
    EXPECT_EQ(user, "before");
    EXPECT_EQ(password, "kept");
  } else {
    EXPECT_EQ(user, web_loopback::Stored(c.user));
    EXPECT_EQ(password, web_loopback::Stored(c.password));
    EXPECT_FALSE(user.empty());
  }
}

using platform::AuthTarget;
INSTANTIATE_TEST_SUITE_P(
    Urls, WebAuthTest,
    ::testing::Values(
        AuthCase{"Sivrek", AuthTarget::Server, "BASEsivrek/fw.bin", sidSivrekUser,
                 sidSivrekPassword},
        AuthCase{"Quillon", AuthTarget::Server, "BASEquillon/fw.txt", sidQuillonUser,
                 sidQuillonPassword},
        AuthCase{"Proxy", AuthTarget::Proxy, "BASEsivrek/fw.bin", sidMapKey, sidMapKey},
        AuthCase{"ForeignHost", AuthTarget::Server, "https://elsewhere.example.net/web/sivrek/a",
                 sidMapKey, sidMapKey},
        AuthCase{"HostAsUserInfo", AuthTarget::Server,
                 "https://files.example.com:8443@evil.example.net/web/sivrek/a", sidMapKey,
                 sidMapKey},
        AuthCase{"OtherPort", AuthTarget::Server, "https://files.example.com:9443/web/sivrek/a",
                 sidMapKey, sidMapKey},
        AuthCase{"PlainHttp", AuthTarget::Server, "http://files.example.com:8443/web/sivrek/a",
                 sidMapKey, sidMapKey},
        AuthCase{"OutsideTheBase", AuthTarget::Server,
                 "https://files.example.com:8443/other/sivrek/a", sidMapKey, sidMapKey},
        AuthCase{"StepsOutOfTheArea", AuthTarget::Server, "BASEsivrek/../secret", sidMapKey,
                 sidMapKey},
        AuthCase{"UnprotectedFile", AuthTarget::Server, "BASEsivrek.txt", sidMapKey, sidMapKey}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(WebAuthBaseTest, NoCredentialsForAPlainHttpBase) {
  TPathvaneSivrek device;
  device.WebServer = "http://files.example.com/web/";
  std::string user, password;
  bool abort_auth = true;
  platform::AuthPersistence persistence{};
  device.NetHTTPClient1AuthEvent(nullptr, platform::AuthTarget::Server, "",
                                 "http://files.example.com/web/sivrek/a", user, password,
                                 abort_auth, persistence);
  EXPECT_TRUE(user.empty());
  EXPECT_TRUE(password.empty());
}

}  // namespace
