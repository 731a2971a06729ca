/*
 * Shows the current level as a scrollable grid of square cells, with a rectangular selection grown
 * from an anchor cell. A paint, or RenderArea, turns a viewport area into the block of whole cells
 * under it. AreaRenderer draws that block at the screen's pixel scale, and the visible part is
 * copied onto the viewport. Mouse and arrow keys move the selection through SelectTo, while
 * pointer moves, scrolls and zooms keep the reported pointer cell current.
 */
#include "render/map_view.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace qm {

MapView::MapView(const MapDocument& document, const Tileset& tileset, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document), tileset_(tileset) {
  setObjectName("DrawGrid1");
  setFocusPolicy(Qt::StrongFocus);
  // Every pixel of a cell is drawn by the renderer; nothing needs clearing first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // The status bar follows the cell under the pointer.
  viewport()->setMouseTracking(true);
  UpdateScrollBars();
}

void MapView::SetCellSize(int size, std::optional<QPointF> anchor) {
  if (size <= 0) return;
  const QPointF at =
      anchor ? *anchor : QPointF(viewport()->width() / 2.0, viewport()->height() / 2.0);
  // The map point under the anchor in cells, kept on the map: beyond its edge
  // the view shows only its dark ground, which has no place to keep.
  const double column =
      std::clamp((horizontalScrollBar()->value() + at.x()) / cell_size_, 0.0, double{MapSize});
  const double row =
      std::clamp((verticalScrollBar()->value() + at.y()) / cell_size_, 0.0, double{MapSize});
  cell_size_ = size;
  // The range must change before the new values are set, or the scroll bars would clamp them to
  // the old range.
  UpdateScrollBars();
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(column * size - at.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(row * size - at.y())));
  viewport()->update();
  TrackPointerAtCursor();
}

void MapView::SetSelection(GridSelection selection) {
  if (!ClipToGrid(selection)) return;
  InvalidateSelection(selection_);
  selection_ = selection;
  // A selection set from outside starts its anchor at its top-left corner, so Shift and the arrow
  // keys extend it from there.
  anchor_ = {selection.left, selection.top};
  InvalidateSelection(selection_);
}

void MapView::InvalidateCell(GridCell cell) {
  viewport()->update(CellRect(cell));
}

void MapView::InvalidateCells(const std::vector<GridCell>& cells) {
  for (const GridCell& cell : cells) InvalidateCell(cell);
}

void MapView::InvalidateAll() {
  viewport()->update();
}

void MapView::TilesetChanged() {
  renderer_.Clear();
  reported_.clear();
  viewport()->update();
}

QRect MapView::CellRect(GridCell cell) const {
  return {cell.column * cell_size_ - horizontalScrollBar()->value(),
          cell.row * cell_size_ - verticalScrollBar()->value(), cell_size_, cell_size_};
}

std::optional<GridCell> MapView::CellAt(QPoint point) const {
  const int x = point.x() + horizontalScrollBar()->value();
  const int y = point.y() + verticalScrollBar()->value();
  // The test comes before the division, since integer division rounds toward zero and -5 / 32
  // would otherwise give column 0.
  if (x < 0 || y < 0) return std::nullopt;
  const GridCell cell{x / cell_size_, y / cell_size_};
  if (cell.column >= MapSize || cell.row >= MapSize) return std::nullopt;
  return cell;
}

GridCell MapView::ClampedCellAt(QPoint point) const {
  const int x = point.x() + horizontalScrollBar()->value();
  const int y = point.y() + verticalScrollBar()->value();
  // Used while dragging: a point past any edge selects the nearest border cell, for example x =
  // -40 at size 32 gives -1, which clamps to 0.
  return {std::clamp(x / cell_size_, 0, MapSize - 1), std::clamp(y / cell_size_, 0, MapSize - 1)};
}

void MapView::EnsureVisible(GridCell cell) {
  const int left = cell.column * cell_size_;
  const int top = cell.row * cell_size_;
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  const int width = viewport()->width();
  const int height = viewport()->height();
  // Scrolls only as far as needed to bring the cell's far side into view; a cell already shown
  // whole leaves the scroll bars alone.
  if (left < h->value())
    h->setValue(left);
  else if (left + cell_size_ > h->value() + width)
    h->setValue(left + cell_size_ - width);
  if (top < v->value())
    v->setValue(top);
  else if (top + cell_size_ > v->value() + height)
    v->setValue(top + cell_size_ - height);
}

