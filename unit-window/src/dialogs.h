// The window's questions to the user: confirmations and file choices. They go through
// replaceable functions so that tests answer them instead of a person; by default they are
// Qt's standard dialogs.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "image_dialog.h"

namespace unit_window {

struct Dialogs {
  // Yes or no to `question`.
  std::function<bool(QWidget* parent, const QString& question)> confirm;
  // Yes or no to a write to the unit, with the box "Säkerhetskopiera enheten först" (ticked at
  // first): nothing for no, else whether the box is ticked.
  std::function<std::optional<bool>(QWidget* parent, const QString& question)> confirm_write;
  // A file to write; empty when the user gave none.
  std::function<QString(QWidget* parent, const QString& caption, const QString& filter)> save_file;
  // A file to read; empty when the user gave none.
  std::function<QString(QWidget* parent, const QString& caption, const QString& filter)> open_file;
  // The unit and files of "Öppna avbild…"; nothing when the user gave up.
  std::function<std::optional<ImageRequest>(QWidget* parent)> open_image;
};

// The process's dialogs (Qt's own unless replaced).
Dialogs& WindowDialogs();
// Puts Qt's standard dialogs back.
void UseStandardDialogs();

}  // namespace unit_window
