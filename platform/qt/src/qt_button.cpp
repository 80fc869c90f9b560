/*
 * Shows captions literally on a Qt button. Ampersands are doubled going in, because Qt reads a
 * single one as a shortcut marker, and halved coming out: "A&B" is held as "A&&B".
 */
#include "platform/qt_button.h"

namespace platform {

QtButton::QtButton(const std::string& caption, QWidget* parent) : QPushButton(parent) {
  SetCaption(caption);
}

std::string QtButton::Caption() const {
  QString shown = text();
  shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
  return shown.toStdString();
}

void QtButton::SetCaption(const std::string& caption) {
  QString escaped = QString::fromStdString(caption);
  escaped.replace(QStringLiteral("&"), QStringLiteral("&&"));
  setText(escaped);
}

}  // namespace platform
