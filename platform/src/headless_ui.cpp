/*
 * Runs the UI services without a display: messages are recorded and main-thread closures wait in a
 * queue until someone pumps it. The constructing thread counts as the main thread. One mutex
 * guards both the queue and the messages, while background jobs go to the worker pool.
 */
#include "platform/headless_ui.h"

#include <chrono>

namespace platform {

HeadlessUi::HeadlessUi(std::size_t pool_threads)
    : main_thread_(std::this_thread::get_id()), pool_(pool_threads) {}

// Waits for submitted jobs first, since they may still post to the queue.
HeadlessUi::~HeadlessUi() { pool_.WaitIdle(); }

void HeadlessUi::PostToMain(std::function<void()> closure) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(closure));
  }
  posted_.notify_all();
}

bool HeadlessUi::IsMainThread() const { return std::this_thread::get_id() == main_thread_; }

void HeadlessUi::ProcessPendingEvents() { PumpMain(); }

void HeadlessUi::RunOnPool(std::function<void()> job) { pool_.Submit(std::move(job)); }

void HeadlessUi::ShowMessage(const std::string& text) {
  std::lock_guard lock(mutex_);
  messages_.push_back(text);
}

std::size_t HeadlessUi::PumpMain() {
  std::size_t ran = 0;
  for (;;) {
    // The closure runs outside the lock, so it may itself post or show a message; what it posts is
    // run by this same loop.
    std::function<void()> closure;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      closure = std::move(queue_.front());
      queue_.pop_front();
    }
    closure();
    ++ran;
  }
}

bool HeadlessUi::PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Pumping and testing come before the deadline check, so `done` is tested at least once even
    // with a timeout of 0.
    PumpMain();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Waits at most 10 ms at a time, because `done` may turn true without anything being posted.
    posted_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                    std::chrono::milliseconds(10)),
                       [this] { return !queue_.empty(); });
  }
}

std::vector<std::string> HeadlessUi::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

}  // namespace platform
