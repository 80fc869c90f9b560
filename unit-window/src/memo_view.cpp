#include "memo_view.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/datetime.h"

namespace unit_window {

void MemoView::AppendLine(const std::string& line) {
  const platform::TimeParts time = platform::DecodeTime(platform::CurrentClock().Now());
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d ", time.hour, time.minute, time.second);
  platform::QtTextView::AppendLine(stamp + line);
}

}  // namespace unit_window
