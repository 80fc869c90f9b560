#include "memo_capture.h"

#include "device/pathvane_sivrek.h"

namespace unit_window {

MemoCapture::MemoCapture(TPathvaneSivrek& unit) : unit_(unit), memo_(unit.Memo.load()) {
  unit_.Memo = this;
}

MemoCapture::~MemoCapture() {
  // Lines posted by the operation have all run before its `done`, which releases the capture.
  unit_.Memo = memo_;
}

void MemoCapture::AppendLine(const std::string& line) {
  lines_.push_back(line);
  if (memo_ != nullptr) memo_->AppendLine(line);
}

}  // namespace unit_window
