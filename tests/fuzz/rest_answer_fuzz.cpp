// Service answers of any body and status: a result, or one of the two answer errors.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "service/rest_answer.h"
#include "service/rest_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const long status = 100 + (data[0] | (data[1] << 8)) % 500;
  const std::vector<uint8_t> body(data + 2, data + size);
  try {
    service::DecodeRestAnswer("Fuzz", status, body);
  } catch (const service::RestServerError&) {
  } catch (const service::RestAnswerError&) {
  }
  return 0;
}