void MapView::UpdateScrollBars() {
  const int extent = MapSize * cell_size_;
  const QSize page = viewport()->size();
  // The last scroll position puts the map's far edge at the viewport's edge; a viewport larger
  // than the map gets range 0, and the map stays at the top left.
  horizontalScrollBar()->setRange(0, std::max(0, extent - page.width()));
  verticalScrollBar()->setRange(0, std::max(0, extent - page.height()));
  horizontalScrollBar()->setPageStep(std::max(1, page.width()));
  verticalScrollBar()->setPageStep(std::max(1, page.height()));
  horizontalScrollBar()->setSingleStep(cell_size_);
  verticalScrollBar()->setSingleStep(cell_size_);
}

void MapView::InvalidateSelection(GridSelection selection) {
  const QRect first = CellRect({selection.left, selection.top});
  const QRect last = CellRect({selection.right, selection.bottom});
  viewport()->update(first.united(last));
}

MapView::RenderedCells MapView::RenderCells(QRect area, int scale) {
  RenderedCells out;
  // The cells the area touches, in screen pixels.
  const int cell = cell_size_ * scale;
  // These are device pixels. With cell size 32, scale 2, scroll 100 and area left 10, x0 = 220 and
  // a cell is 64, so the block starts at column 3 and source starts 220 - 192 = 28 pixels into it.
  const int x0 = (area.left() + horizontalScrollBar()->value()) * scale;
  const int y0 = (area.top() + verticalScrollBar()->value()) * scale;
  const int extent = MapSize * cell;
  // Clamping to the map's extent keeps the block from reaching past the last row or column; an
  // area wholly past it draws nothing here.
  const int x1 = std::min(x0 + area.width() * scale, extent);
  const int y1 = std::min(y0 + area.height() * scale, extent);
  if (x0 >= x1 || y0 >= y1 || x0 < 0 || y0 < 0) return out;
  CellBlock block;
  block.column = x0 / cell;
  block.row = y0 / cell;
  block.columns = (x1 - 1) / cell - block.column + 1;
  block.rows = (y1 - 1) / cell - block.row + 1;

  // The renderer draws whole cells from the first cell's corner, which may lie up
  // to a cell above and left of the area; the part inside the area is `source`.
  out.cells = QImage(block.columns * cell, block.rows * cell, QImage::Format_RGB888);
  if (out.cells.isNull()) return out;
  RgbView target{out.cells.bits(), out.cells.width(), out.cells.height(),
                 static_cast<std::size_t>(out.cells.bytesPerLine())};
  const auto failure =
      renderer_.Render(document_.Current(), tileset_, block, cell, target, &selection_);
  // Each distinct message is emitted once; reported_ is emptied again only by TilesetChanged.
  if (failure && std::find(reported_.begin(), reported_.end(), *failure) == reported_.end()) {
    reported_.push_back(*failure);
    emit RenderFailed(QString::fromStdString(*failure));
  }
  out.source = QRect(x0 - block.column * cell, y0 - block.row * cell, x1 - x0, y1 - y0);
  return out;
}

void MapView::DrawArea(QPainter& painter, QRect area, int scale) {
  const RenderedCells rendered = RenderCells(area, scale);
  // The target rectangle is the source's size divided by scale, so at scale 2 a rendered 64-pixel
  // cell fills 32 logical pixels.
  const QRectF covered(QPointF(area.topLeft()), QSizeF(rendered.source.size()) / scale);
  // Beyond the level's last row or column the view shows its dark ground.
  if (covered.width() < area.width() || covered.height() < area.height())
    painter.fillRect(area, palette().color(QPalette::Dark));
  if (!rendered.source.isEmpty()) painter.drawImage(covered, rendered.cells, rendered.source);
}

