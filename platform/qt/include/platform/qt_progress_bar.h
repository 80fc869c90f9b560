// The progress bar hook on a QProgressBar. Maximum and value are kept as
// the doubles they were set to; the bar draws their ratio on a fixed integer
// scale, so values beyond the int range still draw correctly.
#pragma once

#include <QProgressBar>

#include "platform/ui_services.h"

namespace platform {

class QtProgressBar : public QProgressBar, public ProgressBar {
 public:
  static constexpr int kDrawSteps = 1'000'000;

  explicit QtProgressBar(QWidget* parent = nullptr);

  void SetMaximum(double maximum) override;
  void SetValue(double value) override;
  double Maximum() const override { return maximum_; }
  double Value() const override { return value_; }

 private:
  void Redraw();

  double maximum_ = 100;
  double value_ = 0;
};

}  // namespace platform
