#include "platform/qt_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

namespace platform {

void QtUi::PostToMain(std::function<void()> closure) {
  // Queued invocations on one receiver are delivered one at a time in the
  // order they were posted. After the application object is gone (a worker
  // finishing during shutdown) there is no main thread left to run them.
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  QMetaObject::invokeMethod(application, std::move(closure), Qt::QueuedConnection);
}

bool QtUi::IsMainThread() const {
  const QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr && QThread::currentThread() == application->thread();
}

void QtUi::ProcessPendingEvents() {
  QCoreApplication::processEvents();
}

void QtUi::RunOnPool(std::function<void()> job) {
  QThreadPool::globalInstance()->start(std::move(job));
}

void QtUi::ShowMessage(const std::string& text) {
  if (!IsMainThread()) {
    PostToMain([this, text] { ShowMessage(text); });
    return;
  }
  QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(),
                  QString::fromStdString(text), QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace platform
