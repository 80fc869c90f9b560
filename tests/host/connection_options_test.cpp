// The port and server options as a host takes them on its command line and applies them to its
// device object, and the one-line message for a port that cannot be opened.
#include "host/connection_options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_settings.h"
#include "device/link/norcom_search.h"
#include "host/errors.h"
#include "host/input_bounds.h"
#include "host/port_access.h"
#include "host_fixture.h"

namespace host_test {
namespace {

// The master side of a fresh pseudo-terminal; its slave is a serial device nobody holds.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      const char* name = ptsname(master_);
      if (name != nullptr) path_ = name;
    }
  }
  ~PseudoTerminal() {
    if (master_ >= 0) close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int master_;
  std::string path_;
};

class ConnectionOptionsTest : public HostTest {
 protected:
  ~ConnectionOptionsTest() override { SetUsbSerialSearch(nullptr); }
};

TEST_F(ConnectionOptionsTest, TheFiveOptionsAreReadFromTheCommandLine) {
  CLI::App app{"test", "test"};
  host::ConnectionOptions options;
  host::AddConnectionOptions(app, options);
  app.parse(
      "--port /dev/ttyUSB0 --ftdi --web-server https://localhost:8443/t/ --service "
      "localhost:9000 --trust roots.pem",
      false);
  EXPECT_EQ(options.port, "/dev/ttyUSB0");
  EXPECT_TRUE(options.ftdi);
  EXPECT_EQ(options.web_server, "https://localhost:8443/t/");
  EXPECT_EQ(options.service, "localhost:9000");
  EXPECT_EQ(options.trust_file, "roots.pem");
  const std::string help = app.help();
  EXPECT_NE(help.find("The maker's servers"), std::string::npos) << help;
}

TEST_F(ConnectionOptionsTest, WithoutPortNothingIsInstalled) {
  const UsbSerialSearch* before = &CurrentUsbSerialSearch();
  EXPECT_EQ(host::UsePort({}), nullptr);
  EXPECT_EQ(&CurrentUsbSerialSearch(), before);
}

TEST_F(ConnectionOptionsTest, APortIsInstalledAsTheOnlyOneSearched) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.Path().empty());
  for (const bool ftdi : {false, true}) {
    SCOPED_TRACE(ftdi);
    host::ConnectionOptions options;
    options.port = pty.Path();
    options.ftdi = ftdi;
    const std::unique_ptr<FixedUsbSerialSearch> search = host::UsePort(options);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(&CurrentUsbSerialSearch(), search.get());
    const std::optional<UsbSerialDevice> found = CurrentUsbSerialSearch().FindFirst();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, pty.Path());
    EXPECT_EQ(found->ftdi, ftdi);
    SetUsbSerialSearch(nullptr);
  }
}

