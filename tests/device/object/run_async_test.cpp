// Background work: RunAsync on the process-wide pool, errors turned into
// Error -99 and a readable text, OnDone on the main thread.
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device/base/convert_error.h"
#include "device/base/device_error.h"
#include "device/server/ftp_client.h"
#include "device_object_fixture.h"
#include "platform/datetime.h"
#include "platform/net/net_error.h"
#include "service/rest_error.h"

namespace {

using RunAsyncTest = DeviceObjectTest;

// Upper limit in milliseconds for one background job. It is generous so that a slow machine does
// not fail a test whose job does finish.
constexpr int kWaitMs = 10000;

TEST_F(RunAsyncTest, NullWorkStillRunsOnDoneOnTheMainThreadAndKeepsError) {
  device_->Error = 7;
  device_->Cancelled = true;
  // A plain bool is enough, since OnDone and the predicate given to PumpUntil both run on the main
  // thread.
  bool done = false;
  bool done_on_main = false;
  device_->RunAsync(nullptr, [&] {
    done = true;
    done_on_main = ui_.IsMainThread();
  });
  // Checked before any pumping, so RunAsync itself must have cleared the old cancel flag by the
  // time it returns.
  EXPECT_FALSE(device_->Cancelled.load());
  ASSERT_TRUE(ui_.PumpUntil([&] { return done; }, kWaitMs));
  EXPECT_TRUE(done_on_main);
  // Starting a job does not reset Error. With no work to fail, the earlier 7 survives.
  EXPECT_EQ(device_->Error, 7);
  EXPECT_EQ(device_->ErrorString, "");
}

TEST_F(RunAsyncTest, WorkRunsOnAWorkerAndNullOnDoneIsFine) {
  // Written on the worker and read on the main thread, hence atomic, unlike the flags that OnDone
  // sets.
  std::atomic<bool> ran_on_worker{false};
  device_->RunAsync([&] { ran_on_worker = !ui_.IsMainThread(); }, nullptr);
  // Without an OnDone there is nothing to pump for, so waiting for the pool is what guarantees
  // that the work has run before the check.
  ui_.WaitPoolIdle();
  EXPECT_TRUE(ran_on_worker.load());
  // A null OnDone is not posted as an empty closure; the queue holds nothing.
  EXPECT_EQ(ui_.PumpMain(), 0u);
  EXPECT_EQ(device_->Error, 0);
}

class UnitGoneError : public DeviceError {
 public:
  // The first argument is the type name that later stands before the colon in ErrorString, so a
  // derived error has to pass its own name.
  explicit UnitGoneError(const std::string& message) : DeviceError("UnitGoneError", message) {}
};

}  // namespace

// An error type from outside this program carries no name of its own.
namespace elsewhere {
class ForeignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
}  // namespace elsewhere

