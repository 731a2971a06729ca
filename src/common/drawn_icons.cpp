/*
 * Draws each tool bar and menu picture with QPainter in a 20-by-20 unit space and packs it into a
 * QIcon at several pixel sizes. DrawIcon makes one transparent pixmap per size, scales the painter
 * so 20 units fill it, and lets Draw paint the chosen picture. Page, Magnifier, Arrow and
 * StatementDots are shapes that several pictures share. Each pixmap gets a new painter, so a case
 * may leave its pen, brush or transform changed without affecting another picture or size.
 */
#include "common/drawn_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace qm {

namespace {

// Every picture is drawn on a 20-unit square, then scaled to the pixmap.
constexpr int kUnits = 20;
// The shared palette: kInk for outlines, kPaper for sheets, kAccent for blue details, and kGo and
// kHalt for the run and stop pictures.
const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 244);
const QColor kAccent(52, 110, 190);
const QColor kGo(40, 150, 60);
const QColor kHalt(200, 50, 40);

// A sheet with its top-right corner cut off 4 units each way. It keeps the caller's pen and leaves
// the brush set to paper.
void Page(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 4, r.top());
  path.lineTo(r.right(), r.top() + 4);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setBrush(kPaper);
  p.drawPath(path);
}

// A lens centred at (8,8), a thick round-capped handle to the lower right, and a horizontal bar
// through the lens; plus adds the vertical bar that makes it a plus sign.
void Magnifier(QPainter& p, bool plus) {
  p.setBrush(QColor(220, 235, 250));
  p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
  p.setPen(QPen(kInk, 1.5));
  p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
  if (plus) p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
}

