// The REST connection's request form and its handling of bad answers.
#include "service/rest_connection.h"

#include <gtest/gtest.h>

#include "loopback.h"
#include "service/server_methods_client.h"

namespace {

using tools::support_service::AnswerFault;
using tools::support_service::FailurePlan;

using RestConnectionTest = loopback::ServiceTest;

// Uses a plain TEST, not the fixture, so it starts no service and still runs when the build's
// domain is not localhost. The object is read untouched, before any setter could hide a default.
TEST(RestConnectionSettings, DefaultsComeFromTheBuild) {
  service::TDSRestConnection rest;
  EXPECT_EQ(rest.Protocol(), "https");
  EXPECT_EQ(rest.Host(), build_settings::kRestHost);
  EXPECT_EQ(rest.Port(), build_settings::kRestPort);
  EXPECT_EQ(rest.UrlPath(), "api/server.dll");
  EXPECT_FALSE(rest.LoginPrompt());
}

TEST_F(RestConnectionTest, CommandUrlCarriesTheInputsAsEncodedPathSegments) {
  auto command = rest_.CreateCommand();
  command->RequestType = "POST";
  command->Text = "TServerMethods1.\"UploadChunk\"";
  // The expected URL shows where each entry ends up: the first three inputs become path segments
  // in this order, while the stream and the unnamed return value leave no trace in it. The dot in
  // the command text turns into a slash, and the quotes around the method name become %22.
  command->Prepare(
      {{"Filename", service::RestParamDirection::Input, service::RestDataType::String, "string"},
       {"Offset", service::RestParamDirection::Input, service::RestDataType::Integer, "Integer"},
       {"Last", service::RestParamDirection::Input, service::RestDataType::Boolean, "Boolean"},
       {"Data", service::RestParamDirection::Input, service::RestDataType::Stream, "TStream"},
       {"", service::RestParamDirection::ReturnValue, service::RestDataType::Boolean, "Boolean"}});
  // Holds the characters that could break a path: the space becomes %20, the slash %2F so that it
  // does not start a new segment, the percent sign %25, and "ä" its two UTF-8 bytes, %C3%A4.
  command->Parameter(0).SetString("a b/c%ä.zip");
  command->Parameter(1).SetInt32(-4194304);
  command->Parameter(2).SetBoolean(true);
  EXPECT_EQ(command->RequestUrl(""),
            "https://localhost:" + std::to_string(service_->Port()) +
                "/api/server.dll/datasnap/rest/TServerMethods1/%22UploadChunk%22/"
                "a%20b%2Fc%25%C3%A4.zip/-4194304/true");
}

TEST_F(RestConnectionTest, TextsWithAnyCharactersTravelUnchanged) {
  TServerMethods1Client client(rest_);
  // The service answers with "Plats " and the text it received, so one comparison covers the
  // encoding on the way out and the decoding on the way back. The empty text and ".." are the
  // delicate ones: as path segments they could be dropped or folded into the segment before.
  for (const std::string& value : {std::string("a/b c%ä?#&+"), std::string(""), std::string(".."),
                                   std::string("\"quoted\"")}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(client.ReverseGeo(value), "Plats " + value);
  }
}

TEST_F(RestConnectionTest, BadAnswersRaiseClearErrors) {
  struct Case {
    const char* name;
    AnswerFault fault;
    const char* type_name;
    const char* text;
  };
  const Case cases[] = {
      {"status 500", AnswerFault::Http500, "RestServerError", "HTTP 500"},
      {"error object", AnswerFault::ErrorJson, "RestServerError", "Test failure"},
      {"not JSON", AnswerFault::NotJson, "RestAnswerError", "not JSON"},
      {"no result", AnswerFault::NoResult, "RestAnswerError", "no result"},
      {"wrong type", AnswerFault::WrongType, "RestAnswerError", "not a Boolean"},
      {"empty body", AnswerFault::EmptyBody, "RestAnswerError", "empty answer"},
      {"redirect", AnswerFault::RedirectAway, "RestAnswerError", "redirect"},
      {"dropped", AnswerFault::DropMidBody, "HttpTransportError", "failed"},
  };
  // The plan is built anew in each round and the records are cleared, because the service lives
  // through the whole test. Without ClearRecords the count of calls below would be 2 in the second
  // round.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailurePlan plan;
    plan.answer = c.fault;
    service_->SetPlan(plan);
    service_->ClearRecords();
    TServerMethods1Client client(rest_, false);
    platform::MemoryStream chunk(std::vector<uint8_t>(1000, 7));
    try {
      client.UploadChunk("x.zip", 0, true, chunk);
      // ADD_FAILURE only records the failure and lets the loop go on, so the remaining faults are
      // still tried. The catch takes the common base class, and TypeName then tells the concrete
      // errors apart.
      ADD_FAILURE() << "no error raised";
    } catch (const platform::NetError& error) {
      EXPECT_STREQ(error.TypeName(), c.type_name);
      EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
    }
    // The chunk was sent as the last one at offset 0, which would complete "x.zip" on a good
    // answer; under a fault no file may appear.
    EXPECT_TRUE(service_->CompletedFiles().empty());
    EXPECT_EQ(service_->Calls().size(), 1u);  // nothing followed the redirect
  }
}

// One plan stays in force for the four calls, so each method meets an answer of the wrong type.
// Between them they cover a text, a date, a Boolean and a JSON array.
TEST_F(RestConnectionTest, WrongTypesOfEveryResultKindAreRefused) {
  FailurePlan plan;
  plan.answer = AnswerFault::WrongType;
  service_->SetPlan(plan);
  TServerMethods1Client client(rest_);
  EXPECT_THROW(client.ClientIP(), service::RestAnswerError);
  EXPECT_THROW(client.DatabaseDate(), service::RestAnswerError);
  EXPECT_THROW(client.OkSivrekFirmware("1", "2"), service::RestAnswerError);
  EXPECT_THROW(client.ListSivrekFirmware("1", "2"), service::RestAnswerError);
}

TEST_F(RestConnectionTest, RefusedCredentialsRaiseAServerError) {
  // Replaces the good password that SetUp stored. The refusal has to arrive as a RestServerError
  // carrying the status, not as a complaint about an unreadable answer.
  rest_.SetPassword("not the password");
  TServerMethods1Client client(rest_);
  try {
    client.ClientIP();
    FAIL() << "no error raised";
  } catch (const service::RestServerError& error) {
    EXPECT_NE(std::string(error.what()).find("401"), std::string::npos);
  }
}

TEST_F(RestConnectionTest, ASlowServerIsWaitedForWithinTheIdleTimeOut) {
  FailurePlan plan;
  plan.delay_ms = 300;
  service_->SetPlan(plan);
  TServerMethods1Client client(rest_);
  EXPECT_EQ(client.ClientIP(), "127.0.0.1");

  plan.delay_ms = 4000;
  service_->SetPlan(plan);
  // The delay of 4000 ms lies between the two limits: below 5000 and above 1000. Only the second
  // limit can therefore cause the error. The client already made a call under the old limits, so
  // the new ones must also reach a command that exists.
  rest_.SetTimeouts(5000, 1000);
  EXPECT_THROW(client.ClientIP(), platform::HttpTransportError);
}

TEST_F(RestConnectionTest, AStoppedServiceIsATransportError) {
  // Stop leaves the service object in place and rest_ still aimed at its former port, so the call
  // fails while reaching the server and there is no answer to judge.
  service_->Stop();
  TServerMethods1Client client(rest_);
  EXPECT_THROW(client.ClientIP(), platform::HttpTransportError);
}

}  // namespace
