/*
 * Draws trips as straight lines over country outlines, in a flat projection where longitude is
 * shrunk to match the latitude. SetTrips computes the bounds and the longitude scale once; View
 * turns them into the visible area for the current widget size, and Project maps a position
 * through that area to pixels. Bounds, View and Project must use the same scale and the same
 * negated latitude, or lines and map drift apart.
 */
#include "trip_map.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "device/memory/country_outlines.h"

namespace unit_window {
namespace {

// The whole Nordic area when there is nothing to zoom to.
const QRectF kNordic(4, -72, 28, 18);
// Smallest span shown, in degrees, so that one short trip does not fill the map with a dot.
constexpr double kMinimumSpan = 0.05;
constexpr double kMarginShare = 0.1;

// A degree of longitude narrows with the cosine of the latitude: at 60 degrees the factor is 0.5.
// The floor of 0.1 keeps it away from zero near the poles.
double LonScale(double lat) {
  return std::max(0.1, std::cos(lat * std::numbers::pi / 180.0));
}

}  // namespace

TripMap::TripMap(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 160);
  setAutoFillBackground(false);
}

void TripMap::SetTrips(std::vector<TripbookDataStruct> trips) {
  trips_ = std::move(trips);
  bounds_ = QRectF();
  lon_scale_ = 1;
  if (!trips_.empty()) {
    // Starts inside out, so that the first position replaces all four limits.
    double south = 90, north = -90, west = 180, east = -180;
    for (const TripbookDataStruct& t : trips_) {
      for (const auto& [lat, lon] : {std::pair{t.StartLat, t.StartLon}, {t.SlutLat, t.SlutLon}}) {
        south = std::min<double>(south, lat);
        north = std::max<double>(north, lat);
        west = std::min<double>(west, lon);
        east = std::max<double>(east, lon);
      }
    }
    lon_scale_ = LonScale((south + north) / 2);
    // y grows downwards on the screen: north is the smallest y.
    bounds_ = QRectF(QPointF(west * lon_scale_, -north), QPointF(east * lon_scale_, -south));
  }
  update();
}

QRectF TripMap::View() const {
  QRectF area = bounds_;
  if (trips_.empty()) {
    // 63 is the middle of the default area's latitudes, 54 to 72. Project uses the same value when
    // there are no trips.
    const double scale = LonScale(63);
    area = QRectF(kNordic.x() * scale, kNordic.y(), kNordic.width() * scale, kNordic.height());
  }
  const double span = std::max({area.width(), area.height(), kMinimumSpan});
  // The margin follows the longer side: an area of 0.2 by 0.1 grows by 0.02 on each edge to 0.24
  // by 0.14.
  area.adjust(-span * kMarginShare, -span * kMarginShare, span * kMarginShare, span * kMarginShare);
  // Widen the short side to the widget's aspect, around the middle.
  const double aspect = height() > 0 ? static_cast<double>(width()) / height() : 1.0;
  QPointF centre = area.center();
  double w = std::max(area.width(), kMinimumSpan);
  double h = std::max(area.height(), kMinimumSpan);
  // Only one side grows, so nothing in the area is cut off. In a 360 by 300 widget the aspect is
  // 1.2: 0.24 by 0.14 is wider than that, and the height becomes 0.2.
  if (w / h < aspect) {
    w = h * aspect;
  } else {
    h = w / aspect;
  }
  return {centre.x() - w / 2, centre.y() - h / 2, w, h};
}

QPointF TripMap::Project(double lat, double lon) const {
  const double scale = trips_.empty() ? LonScale(63) : lon_scale_;
  const QRectF view = View();
  const double x = (lon * scale - view.left()) / view.width() * width();
  const double y = (-lat - view.top()) / view.height() * height();
  return {x, y};
}

void TripMap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), QColor(0xCF, 0xE3, 0xF2));  // sea
  painter.setPen(QPen(QColor(0x8A, 0x8A, 0x7A), 1));
  painter.setBrush(QColor(0xEE, 0xEB, 0xDD));  // land
  for (const CountryOutline& country : CountryOutlines()) {
    QPainterPath outline;
    // Stops at the shorter of the two lists, so an uneven pair is not read past its end.
    for (std::size_t k = 0; k < country.Lat.size() && k < country.Lon.size(); ++k) {
      const QPointF p = Project(country.Lat[k], country.Lon[k]);
      if (k == 0) {
        outline.moveTo(p);
      } else {
        outline.lineTo(p);
      }
    }
    outline.closeSubpath();
    painter.drawPath(outline);
  }
  lines_drawn_ = 0;
  const QPen trip_pen(TripColour(), 2.5, Qt::SolidLine, Qt::RoundCap);
  for (const TripbookDataStruct& t : trips_) {
    const QPointF start = Project(t.StartLat, t.StartLon);
    const QPointF end = Project(t.SlutLat, t.SlutLon);
    // Set again for each trip, because the end dots below switch the pen off.
    painter.setPen(trip_pen);
    painter.drawLine(start, end);
    ++lines_drawn_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x80, 0x30));
    painter.drawEllipse(start, 3, 3);
    painter.setBrush(TripColour());
    painter.drawEllipse(end, 3, 3);
  }
  if (trips_.empty()) {
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Inga resor att visa"));
  }
}

}  // namespace unit_window
