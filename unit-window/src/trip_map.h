// A map of the journal's trips: each trip a straight line from its start to its end, drawn
// over the library's built-in country outlines, zoomed to the trips.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <vector>

#include "device/journal/journal_records.h"

namespace unit_window {

class TripMap : public QWidget {
  Q_OBJECT
 public:
  explicit TripMap(QWidget* parent = nullptr);

  void SetTrips(std::vector<TripbookDataStruct> trips);
  const std::vector<TripbookDataStruct>& Trips() const { return trips_; }

  // Where a position lies on the widget as it is now drawn.
  QPointF Project(double lat, double lon) const;
  // Trip lines drawn by the last paint.
  int LinesDrawn() const { return lines_drawn_; }
  static QColor TripColour() { return QColor(0xC0, 0x10, 0x20); }

  QSize sizeHint() const override { return {360, 300}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The shown area in degrees: x longitude scaled by the cosine of the middle latitude, y
  // latitude; keeps the widget's aspect.
  QRectF View() const;

  std::vector<TripbookDataStruct> trips_;
  QRectF bounds_;  // of the trips, in the same units as View()
  double lon_scale_ = 1;
  int lines_drawn_ = 0;
};

}  // namespace unit_window
