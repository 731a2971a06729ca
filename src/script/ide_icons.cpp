/*
 * Paints the IDE's tool bar and menu pictures with QPainter on a 20-unit square and packs each
 * into a QIcon at four pixel sizes. DrawIdeIcon gives each size a fresh transparent pixmap and
 * painter, scales the painter from units to pixels, and lets Draw pick the shapes for the kind.
 * Page and Arrow are shared pieces that set their own brush or pen, so a case that draws more
 * after them sets what it needs again.
 */
#include "script/ide_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qm {

namespace {

// Every picture is drawn on a 20-unit square, then scaled to the pixmap.
constexpr int kUnits = 20;
const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 244);
const QColor kGo(40, 150, 60);
const QColor kHalt(200, 50, 40);
const QColor kStep(52, 110, 190);

// A sheet with its top-right corner cut off 4 units along each edge, filled with paper and
// outlined in whatever pen the caller has set.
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

void Arrow(QPainter& p, QPointF from, QPointF to) {
  p.setPen(QPen(kStep, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const QPointF d = to - from;
  const double length = std::hypot(d.x(), d.y());
  // u is the unit direction and n its normal; for from (10,2.5) to (10,11) the head's tip is
  // (10,12.5) and its base corners are (7,8) and (13,8).
  const QPointF u = d / length, n(-u.y(), u.x());
  p.setBrush(kStep);
  p.drawPolygon(QPolygonF({to + u * 1.5, to - u * 3 + n * 3, to - u * 3 - n * 3}));
}

// The pen set here, ink 1.2 units wide, outlines every shape of a case until the case changes it.
void Draw(QPainter& p, IdeIcon kind) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.2));
  switch (kind) {
    case IdeIcon::New:
      Page(p, {4.5, 2.5, 11, 15});
      break;
    case IdeIcon::Open:
      p.setBrush(QColor(230, 190, 90));
      p.drawRect(QRectF(2.5, 5.5, 15, 11));
      p.setBrush(QColor(245, 215, 120));
      p.drawPolygon(QPolygonF({{2.5, 16.5}, {5.5, 9.5}, {18.5, 9.5}, {15.5, 16.5}}));
      break;
    case IdeIcon::Save:
      p.setBrush(QColor(70, 100, 170));
      p.drawRect(QRectF(2.5, 2.5, 15, 15));
      p.setBrush(kPaper);
      p.drawRect(QRectF(5.5, 2.5, 9, 6));
      p.drawRect(QRectF(5.5, 11.5, 9, 6));
      break;
    case IdeIcon::Cut:
      p.drawEllipse(QRectF(3.5, 12.5, 5, 5));
      p.drawEllipse(QRectF(11.5, 12.5, 5, 5));
      p.setPen(QPen(kInk, 1.5));
      p.drawLine(QPointF(7.5, 13), QPointF(14, 2.5));
      p.drawLine(QPointF(12.5, 13), QPointF(6, 2.5));
      break;
    case IdeIcon::Copy:
      Page(p, {2.5, 2.5, 10, 12});
      Page(p, {7.5, 5.5, 10, 12});
      break;
    case IdeIcon::Paste:
      p.setBrush(QColor(190, 150, 100));
      p.drawRect(QRectF(3.5, 3.5, 12, 14));
      p.setBrush(QColor(160, 160, 170));
      p.drawRect(QRectF(6.5, 2, 6, 3));
      Page(p, {8.5, 8.5, 9, 10});
      break;
    case IdeIcon::Undo: {
      p.setPen(QPen(kStep, 2, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      QPainterPath curve;
      curve.moveTo(5, 8);
      curve.cubicTo(12, 4, 19, 9, 14, 16);
      p.drawPath(curve);
      // The arrowhead is filled without an outline.
      p.setPen(Qt::NoPen);
      p.setBrush(kStep);
      p.drawPolygon(QPolygonF({{2, 8}, {8, 3.5}, {8, 12}}));
      break;
    }
    case IdeIcon::Play:
      p.setBrush(kGo);
      p.drawPolygon(QPolygonF({{5.5, 3.5}, {16.5, 10}, {5.5, 16.5}}));
      break;
    case IdeIcon::Pause:
      p.setBrush(kStep);
      p.drawRect(QRectF(4.5, 3.5, 4, 13));
      p.drawRect(QRectF(11.5, 3.5, 4, 13));
      break;
    case IdeIcon::StepOver: {
      p.setPen(QPen(kStep, 1.8, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      QPainterPath hop;
      hop.moveTo(3, 12);
      hop.cubicTo(4, 2, 14, 2, 15, 9);
      p.drawPath(hop);
      Arrow(p, {15, 7}, {15.5, 11});
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawEllipse(QRectF(2, 14.5, 3, 3));
      p.drawEllipse(QRectF(8.5, 14.5, 3, 3));
      p.drawEllipse(QRectF(14, 14.5, 3, 3));
      break;
    }
    case IdeIcon::TraceInto:
      Arrow(p, {10, 2.5}, {10, 11});
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.drawEllipse(QRectF(2, 14.5, 3, 3));
      p.drawEllipse(QRectF(8.5, 14.5, 3, 3));
      p.drawEllipse(QRectF(14, 14.5, 3, 3));
      break;
    case IdeIcon::Stop:
      p.setBrush(kHalt);
      p.drawRect(QRectF(4.5, 4.5, 11, 11));
      break;
  }
}

}  // namespace

// For size 32 the scale is 1.6, so a 1.2-unit pen draws 1.92 pixels wide; the icon then offers the
// pixmap nearest the size asked for.
QIcon DrawIdeIcon(IdeIcon kind) {
  QIcon icon;
  for (int size : {16, 20, 32, 40}) {
    QPixmap pixmap(size, size);
    // A new QPixmap's pixels are undefined, so it is cleared to transparent before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.scale(static_cast<double>(size) / kUnits, static_cast<double>(size) / kUnits);
    Draw(p, kind);
    // The painter is ended before the pixmap is copied into the icon, so all drawing is finished.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace qm
