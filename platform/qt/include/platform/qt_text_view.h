// The multi-line text view hook on a read-only QPlainTextEdit.
#pragma once

#include <QPlainTextEdit>

#include "platform/ui_services.h"

namespace platform {

class QtTextView : public QPlainTextEdit, public TextView {
 public:
  explicit QtTextView(QWidget* parent = nullptr);

  void AppendLine(const std::string& line) override;
};

}  // namespace platform
