// TServerMethods1Client against the loopback service: every method, the
// commands prepared once, chunked files assembled, and the owner rules.
#include "service/server_methods_client.h"

#include <gtest/gtest.h>

#include "loopback.h"
#include "platform/datetime.h"

namespace {

using tools::support_service::FailurePlan;

// Adds recognisable test data to the loopback fixture, which supplies the running service and the
// signed-in connection.
class ServerMethodsClientTest : public loopback::ServiceTest {
 protected:
  // Each byte is the seed plus 31 times its index, cut to eight bits: seed 1 gives 1, 32, 63 and
  // so on, and index 9 gives 280 - 256 = 24. As 31 is odd, the pattern repeats only after 256
  // bytes, so most shifts or mix-ups of chunks show up in a comparison. The same size and seed
  // give the same bytes, which lets a test rebuild its expectation.
  static std::vector<uint8_t> Bytes(std::size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 31);
    return bytes;
  }
};

TEST_F(ServerMethodsClientTest, EveryMethodReachesTheService) {
  TServerMethods1Client client(rest_);
  EXPECT_EQ(client.ClientIP(), "127.0.0.1");
  EXPECT_EQ(client.ReverseGeo("59.3,18.0"), "Plats 59.3,18.0");
  EXPECT_TRUE(client.OkSivrekFirmware("0A", "1.2"));
  EXPECT_EQ(client.DatabaseDate(), platform::EncodeDateTime(2024, 5, 1, 12, 0, 0));
  const service::JsonArrayResult list = client.ListSivrekFirmware("1", "2");
  EXPECT_TRUE(list.Value().is_array());
  const service::CachedJsonArray cached = client.ListSivrekFirmware_Cache("1", "2");
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(cached.GetValue(), nullptr);
  EXPECT_TRUE(cached.GetValue()->is_array());
  platform::MemoryStream whole(Bytes(5000, 1));
  EXPECT_TRUE(client.Upload("whole.zip", whole));
  // A single chunk at offset 0 marked as the last makes a complete file, so it is listed below
  // beside the one sent whole.
  platform::MemoryStream chunk(Bytes(10, 2));
  EXPECT_TRUE(client.UploadChunk("chunked.zip", 0, true, chunk));

  const auto files = service_->CompletedFiles();
  EXPECT_EQ(files.at("whole.zip"), Bytes(5000, 1));
  EXPECT_EQ(files.at("chunked.zip"), Bytes(10, 2));

  std::vector<std::string> methods;
  for (const auto& call : service_->Calls())
    methods.push_back(call.http_method + " " + call.server_method);
  // The order is that of the calls above. ListSivrekFirmware stands twice because the cached
  // variant calls the same server method. The two methods that send a stream use POST, and their
  // quotes are part of the name the service records.
  EXPECT_EQ(methods, (std::vector<std::string>{"GET ClientIP", "GET ReverseGeo",
                                               "GET OkSivrekFirmware", "GET DatabaseDate",
                                               "GET ListSivrekFirmware", "GET ListSivrekFirmware",
                                               "POST \"Upload\"", "POST \"UploadChunk\""}));
  // Eight and not seven: the cached variant has a command of its own although it shares its server
  // method with the plain one.
  EXPECT_EQ(client.CommandsCreated(), 8);
}

// Commands are created at a method's first call and kept for later ones. Constructing a client
// costs none, two ClientIP calls share one, and the first DatabaseDate adds the second.
TEST_F(ServerMethodsClientTest, ACommandIsPreparedOnceAndUnusedOnesAreNeverCreated) {
  TServerMethods1Client unused(rest_);
  EXPECT_EQ(unused.CommandsCreated(), 0);

  TServerMethods1Client client(rest_);
  client.ClientIP();
  client.ClientIP();
  EXPECT_EQ(client.CommandsCreated(), 1);
  client.DatabaseDate();
  EXPECT_EQ(client.CommandsCreated(), 2);
}

TEST_F(ServerMethodsClientTest, ChunksAreAssembledAndAWrongOffsetIsAnsweredFalse) {
  TServerMethods1Client client(rest_, false);
  const std::vector<uint8_t> data = Bytes(3000, 9);
  // Splits 3000 bytes into 1000 and 2000, so the only offset that continues the file after the
  // first chunk is 1000.
  platform::MemoryStream first(std::vector<uint8_t>(data.begin(), data.begin() + 1000));
  platform::MemoryStream second(std::vector<uint8_t>(data.begin() + 1000, data.end()));
  EXPECT_TRUE(client.UploadChunk("f.zip", 0, false, first));
  // A gap or overlap is answered with false, not with an error, and the last-chunk flag does not
  // complete the file.
  EXPECT_FALSE(client.UploadChunk("f.zip", 999, true, second));  // wrong offset
  EXPECT_TRUE(service_->CompletedFiles().empty());
  // The same stream goes out again at the right offset. This needs the refused call to have left
  // both the service's first 1000 bytes and the stream's content usable, and the comparison with
  // data proves it.
  EXPECT_TRUE(client.UploadChunk("f.zip", 1000, true, second));
  EXPECT_EQ(service_->CompletedFiles().at("f.zip"), data);
  EXPECT_EQ(client.CommandsCreated(), 1);
}

