/*
 * Read-only text widget that appends each line as plain text, so markup is not interpreted.
 */
#include "platform/qt_text_view.h"

namespace platform {

QtTextView::QtTextView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
}

void QtTextView::AppendLine(const std::string& line) {
  appendPlainText(QString::fromStdString(line));
}

}  // namespace platform
