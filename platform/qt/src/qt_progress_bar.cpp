/*
 * Scales a floating-point value and maximum to an integer bar of kDrawSteps steps, redrawing when
 * either changes.
 */
#include "platform/qt_progress_bar.h"

#include <algorithm>
#include <cmath>

namespace platform {

QtProgressBar::QtProgressBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, kDrawSteps);
  Redraw();
}

void QtProgressBar::SetMaximum(double maximum) {
  maximum_ = maximum;
  Redraw();
}

void QtProgressBar::SetValue(double value) {
  value_ = value;
  Redraw();
}

void QtProgressBar::Redraw() {
  double ratio = 0;
  // A maximum that is not positive, or a non-finite number, gives an empty bar and keeps NaN away
  // from lround.
  if (maximum_ > 0 && std::isfinite(maximum_) && std::isfinite(value_)) {
    ratio = std::clamp(value_ / maximum_, 0.0, 1.0);
  }
  setValue(static_cast<int>(std::lround(ratio * kDrawSteps)));
}

}  // namespace platform