// The last-chunk flag alone completes a file, even when no byte was sent. The call to at() throws
// for an absent name, so it also tells an empty file from a missing one.
TEST_F(ServerMethodsClientTest, AnEmptyLastChunkAtOffsetZeroIsAWholeEmptyFile) {
  TServerMethods1Client client(rest_, false);
  platform::MemoryStream empty;
  EXPECT_TRUE(client.UploadChunk("empty.zip", 0, true, empty));
  EXPECT_TRUE(service_->CompletedFiles().at("empty.zip").empty());
}

TEST_F(ServerMethodsClientTest, RefusedChunksAreOrdinaryFalseAnswers) {
  FailurePlan plan;
  // Chunks are counted from one: the first is accepted and the second refused.
  plan.refuse_chunk = 2;
  service_->SetPlan(plan);
  TServerMethods1Client client(rest_, false);
  platform::MemoryStream chunk(Bytes(100, 3));
  EXPECT_TRUE(client.UploadChunk("r.zip", 0, false, chunk));
  EXPECT_FALSE(client.UploadChunk("r.zip", 100, true, chunk));

  // Starts from a fresh plan, so that the earlier refusal does not linger beside the new one.
  plan = FailurePlan{};
  plan.refuse_every_chunk = true;
  service_->SetPlan(plan);
  EXPECT_FALSE(client.UploadChunk("r.zip", 0, true, chunk));

  plan = FailurePlan{};
  // With no attempt fault chosen, a failed attempt is a plain false answer. The count runs across
  // file names: a1 and a2 use up the two failures and a3 goes through. Chunks sent before this
  // plan was set do not count.
  plan.fail_first_attempts = 2;
  service_->SetPlan(plan);
  EXPECT_FALSE(client.UploadChunk("a1.zip", 0, true, chunk));
  EXPECT_FALSE(client.UploadChunk("a2.zip", 0, true, chunk));
  EXPECT_TRUE(client.UploadChunk("a3.zip", 0, true, chunk));
  EXPECT_EQ(service_->CompletedFiles().count("a3.zip"), 1u);
  EXPECT_EQ(service_->CompletedFiles().count("a1.zip"), 0u);
}

TEST_F(ServerMethodsClientTest, ABorrowedStreamStaysTheCallersAndAHandedOneIsTaken) {
  TServerMethods1Client client(rest_, false);
  platform::MemoryStream borrowed(Bytes(64, 4));
  // Moves the stream off its start on purpose. The upload must still send the full 64 bytes from
  // the beginning, not the 54 after the position, and must put the position back to 10.
  borrowed.Seek(10);
  EXPECT_TRUE(client.Upload("borrowed.zip", borrowed));
  EXPECT_EQ(borrowed.Size(), 64u);  // still the caller's, untouched
  EXPECT_EQ(borrowed.Position(), 10u);
  EXPECT_EQ(service_->CompletedFiles().at("borrowed.zip"), Bytes(64, 4));

  TServerMethods1Client owner(rest_);
  auto handed = std::make_unique<platform::MemoryStream>(Bytes(32, 5));
  // The overload taking a unique_ptr transfers ownership, which leaves the caller's pointer null;
  // nothing may use the stream through it afterwards.
  EXPECT_TRUE(owner.Upload("handed.zip", std::move(handed)));
  EXPECT_EQ(handed, nullptr);  // the command holds and releases it
  EXPECT_EQ(service_->CompletedFiles().at("handed.zip"), Bytes(32, 5));
}

// An instance owner leaves the array with its command, so the result only refers to it. Without
// ownership the result itself holds the array and must be kept for as long as the value is read.
TEST_F(ServerMethodsClientTest, TheJsonArrayBelongsToTheCommandOnlyForAnInstanceOwner) {
  TServerMethods1Client owner(rest_);
  EXPECT_FALSE(owner.ListSivrekFirmware("1", "2").Owned());
  TServerMethods1Client not_owner(rest_, false);
  const service::JsonArrayResult result = not_owner.ListSivrekFirmware("1", "2");
  EXPECT_TRUE(result.Owned());
  EXPECT_TRUE(result.Value().is_array());
}

TEST_F(ServerMethodsClientTest, AFailedAttemptCanDropTheConnectionOrAnswer500) {
  struct Case {
    tools::support_service::AttemptFault fault;
    const char* type_name;
  };
  const Case cases[] = {
      {tools::support_service::AttemptFault::Http500, "RestServerError"},
      {tools::support_service::AttemptFault::DropMidBody, "HttpTransportError"},
  };
  // Both rounds use one service and the same file name. The second round can fail its first
  // attempt only because setting a plan starts the count of attempts anew.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type_name);
    FailurePlan plan;
    plan.fail_first_attempts = 1;
    plan.attempt_fault = c.fault;
    service_->SetPlan(plan);
    TServerMethods1Client client(rest_, false);
    platform::MemoryStream chunk(Bytes(100, 6));
    try {
      client.UploadChunk("d.zip", 0, true, chunk);
      ADD_FAILURE() << "no error raised";
    } catch (const platform::NetError& error) {
      EXPECT_STREQ(error.TypeName(), c.type_name);
    }
    // Repeats the call with the same client, prepared command and stream, so neither a 500 answer
    // nor a dropped connection may leave them unusable.
    EXPECT_TRUE(client.UploadChunk("d.zip", 0, true, chunk));  // the next attempt goes through
  }
}

}  // namespace
