// Controls of the window: every control is named by its visible text (object name and
// accessible name, without the "&" of its Alt shortcut), so that screen readers and tests find
// it. A label that shows a value is named after its caption, and assistive technology reads it
// as "Caption: value", always the value it shows now; the caption beside it reads as the
// caption.
#pragma once

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace unit_window {

// `text` without the "&" that marks its Alt shortcut ("&Anslut" -> "Anslut").
QString WithoutMnemonic(const QString& text);

// Names `widget` by `name` (its visible text), as tests and assistive technology find it.
void NameControl(QWidget* widget, const QString& name);

// A push button with `text` ("&" before the letter of its Alt shortcut), named by the text.
QPushButton* MakeButton(const QString& text, QWidget* parent);

// A label that shows a value under `caption` (named `caption`); assistive technology reads
// "caption: value", or the caption alone while it shows nothing.
QLabel* MakeValueLabel(const QString& caption, QWidget* parent);

// The caption of a label made by MakeValueLabel; empty for any other label.
QString ValueCaption(const QLabel* label);

// The caption label "caption:" of `value`, read as the caption.
QLabel* MakeCaption(const QString& caption, QWidget* value, QWidget* parent);

// A value label in `form` under the caption `caption` + ":".
QLabel* AddValueRow(QFormLayout* form, const QString& caption, QWidget* parent);

// The keyboard below `root`: Enter (and Return) presses the focused push button, as Space
// does, and Tab leaves a table instead of moving between its cells.
void UseKeyboardRules(QWidget* root);

}  // namespace unit_window
