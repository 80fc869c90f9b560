// The chunked upload of the device object against a support service that fails it: the network
// cut or stalled at every chunk boundary and in the middle of every chunk (a relay in front of
// the loopback service), and every kind of bad answer to every chunk. The upload never reports
// success, ends within a bounded time and leaves no thread behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "loopback_service.h"
#include "platform/headless_ui.h"
#include "platform/timing.h"
#include "support_service/connection_relay.h"
#include "thread_count.h"

namespace fault_injection {
namespace {

namespace sup = upload_tests::sup;
using Relay = sup::ConnectionRelay;

// Three chunks: two whole ones and a short last one.
constexpr int64_t kTotal = 2 * TPathvaneSivrek::ChunkSize + 1000;
// The client gives up on a transfer that stands still this long (its shortest setting).
constexpr int64_t kIdleMs = 1000;
// Generous: a broken connection is noticed at once, a stalled one after kIdleMs.
constexpr int64_t kMostMsPerUpload = 20000;

std::vector<uint8_t> PatternBytes(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 0x9E3779B9u;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// Test names from the cases' `name` fields.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const {
    return param_info.param.name;
  }
};

// How one upload ended.
struct Outcome {
  bool succeeded = false;
  std::string error;  // the error's readable type and text; empty when none was raised
  int64_t elapsed_ms = 0;
  int64_t last_progress = -1;  // bytes the last progress call reported as sent
};

class UploadFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallUi(&ui_);
    service_ = upload_tests::StartService(upload_tests::Pki().good);
    // The service starts its worker threads while it begins to listen; one answered request
    // shows they are all there.
    ASSERT_TRUE(Upload(service_->Port(), upload_tests::ApiPassword(), 10).succeeded);
    service_->ClearRecords();
    threads_before_ = ThreadCount();
  }
  void TearDown() override {
    service_.reset();
    platform::InstallUi(nullptr);
  }

  // One UploadLarge of the test stream (or its first `size` bytes) through a new device object
  // aimed at `port`; the device object is released before it returns.
  Outcome Upload(int port, const std::string& password = upload_tests::ApiPassword(),
                 std::size_t size = static_cast<std::size_t>(kTotal)) {
    auto rest = std::make_unique<service::TDSRestConnection>();
    rest->SetHost(std::string(build_settings::kServiceDomain));
    rest->SetPort(static_cast<uint16_t>(port));
    rest->SetExtraTrustFile(upload_tests::Pki().root_file);
    rest->SetUserName(upload_tests::ApiUser());
    rest->SetPassword(password);
    rest->SetTimeouts(2000, kIdleMs);
    auto device = std::make_unique<TPathvaneSivrek>();
    device->Rest = std::move(rest);

    Outcome outcome;
    platform::MemoryStream stream(std::vector<uint8_t>(
        stream_bytes_.begin(), stream_bytes_.begin() + static_cast<std::ptrdiff_t>(size)));
    const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
    try {
      outcome.succeeded =
          device->UploadLarge("fault.zip", &stream,
                              [&outcome](int64_t sent, int64_t) { outcome.last_progress = sent; });
    } catch (const std::exception& error) {
      outcome.error = error.what();
      if (outcome.error.empty()) outcome.error = "?";
    }
    outcome.elapsed_ms = stopwatch.ElapsedMs();
    device.reset();
    return outcome;
  }

  // What every failed upload shows.
  void ExpectFailed(const Outcome& o) {
    EXPECT_FALSE(o.succeeded);
    EXPECT_LT(o.last_progress, kTotal);
    EXPECT_LT(o.elapsed_ms, kMostMsPerUpload);
  }

  void ExpectNoThreadLeft() { EXPECT_EQ(SettledThreadCount(threads_before_), threads_before_); }

  platform::HeadlessUi ui_{1};
  std::unique_ptr<sup::SupportService> service_;
  std::size_t threads_before_ = 0;
  const std::vector<uint8_t> stream_bytes_ = PatternBytes(static_cast<std::size_t>(kTotal));
};

// Where the network breaks: at the end of a request (its answer is lost), right after the next
// one began, and in its middle.
std::vector<uint64_t> BreakPoints(const std::vector<uint64_t>& answer_points, bool with_ends) {
  std::set<uint64_t> points;
  uint64_t previous = 0;
  for (const uint64_t end : answer_points) {
    if (end <= previous) continue;
    points.insert(previous + (end - previous) / 2);
    if (with_ends) {
      points.insert(previous + 1);
      points.insert(end);
    }
    previous = end;
  }
  return {points.begin(), points.end()};
}

