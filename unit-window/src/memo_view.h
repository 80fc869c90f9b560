// The window's memo: every line the library or the window shows there starts with the time it
// was shown (HH:MM:SS, local time from the program's clock).
#pragma once

#include <string>

#include "platform/qt_text_view.h"

namespace unit_window {

class MemoView : public platform::QtTextView {
 public:
  using platform::QtTextView::QtTextView;

  void AppendLine(const std::string& line) override;
};

}  // namespace unit_window
