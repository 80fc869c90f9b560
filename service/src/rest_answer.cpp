/*
 * Turns the raw HTTP answer to a REST call into the JSON array held under "result", or throws.
 * Trouble reported by the service becomes a RestServerError, in the service's own words where it
 * sent some, while a redirect or an answer of the wrong shape becomes a RestAnswerError. The
 * status is judged before the body, so an error page that is not JSON still yields a message with
 * its HTTP code.
 */
#include "service/rest_answer.h"

#include <algorithm>
#include <string>

#include "service/rest_error.h"

namespace service {
namespace {

std::string Excerpt(const std::vector<uint8_t>& body) {
  // At most 200 bytes go into a message, and control characters become spaces so that it stays on
  // one line.
  std::string text(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(
                                                    std::min<std::size_t>(body.size(), 200)));
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return text;
}

}  // namespace

nlohmann::json DecodeRestAnswer(std::string_view command, long status,
                                const std::vector<uint8_t>& body) {
  const std::string where = std::string(command) + ": ";
  // With exceptions off, a failed parse gives a discarded value. That is not an object, so
  // has_error can be worked out before the body is known to be JSON.
  nlohmann::json answer = nlohmann::json::parse(body.begin(), body.end(), nullptr,
                                                /*allow_exceptions=*/false);
  const bool has_error = answer.is_object() && answer.contains("error");
  if (status < 200 || status > 299) {
    if (has_error && answer["error"].is_string()) {
      throw RestServerError(where + answer["error"].get<std::string>() + " (HTTP " +
                            std::to_string(status) + ")");
    }
    if (status == 401) {
      throw RestServerError(where + "the service refused the credentials (HTTP 401)");
    }
    if (status >= 300 && status <= 399) {
      throw RestAnswerError(where + "the service redirected the request (HTTP " +
                            std::to_string(status) + "); redirects are not followed");
    }
    throw RestServerError(where + "the service answered HTTP " + std::to_string(status));
  }
  if (body.empty()) throw RestAnswerError(where + "the service sent an empty answer");
  if (answer.is_discarded()) {
    throw RestAnswerError(where + "the answer is not JSON: " + Excerpt(body));
  }
  // A 2xx answer can still carry an error; one that is not a string is shown as JSON text.
  if (has_error) {
    const nlohmann::json& error = answer["error"];
    throw RestServerError(where + (error.is_string() ? error.get<std::string>() : error.dump()));
  }
  if (!answer.is_object() || !answer.contains("result") || !answer["result"].is_array()) {
    throw RestAnswerError(where + "the answer holds no result: " + Excerpt(body));
  }
  return std::move(answer["result"]);
}

}  // namespace service
