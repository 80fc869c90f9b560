// A push button whose caption is plain text: an "&" in a caption (a file
// name, a path) is shown as itself, not taken as a keyboard mnemonic.
#pragma once

#include <QPushButton>
#include <string>

namespace platform {

class QtButton : public QPushButton {
 public:
  explicit QtButton(const std::string& caption, QWidget* parent = nullptr);

  std::string Caption() const;
  void SetCaption(const std::string& caption);
};

}  // namespace platform