TEST_F(ConnectionOptionsTest, APortThatIsNoSerialDeviceIsAUsageError) {
  const std::string file = Write("not-a-port", {1, 2, 3});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {File("missing"), "--port " + File("missing") + ": no such device"},
      {file, "--port " + file + ": not a serial device"}};
  for (const auto& [port, message] : cases) {
    host::ConnectionOptions options;
    options.port = port;
    try {
      host::UsePort(options);
      ADD_FAILURE() << port << " was taken";
    } catch (const host::UsageError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST_F(ConnectionOptionsTest, ServersOfTheBuildByDefault) {
  const std::unique_ptr<service::TNetHTTPClient> http = host::ConnectServers(*device_, {});
  ASSERT_NE(http, nullptr);
  EXPECT_EQ(device_->Http, http.get());
  EXPECT_NE(device_->Rest, nullptr);
  EXPECT_EQ(device_->WebServer, std::string(build_settings::kWebServerUrl));
}

TEST_F(ConnectionOptionsTest, AnotherWebServerOnTheBuildsHostGetsItsFolderEnded) {
  host::ConnectionOptions options;
  const std::string host = std::string(build_settings::kRestHost);
  options.web_server = "https://" + host + ":9443/test";
  options.service = host + ":9444";
  options.trust_file = Write("roots.pem", {'-'});
  const std::unique_ptr<service::TNetHTTPClient> http = host::ConnectServers(*device_, options);
  EXPECT_EQ(device_->Http, http.get());
  EXPECT_EQ(device_->WebServer, "https://" + host + ":9443/test/");
}

struct RefusedServerCase {
  const char* name;
  const char* web_server;
  const char* service;
  bool usage;           // UsageError, else Failure
  const char* message;  // start of the message
};

class RefusedServerTest : public HostTest,
                          public ::testing::WithParamInterface<RefusedServerCase> {};

TEST_P(RefusedServerTest, EndsWithOneLine) {
  const RefusedServerCase& c = GetParam();
  host::ConnectionOptions options;
  options.web_server = c.web_server;
  options.service = c.service;
  if (!c.usage) options.trust_file = File("missing.pem");
  std::string message;
  bool usage = false;
  try {
    host::ConnectServers(*device_, options);
  } catch (const host::UsageError& e) {
    usage = true;
    message = e.what();
  } catch (const host::Failure& e) {
    message = e.what();
  }
  EXPECT_EQ(usage, c.usage);
  EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  EXPECT_EQ(message.find('\n'), std::string::npos);
  EXPECT_EQ(device_->Http, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Options, RefusedServerTest,
    ::testing::Values(RefusedServerCase{"PlainHttp", "http://localhost:8443/", "", true,
                                        "--web-server: an https address is needed"},
                      RefusedServerCase{
                          "ForeignWebServer", "https://example.org/", "", true,
                          "--web-server: only the hosts this build serves are allowed"},
                      RefusedServerCase{"ServiceWithoutPort", "", "localhost", true,
                                        "--service: expected HOST:PORT"},
                      RefusedServerCase{"ServicePortZero", "", "localhost:0", true,
                                        "--service: not a port: \"0\""},
                      RefusedServerCase{"ForeignService", "", "example.org:443", true,
                                        "--service: only the hosts this build serves are allowed"},
                      RefusedServerCase{"TrustFileMissing", "", "", false, "cannot read "}),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(ConnectionOptionsTest, ATrustFileBeyondItsBoundIsRefusedFromItsSize) {
  host::ConnectionOptions options;
  options.trust_file = Write("roots.pem", {});
  std::filesystem::resize_file(options.trust_file, host::kLargestTrustFile + 1);
  try {
    host::ConnectServers(*device_, options);
    ADD_FAILURE() << "the trust file was taken";
  } catch (const host::Failure& e) {
    ASSERT_NE(e.Problem(), nullptr);
    EXPECT_EQ(e.Problem()->kind, host::FileProblem::Kind::kTooLarge);
    EXPECT_EQ(std::string(e.what()),
              options.trust_file + " has 4194305 bytes, more than the " + "4194304 it can have");
  }
  EXPECT_EQ(device_->Http, nullptr);
}

struct ProblemCase {
  const char* name;
  host::PortAccessCheck check;
  std::string line;  // empty: no problem line
};

class OpenProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(OpenProblemTest, NamesTheRemedy) {
  EXPECT_EQ(host::AccessProblemLine("/dev/ttyACM0", GetParam().check), GetParam().line);
}

const std::string kRuleRemedy =
    ": install the udev rule 60-tripbook-unit.rules (in the tripbookfolder package) that gives "
    "the device to the logged-in user";

INSTANTIATE_TEST_SUITE_P(
    Checks, OpenProblemTest,
    ::testing::Values(
        ProblemCase{"GroupMayUse",
                    {host::PortAccess::kNoRights, "root", "dialout", 0660, 13, {}},
                    "no access to /dev/ttyACM0 (owner root, group dialout, mode 0660)" +
                        kRuleRemedy +
                        ", or join group dialout (sudo usermod -aG dialout $USER) and log in "
                        "again"},
        ProblemCase{
            "OwnerOnly",
            {host::PortAccess::kNoRights, "root", "dialout", 0600, 13, {}},
            "no access to /dev/ttyACM0 (owner root, group dialout, mode 0600)" + kRuleRemedy},
        ProblemCase{"GroupRoot",
                    {host::PortAccess::kNoRights, "root", "root", 0660, 13, {}},
                    "no access to /dev/ttyACM0 (owner root, group root, mode 0660)" + kRuleRemedy},
        ProblemCase{"Busy",
                    {host::PortAccess::kBusy, "root", "dialout", 0660, 16, {}},
                    "/dev/ttyACM0 is busy: another program holds it exclusively; close that "
                    "program (a terminal program, another tripbook-unit) and try again"},
        ProblemCase{"BusyHeldByANamedProgram",
                    {host::PortAccess::kBusy, "root", "dialout", 0660, 11,
                     host::PortHolder{4242, "tripbook-unit"}},
                    "/dev/ttyACM0 is busy: tripbook-unit (process 4242) holds it; close that "
                    "program and try again"},
        ProblemCase{
            "BusyHeldByAProcessWithoutName",
            {host::PortAccess::kBusy, "root", "dialout", 0660, 11, host::PortHolder{4242, ""}},
            "/dev/ttyACM0 is busy: process 4242 holds it; close that program and try "
            "again"},
        ProblemCase{"MayOpen", {host::PortAccess::kMayOpen, "root", "dialout", 0666, 0, {}}, ""},
        ProblemCase{"Missing", {host::PortAccess::kMissing, "", "", 0, 2, {}}, ""}),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(ConnectionOptionsTest, OnlyAPortThatWouldNotOpenGetsAProblemLine) {
  PseudoTerminal pty;
  host::ConnectionOptions options;
  options.port = pty.Path();
  device_->GeneralAttachError = 0;
  EXPECT_EQ(host::OpenProblemLine(*device_, options), "");
  // The pseudo-terminal opens for this user: the open failed for another reason.
  device_->GeneralAttachError = -2;
  EXPECT_EQ(host::OpenProblemLine(*device_, options), "");
}

}  // namespace
}  // namespace host_test
