/*
 * Registers a gtest environment that holds the one QApplication, and handles Qt events for tests
 * that wait on a condition.
 */
#include "qt_test_application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <thread>

namespace tests {
namespace {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  // QApplication keeps using argc and argv, so they are members, declared before application_ and
  // therefore destroyed after it.
  int argc_ = 1;
  char name_[16] = "tbf-test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

bool ProcessEventsUntil(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    // The deadline is checked after `done`, so even zero seconds gives it one try.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tests
