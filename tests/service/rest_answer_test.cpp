// Every form of service answer, without a network: what is returned and what is raised.
#include "service/rest_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "service/rest_error.h"

namespace {

// Runs service::DecodeRestAnswer on made-up statuses and bodies, with this helper turning the text
// into the bytes it takes. Each row of the table names one of three outcomes, a returned result, a
// RestServerError or a RestAnswerError, together with the exact text expected.
std::vector<uint8_t> Body(const std::string& text) {
  return {text.begin(), text.end()};
}

enum class Outcome { kResult, kServerError, kAnswerError };

struct AnswerCase {
  // Becomes the end of the gtest name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  long status;
  std::string body;
  Outcome outcome;
  std::string text;  // the result dumped, or the error text
};

class RestAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RestAnswerTest, GivesTheResultOrRaisesWithTheCommandName) {
  const AnswerCase& c = GetParam();
  try {
    const nlohmann::json result = service::DecodeRestAnswer("Ping", c.status, Body(c.body));
    // Reached only when nothing was raised, so a row that expects an error fails here.
    EXPECT_EQ(c.outcome, Outcome::kResult);
    // dump() without arguments writes compact JSON, hence no blank after the comma in [42,"x"].
    EXPECT_EQ(result.dump(), c.text);
  } catch (const service::RestServerError& e) {
    EXPECT_EQ(c.outcome, Outcome::kServerError);
    EXPECT_EQ(std::string(e.what()), c.text);
  } catch (const service::RestAnswerError& e) {
    EXPECT_EQ(c.outcome, Outcome::kAnswerError);
    EXPECT_EQ(std::string(e.what()), c.text);
  }
}

// An "error" member beats the status, which is then only appended, as in "disk full (HTTP 500)".
// The 401 and 302 rows have empty bodies yet do not give the empty-answer text, so the status has
// to be looked at first. Line breaks in a quoted body appear as blanks, which keeps the error on
// one line.
INSTANTIATE_TEST_SUITE_P(
    Answers, RestAnswerTest,
    ::testing::Values(
        AnswerCase{"Result", 200, R"({"result":[42,"x"]})", Outcome::kResult, R"([42,"x"])"},
        AnswerCase{"ErrorText", 200, R"({"error":"no such file"})", Outcome::kServerError,
                   "Ping: no such file"},
        AnswerCase{"ErrorNotText", 200, R"({"error":{"code":7}})", Outcome::kServerError,
                   R"(Ping: {"code":7})"},
        AnswerCase{"ErrorWithStatus", 500, R"({"error":"disk full"})", Outcome::kServerError,
                   "Ping: disk full (HTTP 500)"},
        AnswerCase{"Refused", 401, "", Outcome::kServerError,
                   "Ping: the service refused the credentials (HTTP 401)"},
        AnswerCase{"Redirect", 302, "", Outcome::kAnswerError,
                   "Ping: the service redirected the request (HTTP 302); redirects are not "
                   "followed"},
        AnswerCase{"HtmlErrorPage", 503, "<html>busy</html>", Outcome::kServerError,
                   "Ping: the service answered HTTP 503"},
        AnswerCase{"Empty", 200, "", Outcome::kAnswerError,
                   "Ping: the service sent an empty answer"},
        AnswerCase{"NotJson", 200, "<html>\n</html>", Outcome::kAnswerError,
                   "Ping: the answer is not JSON: <html> </html>"},
        AnswerCase{"ResultNotArray", 200, R"({"result":5})", Outcome::kAnswerError,
                   R"(Ping: the answer holds no result: {"result":5})"},
        AnswerCase{"TopLevelArray", 200, "[1]", Outcome::kAnswerError,
                   "Ping: the answer holds no result: [1]"}),
    [](const ::testing::TestParamInfo<AnswerCase>& param_info) { return param_info.param.name; });

}  // namespace
