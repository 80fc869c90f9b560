// The string list hook on a QListWidget: begin/end update nest, and the
// widget redraws only when the outermost update ends.
#pragma once

#include <QListWidget>
#include <string>
#include <vector>

#include "platform/ui_services.h"

namespace platform {

class QtStringList : public QListWidget, public StringList {
 public:
  explicit QtStringList(QWidget* parent = nullptr);

  void Add(const std::string& line) override;
  void BeginUpdate() override;
  void EndUpdate() override;

  std::vector<std::string> Lines() const;

 private:
  int update_depth_ = 0;
};

}  // namespace platform