// Draws the shaft, then a filled triangle built from the unit direction u and its normal n. The
// tip lies 1.5 units past `to`, and the base lies 3 units back and 3 units to either side. For the
// trace-into arrow from (10,2.5) to (10,11), u is (0,1) and the corners are (10,12.5), (7,8) and
// (13,8).
void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.setPen(QPen(kAccent, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  const QPointF u = d / length, n(-u.y(), u.x());
  p.setBrush(kAccent);
  p.drawPolygon(QPolygonF({to + u * 1.5, to - u * 3 + n * 3, to - u * 3 - n * 3}));
}

// Three statements in a row, under the stepping arrows.
void StatementDots(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  for (const double x : {2.0, 8.5, 14.0}) p.drawEllipse(QRectF(x, 14.5, 3, 3));
}

// Every case starts from a 1.2-unit ink pen with antialiasing on, in 20-unit coordinates.
void Draw(QPainter& p, DrawnIcon kind) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.2));
  switch (kind) {
    case DrawnIcon::New:
      Page(p, {4.5, 2.5, 11, 15});
      break;
    case DrawnIcon::Open: {
      p.setBrush(QColor(230, 190, 90));
      p.drawRect(QRectF(2.5, 5.5, 15, 11));
      p.setBrush(QColor(245, 215, 120));
      QPainterPath lid;
      lid.moveTo(4.5, 9.5);
      lid.lineTo(18.5, 9.5);
      lid.lineTo(16.5, 16.5);
      lid.lineTo(2.5, 16.5);
      lid.closeSubpath();
      p.drawPath(lid);
      break;
    }
    case DrawnIcon::Save:
      p.setBrush(kAccent);
      p.drawRoundedRect(QRectF(2.5, 2.5, 15, 15), 1.5, 1.5);
      p.setBrush(kPaper);
      p.drawRect(QRectF(5.5, 2.5, 9, 6));
      p.setBrush(QColor(200, 200, 210));
      p.drawRect(QRectF(5.5, 11.5, 9, 6));
      break;
    case DrawnIcon::Select: {
      QPainterPath arrow;
      arrow.moveTo(5, 2.5);
      arrow.lineTo(5, 16);
      arrow.lineTo(8.5, 12.5);
      arrow.lineTo(11, 18);
      arrow.lineTo(13, 17);
      arrow.lineTo(10.5, 11.5);
      arrow.lineTo(15, 11.5);
      arrow.closeSubpath();
      p.setBrush(Qt::white);
      p.drawPath(arrow);
      break;
    }
    case DrawnIcon::Draw: {
      // Moving the origin to the centre and rotating there tilts the pencil 45 degrees. Along its
      // own axis the body runs from -9 to 3 and the tip reaches 8.
      p.translate(10, 10);
      p.rotate(45);
      p.setBrush(QColor(240, 190, 60));
      p.drawRect(QRectF(-2.5, -9, 5, 12));
      p.setBrush(QColor(230, 200, 160));
      QPainterPath tip;
      tip.moveTo(-2.5, 3);
      tip.lineTo(2.5, 3);
      tip.lineTo(0, 8);
      tip.closeSubpath();
      p.drawPath(tip);
      break;
    }
    case DrawnIcon::Erase:
      // The eraser is tilted 35 degrees the other way, about the same centre.
      p.translate(10, 10);
      p.rotate(-35);
      p.setBrush(QColor(235, 120, 140));
      p.drawRoundedRect(QRectF(-7, -4, 9, 8), 1, 1);
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(2, -4, 5, 8), 1, 1);
      break;
    case DrawnIcon::Smart:
      // Three hills: the terrain patches the tool grows.
      p.setBrush(QColor(90, 160, 80));
      p.drawEllipse(QRectF(1.5, 8.5, 9, 9));
      p.drawEllipse(QRectF(9.5, 8.5, 9, 9));
      p.setBrush(QColor(120, 190, 100));
      p.drawEllipse(QRectF(5.5, 3.5, 9, 9));
      break;
    case DrawnIcon::Cut:
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(2.5, 12.5, 5, 5));
      p.drawEllipse(QRectF(12.5, 12.5, 5, 5));
      p.setPen(QPen(kInk, 1.5));
      p.drawLine(QPointF(6.5, 13), QPointF(14, 2.5));
      p.drawLine(QPointF(13.5, 13), QPointF(6, 2.5));
      break;
    case DrawnIcon::Copy:
      Page(p, {2.5, 2.5, 9, 11});
      Page(p, {8.5, 6.5, 9, 11});
      break;
    case DrawnIcon::Paste:
      p.setBrush(QColor(180, 130, 80));
      p.drawRoundedRect(QRectF(3.5, 3.5, 11, 14), 1, 1);
      p.setBrush(QColor(200, 200, 210));
      p.drawRect(QRectF(6.5, 2, 5, 3));
      Page(p, {9.5, 8.5, 8, 10});
      break;
    case DrawnIcon::Undo: {
      // The curve is stroked without fill, then the arrowhead at its start is filled without an
      // outline, pointing left to (2,8).
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap));
      QPainterPath curve;
      curve.moveTo(5, 8);
      curve.cubicTo(9, 3, 18, 5, 16, 12);
      curve.cubicTo(15, 15, 12, 16, 9, 16);
      p.drawPath(curve);
      p.setBrush(kAccent);
      p.setPen(Qt::NoPen);
      QPainterPath head;
      head.moveTo(2, 8);
      head.lineTo(8, 3.5);
      head.lineTo(8, 11.5);
      head.closeSubpath();
      p.drawPath(head);
      break;
    }
    case DrawnIcon::ZoomIn:
      Magnifier(p, true);
      break;
    case DrawnIcon::ZoomOut:
      Magnifier(p, false);
      break;
    case DrawnIcon::Print:
      // A printer with a sheet of map in it.
      p.setBrush(kPaper);
      p.drawRect(QRectF(5.5, 2.5, 9, 6));  // the sheet going in
      p.setBrush(QColor(150, 155, 165));
      p.drawRoundedRect(QRectF(2.5, 7.5, 15, 7), 1.5, 1.5);
      p.setBrush(kPaper);
      p.drawRect(QRectF(5.5, 12.5, 9, 5.5));  // the printed sheet, with its grid
      p.setPen(QPen(kAccent, 0.8));
      p.drawLine(QPointF(8.5, 13), QPointF(8.5, 17.5));
      p.drawLine(QPointF(11.5, 13), QPointF(11.5, 17.5));
      p.drawLine(QPointF(6, 15.25), QPointF(14, 15.25));
      break;
    case DrawnIcon::Play:
      p.setBrush(kGo);
      p.drawPolygon(QPolygonF({{5.5, 3.5}, {16.5, 10}, {5.5, 16.5}}));
      break;
    case DrawnIcon::Pause:
      p.setBrush(kAccent);
      p.drawRect(QRectF(4.5, 3.5, 4, 13));
      p.drawRect(QRectF(11.5, 3.5, 4, 13));
      break;
    case DrawnIcon::StepOver: {
      p.setPen(QPen(kAccent, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      QPainterPath hop;
      hop.moveTo(3, 12);
      hop.cubicTo(4, 2, 14, 2, 15, 9);
      p.drawPath(hop);
      Arrow(p, {15, 7}, {15.5, 11});
      StatementDots(p);
      break;
    }
    case DrawnIcon::TraceInto:
      Arrow(p, {10, 2.5}, {10, 11});
      StatementDots(p);
      break;
    case DrawnIcon::Stop:
      p.setBrush(kHalt);
      p.drawRect(QRectF(4.5, 4.5, 11, 11));
      break;
  }
}

}  // namespace

QIcon DrawIcon(DrawnIcon kind) {
  QIcon icon;
  // Menus ask for 16, tool bars for 20 to 24; the larger ones serve a 2x screen.
  for (const int size : {16, 20, 24, 32, 40, 48}) {
    QPixmap pixmap(size, size);
    // A new pixmap's pixels are uninitialised, so it is cleared to transparent before any drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Scaling by size/20 maps the unit square onto the pixmap. At 16 pixels the factor is 0.8, so
    // the centre (10,10) lands on (8,8).
    painter.scale(static_cast<double>(size) / kUnits, static_cast<double>(size) / kUnits);
    Draw(painter, kind);
    // The painter is ended before the pixmap is handed to the icon, so all drawing in it is
    // finished.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace qm
