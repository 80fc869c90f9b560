// A host's cancel button for the server-content tests: sets the device object's Cancelled
// from another thread once the web server has begun to send a file.
#pragma once

#include <chrono>
#include <cstddef>
#include <thread>

#include "device/pathvane_sivrek.h"
#include "support_service/support_service.h"

namespace server_content_test {

// Far below the minute the slow web server takes for a file.
inline constexpr auto kWellBeforeTheEnd = std::chrono::seconds(30);

// Files the web server has answered with their content (a 401 before the credentials is not).
inline std::size_t FilesSent(const tools::support_service::SupportService& web) {
  std::size_t count = 0;
  for (const auto& call : web.Calls()) count += call.file && call.status == 200 ? 1 : 0;
  return count;
}

class CancelOnRequest {
 public:
  CancelOnRequest(TPathvaneSivrek& device, const tools::support_service::SupportService& web)
      : thread_([&device, &web, before = FilesSent(web)] {
          for (int k = 0; k < 3000 && FilesSent(web) == before; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a piece has come
          device.Cancelled = true;
        }) {}
  ~CancelOnRequest() { thread_.join(); }
  CancelOnRequest(const CancelOnRequest&) = delete;
  CancelOnRequest& operator=(const CancelOnRequest&) = delete;

 private:
  std::thread thread_;
};

}  // namespace server_content_test
