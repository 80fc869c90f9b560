// Upload and UploadLarge of the device object against the loopback support
// service: the chunks the service receives, the progress calls, refusals and
// errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "loopback_service.h"
#include "platform/headless_ui.h"

namespace {

using upload_tests::sup::CallRecord;
using upload_tests::sup::FailurePlan;
using Progress = std::vector<std::pair<int64_t, int64_t>>;

// Expected offsets, sizes and progress totals are built from this 4 MiB value. It is written out
// here, so a different chunk size in the device object makes the cases below fail.
constexpr int64_t kChunk = 4194304;
// The quotation marks belong to the value, because the service's call record keeps them around the
// method name.
constexpr char kChunkMethod[] = "\"UploadChunk\"";

// Fills the buffer from a generator with a fixed seed, so the same size gives the same bytes on
// every run. The state wraps modulo 2^32, and the top byte is taken because the low bits of such a
// generator repeat after short periods. A lost, repeated or swapped chunk therefore shows when the
// whole file is compared.
std::vector<uint8_t> PatternBytes(std::size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = 0x12345678u;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// One UploadChunk call as the service saw it.
struct Chunk {
  int64_t offset;
  bool last;
  std::size_t size;
  // Lets a whole vector of chunks be compared in one EXPECT_EQ, order included.
  bool operator==(const Chunk&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Chunk.
// A full first chunk prints as (0, more, 4194304).
void PrintTo(const Chunk& chunk, std::ostream* out) {
  *out << "(" << chunk.offset << ", " << (chunk.last ? "last" : "more") << ", " << chunk.size
       << ")";
}

// GoogleTest builds a new fixture for each test, so the call record and progress_ start empty. The
// tests drive device_ and then compare what the service saw with what the progress callback
// collected.
class ChunkedTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InstallUi(&ui_);
    service_ = upload_tests::StartService(upload_tests::Pki().good);
    auto rest = std::make_unique<service::TDSRestConnection>();
    // The service must already be running here, because AimAt asks it for its port.
    upload_tests::AimAt(*rest, *service_);
    rest->SetUserName(upload_tests::ApiUser());
    rest->SetPassword(upload_tests::ApiPassword());
    device_->Rest = std::move(rest);
  }
  void TearDown() override {
    // The device goes first, as it owns the connection aimed at the service. The UI pointer is
    // cleared last, while ui_ still exists.
    device_.reset();
    service_.reset();
    platform::InstallUi(nullptr);
  }

  // The callback holds a pointer to the fixture and appends each (sent, total) pair in call order.
  TPathvaneSivrek::TUploadProgress Recorder() {
    return [this](int64_t sent, int64_t total) { progress_.emplace_back(sent, total); };
  }

  // Turns the service's call record into chunks, reading the arguments as name, offset and last
  // flag. It also checks the HTTP method and authorization of each recorded call, so comparing the
  // result covers those too.
  std::vector<Chunk> ChunksOf(const std::string& name) const {
    std::vector<Chunk> chunks;
    for (const CallRecord& call : service_->Calls()) {
      EXPECT_EQ(call.http_method, "POST");
      EXPECT_TRUE(call.authorized);
      // The count is tested before arguments[0] is read. A call that does not fit fails the test
      // but is skipped, so the remaining chunks are still compared.
      if (call.server_method != kChunkMethod || call.arguments.size() != 3 ||
          call.arguments[0] != name) {
        ADD_FAILURE() << "unexpected call " << call.server_method;
        continue;
      }
      chunks.push_back(
          Chunk{std::stoll(call.arguments[1]), call.arguments[2] == "true", call.body_size});
    }
    return chunks;
  }

  platform::HeadlessUi ui_{1};
  std::unique_ptr<upload_tests::sup::SupportService> service_;
  std::unique_ptr<TPathvaneSivrek> device_ = std::make_unique<TPathvaneSivrek>();
  Progress progress_;
};

// The expected progress begins with (0, size) before anything is sent and then has one pair for
// each accepted chunk.
struct SequenceCase {
  const char* name;
  int64_t size;
  std::vector<Chunk> chunks;
  Progress progress;
};

class ChunkSequenceTest : public ChunkedTransferTest,
                          public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ChunkSequenceTest, ServiceReceivesExactChunksAndTheWholeFile) {
  const SequenceCase& c = GetParam();
  const std::vector<uint8_t> content = PatternBytes(static_cast<std::size_t>(c.size));
  platform::MemoryStream stream(content);

  EXPECT_TRUE(device_->UploadLarge("archive.zip", &stream, Recorder()));

  EXPECT_EQ(ChunksOf("archive.zip"), c.chunks);
  EXPECT_EQ(progress_, c.progress);
  const auto files = service_->CompletedFiles();
  // Stops here when the file is missing, since at() below would throw.
  ASSERT_EQ(files.count("archive.zip"), 1u);
  EXPECT_TRUE(files.at("archive.zip") == content);
  EXPECT_EQ(stream.Size(), content.size()) << "the stream stays the caller's, unchanged";
}

// The sizes sit on the edges of the chunking. An empty stream still sends one last chunk of 0
// bytes, and a file of exactly one chunk carries the last flag on that full chunk, with no empty
// one after it. For 8389608 bytes the offsets are 0, 4194304 and 8388608, the last one with 1000
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ChunkSequenceTest,
    ::testing::Values(
        SequenceCase{"Empty", 0, {{0, true, 0}}, {{0, 0}, {0, 0}}},
        SequenceCase{"OneByte", 1, {{0, true, 1}}, {{0, 1}, {1, 1}}},
        SequenceCase{
            "ExactlyOneChunk", kChunk, {{0, true, kChunk}}, {{0, kChunk}, {kChunk, kChunk}}},
        SequenceCase{"OneChunkAndOneByte",
                     kChunk + 1,
                     {{0, false, kChunk}, {kChunk, true, 1}},
                     {{0, kChunk + 1}, {kChunk, kChunk + 1}, {kChunk + 1, kChunk + 1}}},
        SequenceCase{"TwoChunksAnd1000Bytes",
                     2 * kChunk + 1000,
                     {{0, false, kChunk}, {kChunk, false, kChunk}, {2 * kChunk, true, 1000}},
                     {{0, 2 * kChunk + 1000},
                      {kChunk, 2 * kChunk + 1000},
                      {2 * kChunk, 2 * kChunk + 1000},
                      {2 * kChunk + 1000, 2 * kChunk + 1000}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ChunkedTransferTest, StreamNotAtItsStartIsSentFromItsFirstByte) {
  const std::vector<uint8_t> content = PatternBytes(kChunk + 4321);
  platform::MemoryStream stream(content);
  // Sending from this position would deliver only 4304 of the 4198625 bytes.
  stream.Seek(kChunk + 17);

  EXPECT_TRUE(device_->UploadLarge("moved.zip", &stream, nullptr));

  const std::vector<Chunk> expected{{0, false, kChunk}, {kChunk, true, 4321}};
  EXPECT_EQ(ChunksOf("moved.zip"), expected);
  EXPECT_TRUE(service_->CompletedFiles().at("moved.zip") == content);
}

TEST_F(ChunkedTransferTest, RefusedSecondChunkEndsTheUploadWithoutFurtherChunks) {
  FailurePlan plan;
  // Chunks are counted from 1 here, so the chunk at offset 4194304 is the refused one.
  plan.refuse_chunk = 2;
  service_->SetPlan(plan);
  const int64_t total = 3 * kChunk;
  platform::MemoryStream stream(PatternBytes(static_cast<std::size_t>(total)));

  EXPECT_FALSE(device_->UploadLarge("refused.zip", &stream, Recorder()));

  // The refused chunk is in the record as well, because the service received it. Its last flag is
  // false, as a third chunk would have followed.
  const std::vector<Chunk> expected{{0, false, kChunk}, {kChunk, false, kChunk}};
  EXPECT_EQ(ChunksOf("refused.zip"), expected);
  // No pair follows for the refused chunk: progress counts accepted bytes only.
  EXPECT_EQ(progress_, (Progress{{0, total}, {kChunk, total}}));
  EXPECT_TRUE(service_->CompletedFiles().empty());
}

// The stream is 99 bytes longer than a chunk, so splitting it would show as a second call. The
// seek checks that Upload, too, starts from the first byte.
TEST_F(ChunkedTransferTest, UploadSendsTheWholeStreamInOneCall) {
  const std::vector<uint8_t> content = PatternBytes(kChunk + 99);
  platform::MemoryStream stream(content);
  stream.Seek(1234);

  EXPECT_TRUE(device_->Upload("whole.zip", &stream));

  const auto calls = service_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].server_method, "\"Upload\"");
  EXPECT_EQ(calls[0].arguments, std::vector<std::string>{"whole.zip"});
  EXPECT_TRUE(service_->CompletedFiles().at("whole.zip") == content);
}

TEST_F(ChunkedTransferTest, RefusedUploadIsFalse) {
  FailurePlan plan;
  // This setting refuses a plain Upload as well, not just UploadChunk calls.
  plan.refuse_every_chunk = true;
  service_->SetPlan(plan);
  platform::MemoryStream stream(PatternBytes(10));
  EXPECT_FALSE(device_->Upload("whole.zip", &stream));
  EXPECT_TRUE(service_->CompletedFiles().empty());
}

// The null stream is tried while Rest is set, and Rest is dropped only before the calls with a
// valid stream. Each false result thus has a single cause.
TEST_F(ChunkedTransferTest, WithoutRestOrStreamNothingIsSent) {
  platform::MemoryStream stream(PatternBytes(10));
  EXPECT_FALSE(device_->UploadLarge("x.zip", nullptr, Recorder()));
  EXPECT_FALSE(device_->Upload("x.zip", nullptr));
  device_->Rest.reset();
  EXPECT_FALSE(device_->UploadLarge("x.zip", &stream, Recorder()));
  EXPECT_FALSE(device_->Upload("x.zip", &stream));
  EXPECT_TRUE(progress_.empty());
  EXPECT_TRUE(service_->Calls().empty());
}

// Each way the service can fail a request reaches the caller as an error,
// after the first chunk's progress only.
class ChunkErrorTest : public ChunkedTransferTest,
                       public ::testing::WithParamInterface<upload_tests::sup::AnswerFault> {};

TEST_P(ChunkErrorTest, ErrorReachesTheCaller) {
  FailurePlan plan;
  plan.answer = GetParam();
  service_->SetPlan(plan);
  // Five bytes more than a chunk, so going on after the failed answer would show as a second call.
  const int64_t total = kChunk + 5;
  platform::MemoryStream stream(PatternBytes(static_cast<std::size_t>(total)));

  // A broken answer throws, whereas a refusal by the service returns false.
  EXPECT_ANY_THROW(device_->UploadLarge("broken.zip", &stream, Recorder()));

  EXPECT_EQ(progress_, (Progress{{0, total}}));
  // One call also means that the failed chunk was not sent again.
  EXPECT_EQ(service_->Calls().size(), 1u);
  EXPECT_EQ(stream.Size(), static_cast<std::size_t>(total));
}

using Fault = upload_tests::sup::AnswerFault;
INSTANTIATE_TEST_SUITE_P(Faults, ChunkErrorTest,
                         ::testing::Values(Fault::Http500, Fault::ErrorJson, Fault::NotJson,
                                           Fault::NoResult, Fault::WrongType, Fault::EmptyBody,
                                           Fault::RedirectAway, Fault::DropMidBody));

TEST_F(ChunkedTransferTest, StreamTooLargeForTheOffsetsIsRefusedBeforeSending) {
  platform::MemoryStream stream;
  // The size is 2147483648, one more than a signed 32-bit integer can hold. The cast comes before
  // the addition, which would overflow in int.
  stream.SetSize(static_cast<std::size_t>(INT32_MAX) + 1);
  EXPECT_ANY_THROW(device_->UploadLarge("huge.zip", &stream, Recorder()));
  // Not even the opening (0, total) pair is reported, unlike with the broken answers above.
  EXPECT_TRUE(progress_.empty());
  EXPECT_TRUE(service_->Calls().empty());
}

}  // namespace
