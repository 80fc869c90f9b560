// Pressing the send button of the real window while the network or the support service fails
// in every attempt: the three attempts with their retry captions and pauses, the failure caption
// at the end, never a success caption, the button back, and no upload thread left.
#include <QThreadPool>
#include <algorithm>
#include <latch>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/upload_job.h"
#include "support_service/connection_relay.h"
#include "thread_count.h"
#include "upload_window_fixture.h"

namespace fault_injection {
namespace {

namespace sup = upload_tests::sup;
using Relay = sup::ConnectionRelay;

constexpr int64_t kChunk = 4194304;

// A relay in front of the service that breaks the network after this many client bytes.
struct NetworkBreak {
  Relay::Break how;
  uint64_t after_client_bytes;
};

struct WindowCase {
  const char* name;
  sup::FailurePlan plan;
  std::optional<NetworkBreak> network;
};

// Packing compresses on the process-wide pool, whose idle threads stay there for later jobs.
// Starting them all before the count leaves only what a send itself leaves behind to show.
void StartPoolThreads() {
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int threads = pool.maxThreadCount();
  auto all_started = std::make_shared<std::latch>(threads);
  auto all_done = std::make_shared<std::latch>(threads);
  for (int i = 0; i < threads; ++i) {
    pool.start([all_started, all_done] {
      all_started->arrive_and_wait();
      all_done->count_down();
    });
  }
  all_done->wait();
}

void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << c.name;
}

sup::FailurePlan BadAnswer(sup::AnswerFault fault, int chunk) {
  sup::FailurePlan plan;
  plan.answer = fault;
  plan.answer_chunk = chunk;
  return plan;
}

sup::FailurePlan Slow(int delay_ms) {
  sup::FailurePlan plan;
  plan.delay_ms = delay_ms;
  return plan;
}

const WindowCase kCases[] = {
    {"CutInTheFirstChunk", {}, NetworkBreak{Relay::Break::kCut, 1000000}},
    {"CutInTheSecondChunk", {}, NetworkBreak{Relay::Break::kCut, kChunk + 400000}},
    {"StallInTheFirstChunk", {}, NetworkBreak{Relay::Break::kStall, 1000000}},
    {"AnswerToTheFirstChunkCut", BadAnswer(sup::AnswerFault::DropMidBody, 1), std::nullopt},
    {"AnswerToTheLastChunkCut", BadAnswer(sup::AnswerFault::DropMidBody, 2), std::nullopt},
    {"ServiceSlowerThanTheTimeOut", Slow(3000), std::nullopt},
    {"Http404", BadAnswer(sup::AnswerFault::Http404, 2), std::nullopt},
    {"Http500", BadAnswer(sup::AnswerFault::Http500, 1), std::nullopt},
    {"ErrorJson", BadAnswer(sup::AnswerFault::ErrorJson, 2), std::nullopt},
    {"NotJson", BadAnswer(sup::AnswerFault::NotJson, 1), std::nullopt},
    {"BrokenJson", BadAnswer(sup::AnswerFault::BrokenJson, 2), std::nullopt},
    {"WrongType", BadAnswer(sup::AnswerFault::WrongType, 1), std::nullopt},
    {"NoResult", BadAnswer(sup::AnswerFault::NoResult, 2), std::nullopt},
    {"EmptyBody", BadAnswer(sup::AnswerFault::EmptyBody, 1), std::nullopt},
};

class UploadWindowFaultsTest : public upload_window::UploadWindowTest,
                               public ::testing::WithParamInterface<WindowCase> {
 protected:
  // The relay goes first: the connections it holds end, so the service need not wait for the
  // rest of a stalled request before it stops.
  void TearDown() override {
    relay_.reset();
    UploadWindowTest::TearDown();
  }

  // The data files and one that does not shrink when packed, so the archive takes two chunks.
  void FillDataFolderForTwoChunks() {
    FillDataFolder();
    std::string noise(kChunk + kChunk / 4, '\0');
    uint32_t state = 0x2545F491u;
    for (char& c : noise) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      c = static_cast<char>(state);
    }
    upload_window::WriteFile(home_.DataFolder() + "noise.bin", noise);
  }

  std::unique_ptr<Relay> relay_;
};

TEST_P(UploadWindowFaultsTest, ThreeAttemptsThenTheFailureCaption) {
  const WindowCase& c = GetParam();
  FillDataFolderForTwoChunks();
  StartService(upload_tests::Pki().good, c.plan);
  OpenWindow();
  // Short time-outs: a stalled transfer or handshake fails in about a second.
  form_->DSRestConnection1->SetTimeouts(1000, 1000);
  if (c.network) {
    relay_ = std::make_unique<Relay>(service_->Port());
    relay_->BreakAfter(c.network->after_client_bytes, c.network->how);
    form_->DSRestConnection1->SetPort(static_cast<uint16_t>(relay_->Port()));
  }
  StartPoolThreads();
  const std::size_t threads_before = ThreadCount();

  SendAndWait();

  EXPECT_EQ(form_->Button3->Caption(), app::kNotAcceptedCaption);
  EXPECT_TRUE(std::none_of(ui_.captions.begin(), ui_.captions.end(), [](const std::string& s) {
    return s.rfind(app::kDoneCaptionStart, 0) == 0;
  }));
  EXPECT_EQ(Count(app::kRetryCaption), 2);
  EXPECT_EQ(pauses_, (std::vector<int64_t>{2000, 2000}));
  EXPECT_TRUE(form_->Button3->isEnabled());
  EXPECT_FALSE(form_->Uploading);
  if (c.network) {
    EXPECT_TRUE(relay_->Broken());
  }
  EXPECT_EQ(SettledThreadCount(threads_before), threads_before);
}

INSTANTIATE_TEST_SUITE_P(Faults, UploadWindowFaultsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WindowCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace fault_injection
