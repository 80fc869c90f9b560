// The lines one operation shows in the memo, for a page that presents them as its result (the
// speed cameras per country, the reason a database was refused). Installed as the device
// object's memo hook between operations; every line still reaches the window's memo.
#pragma once

#include <string>
#include <vector>

#include "platform/ui_services.h"

class TPathvaneSivrek;

namespace unit_window {

class MemoCapture : public platform::TextView {
 public:
  // Puts the capture in front of the device object's memo; no operation may run.
  explicit MemoCapture(TPathvaneSivrek& unit);
  // Gives the device object its memo back.
  ~MemoCapture() override;
  MemoCapture(const MemoCapture&) = delete;
  MemoCapture& operator=(const MemoCapture&) = delete;

  void AppendLine(const std::string& line) override;
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  TPathvaneSivrek& unit_;
  platform::TextView* memo_;
  std::vector<std::string> lines_;
};

}  // namespace unit_window
