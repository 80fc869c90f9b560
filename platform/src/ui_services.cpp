/*
 * Holds the process-wide pointer to the host's UI services, which it does not own. InstallUi must
 * come before the first Ui call, which otherwise aborts the process.
 */
#include "platform/ui_services.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
std::atomic<UiServices*> g_services{nullptr};
}

UiServices& Ui() {
  UiServices* services = g_services.load(std::memory_order_acquire);
  if (services == nullptr) {
    std::fputs("platform::Ui() used before the host installed its UiServices\n", stderr);
    std::abort();
  }
  return *services;
}

void InstallUi(UiServices* services) { g_services.store(services, std::memory_order_release); }

}  // namespace platform