QImage MapView::RenderArea(QRect area, int scale) {
  scale = std::max(1, scale);
  QImage picture(area.size() * scale, QImage::Format_RGB888);
  if (picture.isNull()) return picture;
  picture.setDevicePixelRatio(scale);
  QPainter painter(&picture);
  // The picture's own coordinates start at the area's corner.
  painter.translate(-area.topLeft());
  DrawArea(painter, area, scale);
  painter.end();
  return picture;
}

void MapView::paintEvent(QPaintEvent* event) {
  const QRect area = event->rect().intersected(viewport()->rect());
  if (area.isEmpty()) return;
  QPainter painter(viewport());
  // The ratio is rounded to a whole scale of at least 1, so a ratio of 1.5 renders cells at twice
  // their size.
  DrawArea(painter, area, std::max(1, qRound(devicePixelRatioF())));
}

void MapView::SelectTo(GridCell cell) {
  // Taking the minimum and maximum of anchor and cell keeps left <= right and top <= bottom,
  // whichever way the pointer goes.
  GridSelection next{std::min(anchor_.column, cell.column), std::min(anchor_.row, cell.row),
                     std::max(anchor_.column, cell.column), std::max(anchor_.row, cell.row)};
  if (next == selection_) return;
  InvalidateSelection(selection_);
  selection_ = next;
  InvalidateSelection(selection_);
}

void MapView::mousePressEvent(QMouseEvent* event) {
  // Only the left button moves the selection, as a grid does; the other buttons
  // act on the selection there is when they are released.
  if (event->button() != Qt::LeftButton) return;
  const auto cell = CellAt(event->position().toPoint());
  if (!cell) return;
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = *cell;
  dragging_ = true;
  SelectTo(*cell);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  TrackPointer(event->position().toPoint());
  // The pointer is tracked on every move; only a left-button drag that began on a cell changes the
  // selection.
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  const GridCell cell = ClampedCellAt(event->position().toPoint());
  EnsureVisible(cell);
  SelectTo(cell);
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  // A left release always ends the drag and is reported even outside the viewport; other buttons
  // are reported only when released over it.
  if (!viewport()->rect().contains(event->position().toPoint()) &&
      event->button() != Qt::LeftButton)
    return;
  emit CellsReleased(event->button());
}

void MapView::keyPressEvent(QKeyEvent* event) {
  int dx = 0;
  int dy = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      dx = -1;
      break;
    case Qt::Key_Right:
      dx = 1;
      break;
    case Qt::Key_Up:
      dy = -1;
      break;
    case Qt::Key_Down:
      dy = 1;
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  // The moving corner is the one away from the anchor.
  const GridCell moving{selection_.left == anchor_.column ? selection_.right : selection_.left,
                        selection_.top == anchor_.row ? selection_.bottom : selection_.top};
  const GridCell cell{std::clamp(moving.column + dx, 0, MapSize - 1),
                      std::clamp(moving.row + dy, 0, MapSize - 1)};
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = cell;
  SelectTo(cell);
  EnsureVisible(cell);
}

void MapView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void MapView::scrollContentsBy(int dx, int dy) {
  // Move what is already drawn; only the strip that scrolls into view is painted.
  viewport()->scroll(dx, dy);
  TrackPointerAtCursor();
}

void MapView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  event->accept();
  // One notch is 120 eighths of a degree; touch pads send smaller parts of it,
  // which add up to a step.
  wheel_zoom_delta_ += event->angleDelta().y();
  const int steps = wheel_zoom_delta_ / 120;
  if (steps == 0) return;
  wheel_zoom_delta_ -= steps * 120;
  emit ZoomRequested(steps, event->position());
}

bool MapView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) TrackPointer(std::nullopt);
  return QAbstractScrollArea::viewportEvent(event);
}

void MapView::TrackPointer(std::optional<QPoint> point) {
  const std::optional<GridCell> cell = point ? CellAt(*point) : std::nullopt;
  if (cell == pointer_cell_) return;
  pointer_cell_ = cell;
  emit PointerCellChanged(cell);
}

void MapView::TrackPointerAtCursor() {
  if (!viewport()->underMouse()) return;
  TrackPointer(viewport()->mapFromGlobal(QCursor::pos()));
}

}  // namespace qm
