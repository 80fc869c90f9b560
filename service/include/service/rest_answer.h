// Reading a service answer: `{"result":[…]}` on success, `{"error":"text"}` or an HTTP error
// status on failure. Free of the transport so that any body can be checked alone.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace service {

// The result array of a successful answer; raises RestServerError or RestAnswerError with
// `command` at the front of the text otherwise.
nlohmann::json DecodeRestAnswer(std::string_view command, long status,
                                const std::vector<uint8_t>& body);

}  // namespace service
