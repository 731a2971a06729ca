#include "output/print_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEngine>

namespace qm {

PainterPageCanvas::PainterPageCanvas(QPainter& painter, PaperDevice device)
    : painter_(painter), device_(device) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void PainterPageCanvas::SetFont(const std::string& face, int points) {
  // An unknown face gets the platform's substitute; the size in points follows the
  // device's resolution, so the title is as tall on paper as on the preview.
  QFont font(QString::fromStdString(face));
  font.setPointSize(points);
  painter_.setFont(QFont(font, painter_.device()));
}

void PainterPageCanvas::TextAt(int x, int y, const std::string& text) {
  painter_.setPen(QPen(Qt::black));
  const QFontMetrics metrics(painter_.font(), painter_.device());
  painter_.drawText(QPoint(x, y + metrics.ascent()), QString::fromStdString(text));
}

void PainterPageCanvas::SetPen(const GridPen& pen) {
  QPen qpen(Qt::black);
  qpen.setWidth(pen.width);
  qpen.setCapStyle(Qt::SquareCap);
  painter_.setPen(qpen);
  if (pen.mode == PenMode::Copy) {
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }
  // Darken what lies under the line: the AND of line and page where the device
  // has raster operations, multiplying where it blends, and for a black line any
  // device's plain drawing gives the same pixels.
  QPaintEngine* engine = painter_.paintEngine();
  if (engine && engine->hasFeature(QPaintEngine::RasterOpModes)) {
    painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  } else if (engine && engine->hasFeature(QPaintEngine::BlendModes)) {
    painter_.setCompositionMode(QPainter::CompositionMode_Multiply);
  }
}

void PainterPageCanvas::Line(const GridLine& line) {
  painter_.drawLine(line.x0, line.y0, line.x1, line.y1);
}

void PainterPageCanvas::DrawPicture(const PixelRect& rect, const CellBuffer& picture) {
  // A deep copy: the print preview keeps the images of its pages, and the buffer is
  // gone once the cell is drawn.
  const QImage image = QImage(picture.Row(0), picture.Width(), picture.Height(),
                              static_cast<qsizetype>(picture.Stride()), QImage::Format_RGB888)
                           .copy();
  painter_.drawImage(QRect(rect.left, rect.top, rect.Width(), rect.Height()), image);
}

PaperDevice PaperOf(const QPaintDevice& device) {
  return {device.width(), device.height(), device.logicalDpiX(), device.logicalDpiY()};
}

}  // namespace qm
