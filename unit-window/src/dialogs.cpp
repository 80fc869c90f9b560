#include "dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>

namespace unit_window {
namespace {

Dialogs StandardDialogs() {
  Dialogs dialogs;
  dialogs.confirm = [](QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("TripbookUnit"), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nej"));
    return box.exec() == QMessageBox::Yes;
  };
  dialogs.confirm_write = [](QWidget* parent, const QString& question) -> std::optional<bool> {
    QMessageBox box(QMessageBox::Question, QStringLiteral("TripbookUnit"), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nej"));
    auto* backup = new QCheckBox(QStringLiteral("Säkerhetskopiera enheten först"), &box);
    backup->setChecked(true);
    box.setCheckBox(backup);
    if (box.exec() != QMessageBox::Yes) return std::nullopt;
    return backup->isChecked();
  };
  dialogs.save_file = [](QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
  };
  dialogs.open_file = [](QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
  };
  dialogs.open_image = [](QWidget* parent) { return ImageDialog::Ask(parent); };
  return dialogs;
}

}  // namespace

Dialogs& WindowDialogs() {
  static Dialogs dialogs = StandardDialogs();
  return dialogs;
}

void UseStandardDialogs() {
  WindowDialogs() = StandardDialogs();
}

}  // namespace unit_window