struct BreakCase {
  const char* name;
  Relay::Break how;
  bool with_ends;  // also at the ends of the requests and the starts of the next ones
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class NetworkBreakTest : public UploadFaultsTest,
                         public ::testing::WithParamInterface<BreakCase> {};

TEST_P(NetworkBreakTest, EveryBreakPointFailsTheUpload) {
  std::vector<uint64_t> answer_points;
  {
    Relay relay(service_->Port());
    const Outcome clean = Upload(relay.Port());
    ASSERT_TRUE(clean.succeeded) << clean.error;
    answer_points = relay.AnswerPoints();
  }
  ASSERT_EQ(service_->CompletedFiles().size(), 1U);
  // The handshake and the three chunks at least.
  ASSERT_GE(answer_points.size(), 4U);
  const std::vector<uint64_t> points = BreakPoints(answer_points, GetParam().with_ends);

  for (const uint64_t point : points) {
    SCOPED_TRACE("network broken after client byte " + std::to_string(point));
    service_->ClearRecords();
    Outcome o;
    {
      Relay relay(service_->Port());
      relay.BreakAfter(point, GetParam().how);
      o = Upload(relay.Port());
      EXPECT_TRUE(relay.Broken());
    }
    ExpectFailed(o);
    EXPECT_FALSE(o.error.empty());
    ExpectNoThreadLeft();
  }
}

INSTANTIATE_TEST_SUITE_P(Breaks, NetworkBreakTest,
                         ::testing::Values(BreakCase{"Cut", Relay::Break::kCut, true},
                                           BreakCase{"Stall", Relay::Break::kStall, false}),
                         CaseName());

struct AnswerCase {
  const char* name;
  sup::AnswerFault fault;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

const AnswerCase kAnswers[] = {
    {"Http404", sup::AnswerFault::Http404},
    {"Http500", sup::AnswerFault::Http500},
    {"ErrorJson", sup::AnswerFault::ErrorJson},
    {"NotJson", sup::AnswerFault::NotJson},
    {"BrokenJson", sup::AnswerFault::BrokenJson},
    {"NoResult", sup::AnswerFault::NoResult},
    {"WrongType", sup::AnswerFault::WrongType},
    {"EmptyBody", sup::AnswerFault::EmptyBody},
    {"RedirectAway", sup::AnswerFault::RedirectAway},
    {"DropMidAnswer", sup::AnswerFault::DropMidBody},
};

class BadAnswerTest : public UploadFaultsTest, public ::testing::WithParamInterface<AnswerCase> {};

// Each chunk in turn gets the bad answer: an error reaches the caller after the progress of the
// chunks before it.
TEST_P(BadAnswerTest, EveryChunkAnsweredBadlyFailsTheUpload) {
  for (int chunk = 1; chunk <= 3; ++chunk) {
    SCOPED_TRACE("bad answer to chunk " + std::to_string(chunk));
    service_->ClearRecords();
    sup::FailurePlan plan;
    plan.answer = GetParam().fault;
    plan.answer_chunk = chunk;
    service_->SetPlan(plan);
    const Outcome o = Upload(service_->Port());
    ExpectFailed(o);
    EXPECT_FALSE(o.error.empty());
    EXPECT_EQ(o.last_progress, (chunk - 1) * TPathvaneSivrek::ChunkSize);
    EXPECT_TRUE(service_->CompletedFiles().empty());
    ExpectNoThreadLeft();
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, BadAnswerTest, ::testing::ValuesIn(kAnswers), CaseName());

TEST_F(UploadFaultsTest, RefusedChunkEndsTheUploadWithFalse) {
  for (int chunk = 1; chunk <= 3; ++chunk) {
    SCOPED_TRACE("chunk " + std::to_string(chunk) + " refused");
    service_->ClearRecords();
    sup::FailurePlan plan;
    plan.refuse_chunk = chunk;
    service_->SetPlan(plan);
    const Outcome o = Upload(service_->Port());
    ExpectFailed(o);
    EXPECT_TRUE(o.error.empty()) << o.error;
    EXPECT_EQ(o.last_progress, (chunk - 1) * TPathvaneSivrek::ChunkSize);
    ExpectNoThreadLeft();
  }
}

TEST_F(UploadFaultsTest, ServiceSlowerThanTheTimeOutFailsTheUpload) {
  sup::FailurePlan plan;
  plan.delay_ms = static_cast<int>(kIdleMs * 3);
  service_->SetPlan(plan);
  const Outcome o = Upload(service_->Port());
  ExpectFailed(o);
  EXPECT_FALSE(o.error.empty());
  EXPECT_EQ(o.last_progress, 0);
  ExpectNoThreadLeft();
}

TEST_F(UploadFaultsTest, RefusedCredentialsFailTheUpload) {
  const Outcome o = Upload(service_->Port(), "not the password");
  ExpectFailed(o);
  EXPECT_FALSE(o.error.empty());
  EXPECT_EQ(o.last_progress, 0);
  EXPECT_TRUE(service_->CompletedFiles().empty());
  ExpectNoThreadLeft();
}

TEST_F(UploadFaultsTest, ServiceNotThereFailsTheUpload) {
  int port = 0;
  {
    Relay relay(service_->Port());
    port = relay.Port();
  }
  const Outcome o = Upload(port);
  ExpectFailed(o);
  EXPECT_FALSE(o.error.empty());
  ExpectNoThreadLeft();
}

}  // namespace
}  // namespace fault_injection
