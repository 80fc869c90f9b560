// QtUi when no application object exists (before start or after shutdown):
// a worker's late post is dropped instead of crashing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "platform/qt_ui.h"

namespace {

TEST(QtUiWithoutApplicationTest, PostIsDroppedAndNoThreadIsMain) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  platform::QtUi ui;
  bool ran = false;
  std::thread worker([&] { ui.PostToMain([&] { ran = true; }); });
  worker.join();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(ui.IsMainThread());
}

}  // namespace
