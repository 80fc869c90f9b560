/*
 * Shows lines in a Qt list widget and reads them back, with nestable BeginUpdate and EndUpdate
 * calls that suspend repainting while many lines are added.
 */
#include "platform/qt_string_list.h"

namespace platform {

QtStringList::QtStringList(QWidget* parent) : QListWidget(parent) {}

void QtStringList::Add(const std::string& line) {
  addItem(QString::fromStdString(line));
}

void QtStringList::BeginUpdate() {
  // Only the outermost pair touches the widget; at depth 2 the inner EndUpdate leaves painting
  // off.
  if (update_depth_++ == 0) setUpdatesEnabled(false);
}

void QtStringList::EndUpdate() {
  if (update_depth_ == 0) return;  // unbalanced end: nothing to resume
  if (--update_depth_ == 0) setUpdatesEnabled(true);
}

std::vector<std::string> QtStringList::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count()));
  for (int i = 0; i < count(); ++i) lines.push_back(item(i)->text().toStdString());
  return lines;
}

}  // namespace platform