namespace {

struct ThrowCase {
  const char* name;
  std::function<void()> work;
  // Full expected text, in the form type name, colon, message.
  std::string error_string;
};

void PrintTo(const ThrowCase& c, std::ostream* os) {
  *os << c.name;
}

class RunAsyncErrorTest : public DeviceObjectTest,
                          public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(RunAsyncErrorTest, ErrorBecomesMinus99WithTypeNameAndMessageAndOnDoneRuns) {
  bool done = false;
  std::string seen_in_on_done;
  device_->RunAsync(GetParam().work, [&] {
    done = true;
    // Copied inside OnDone to show that the error text is already in place when the callback runs,
    // not filled in afterwards.
    seen_in_on_done = device_->ErrorString;
  });
  ASSERT_TRUE(ui_.PumpUntil([&] { return done; }, kWaitMs));
  EXPECT_EQ(device_->Error, -99);
  EXPECT_EQ(device_->ErrorString, GetParam().error_string);
  EXPECT_EQ(seen_in_on_done, GetParam().error_string);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, RunAsyncErrorTest,
    ::testing::Values(
        ThrowCase{"OwnError", [] { throw UnitGoneError("Enheten svarar inte"); },
                  "UnitGoneError: Enheten svarar inte"},
        ThrowCase{"OwnBaseError", [] { throw DeviceError("fel"); }, "DeviceError: fel"},
        ThrowCase{"OutOfRange", [] { throw std::out_of_range("index 3"); },
                  "std::out_of_range: index 3"},
        ThrowCase{"RuntimeError", [] { throw std::runtime_error("borta"); },
                  "std::runtime_error: borta"},
        ThrowCase{"InvalidArgument", [] { throw std::invalid_argument("x"); },
                  "std::invalid_argument: x"},
        ThrowCase{"DateError", [] { platform::EncodeDate(2023, 2, 30); },
                  "DateError: invalid date or time"},
        ThrowCase{"ConvertError", [] { throw ConvertError("'12x' is no number"); },
                  "ConvertError: '12x' is no number"},
        ThrowCase{"NetError", [] { throw platform::NetError("nät"); }, "NetError: nät"},
        ThrowCase{"HttpTransportError",
                  [] { throw platform::HttpTransportError("Connection refused"); },
                  "HttpTransportError: Connection refused"},
        ThrowCase{"AnswerTooLargeError", [] { throw platform::AnswerTooLargeError("over 4 MiB"); },
                  "AnswerTooLargeError: over 4 MiB"},
        ThrowCase{"CertificateRefusedError",
                  [] { throw platform::CertificateRefusedError("fel utfärdare"); },
                  "CertificateRefusedError: fel utfärdare"},
        ThrowCase{"RestServerError", [] { throw service::RestServerError("Access violation"); },
                  "RestServerError: Access violation"},
        ThrowCase{"RestAnswerError", [] { throw service::RestAnswerError("no result"); },
                  "RestAnswerError: no result"},
        ThrowCase{"FtpError", [] { throw service::FtpError("530 Login incorrect"); },
                  "FtpError: 530 Login incorrect"},
        ThrowCase{"ForeignError", [] { throw elsewhere::ForeignError("annat"); },
                  "elsewhere::ForeignError: annat"},
        ThrowCase{"NotAnException", [] { throw 42; }, "Exception: okänt fel"}),
    [](const ::testing::TestParamInfo<ThrowCase>& case_info) { return case_info.param.name; });

TEST_F(RunAsyncTest, ClosuresFromOneWorkerRunInPostingOrderBeforeOnDone) {
  AttachHooks();
  constexpr int kLines = 500;
  std::vector<std::string> expected;
  for (int i = 0; i < kLines; ++i) expected.push_back(std::to_string(i));
  bool done = false;
  size_t lines_when_done = 0;
  device_->RunAsync(
      [this] {
        for (int i = 0; i < kLines; ++i) {
          device_->ShowMemo(std::to_string(i));
          device_->AddStatus(std::to_string(i));
          // The maximum is 499, the last index, so the final call has value equal to max and
          // passes the throttle however fast the loop runs.
          device_->SetProgress(i, kLines - 1);
        }
      },
      [&] {
        done = true;
        // Taken at the moment OnDone runs. A count of 500 means that every memo closure ran before
        // it.
        lines_when_done = memo_.lines.size();
      });
  ASSERT_TRUE(ui_.PumpUntil([&] { return done; }, kWaitMs));
  EXPECT_EQ(memo_.lines, expected);
  EXPECT_EQ(status_.lines, expected);
  EXPECT_EQ(lines_when_done, static_cast<size_t>(kLines));
  // The progress bar never went back and ended on the last value.
  ASSERT_FALSE(bar_.values.empty());
  // How many intermediate values pass the throttle depends on timing, so their number is not
  // checked. Strictly rising values between 0 and 499 are what can be relied on.
  for (size_t i = 1; i < bar_.values.size(); ++i) EXPECT_LT(bar_.values[i - 1], bar_.values[i]);
  EXPECT_EQ(bar_.values.front(), 0.0);
  EXPECT_EQ(bar_.values.back(), kLines - 1.0);
}

TEST_F(RunAsyncTest, WorkCanReportWhileTheMainThreadPumps) {
  AttachHooks();
  bool done = false;
  device_->RunAsync(
      [this] {
        device_->ShowMemo("start");
        // The pause keeps the job running while the main thread is already in PumpUntil, so
        // posting and pumping overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        device_->ShowMemo("slut");
      },
      [&] { done = true; });
  ASSERT_TRUE(ui_.PumpUntil([&] { return done; }, kWaitMs));
  EXPECT_EQ(memo_.lines, (std::vector<std::string>{"start", "slut"}));
}

}  // namespace
