// Controls of the device pages: every control is named by its visible text (object name and
// accessible name), so that screen readers and tests find it; a label that shows a value is
// named after the caption beside it.
#pragma once

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace unit_window {

inline void NameControl(QWidget* widget, const QString& name) {
  widget->setObjectName(name);
  widget->setAccessibleName(name);
}

inline QPushButton* MakeButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  NameControl(button, text);
  return button;
}

// A value label in `form` under the caption `name` + ":"; the label is named `name`.
inline QLabel* AddValueRow(QFormLayout* form, const QString& name, QWidget* parent) {
  auto* value = new QLabel(parent);
  NameControl(value, name);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  value->setWordWrap(true);
  form->addRow(name + QStringLiteral(":"), value);
  return value;
}

}  // namespace unit_window
