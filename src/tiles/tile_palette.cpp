/*
 * Shows a tileset's tiles as a grid of square cells that scrolls only vertically, and lets the
 * user pick one tile by mouse or arrow keys. LayoutTilePalette derives columns_ from the viewport
 * width and rows_ from the tile count, and must run again whenever the width, the cell size or the
 * tileset changes; painting, hit-testing and tooltips all map cells to pixels through CellRect and
 * the scroll bar's value. Every selection goes through SymbolGridSelectCell, which repaints the
 * old and new cells, scrolls the new one into view and emits TileChosen. Tile pictures come from
 * pictures_, which is cleared whenever the cell size or the tileset changes.
 */
#include "tiles/tile_palette.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "common/record_text.h"
#include "document/map_records.h"
#include "render/cell_pictures.h"
#include "tiles/palette_layout.h"

namespace qm {

// Builds the hover text for a tile: its number and name, its default layer counted from 1, then
// Hidden and Smart Tool Group flags; an index outside the tileset gives an empty string, which
// shows no tip.
QString TileToolTip(const Tileset& tileset, int tile) {
  if (tile < 0 || tile >= tileset.TileCount()) return {};
  QStringList lines;
  const TTileProperties* properties =
      tileset.TilePropertyList()[static_cast<std::size_t>(tile)].get();
  const QString name = properties ? RecordTextToQString(properties->TileName()) : QString();
  lines << (name.isEmpty() ? QString("Tile %1").arg(tile)
                           : QString("Tile %1: %2").arg(tile).arg(name));
  // A tile without a properties record, or with a layer no cell has, goes onto
  // the first layer.
  const int layer = properties ? properties->DefaultLayer() : 0;
  // The stored layer counts from 0, so layer 2 is shown as "Layer 3"; a value outside
  // 0..kLayerCount-1 is shown as "Layer 1".
  lines
      << QString("Default Layer: Layer %1").arg(layer >= 0 && layer < kLayerCount ? layer + 1 : 1);
  if (properties && properties->Hidden()) lines << "Hidden";
  if (properties && properties->SmartTool()) lines << "Smart Tool Group";
  return lines.join('\n');
}

SymbolGrid::SymbolGrid(const Tileset& tileset, QWidget* parent)
    : QAbstractScrollArea(parent), tileset_(tileset), cell_size_(kPaletteCellSizeAtStart) {
  setObjectName("SymbolGrid");
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always shown, so laying out never changes the width it was computed for.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LayoutTilePalette();
}

// Sizes of zero or below are ignored because the cell size divides every hit test and paint range;
// cached pictures were drawn at the old size, so they are dropped.
void SymbolGrid::SetCellSize(int size) {
  if (size <= 0 || size == cell_size_) return;
  cell_size_ = size;
  pictures_.Clear();
  LayoutTilePalette();
}

// The tileset may have fewer tiles now, so a selection past the end is cleared before relayout.
void SymbolGrid::TilesetChanged() {
  pictures_.Clear();
  if (selected_ >= tileset_.TileCount()) selected_ = -1;
  LayoutTilePalette();
}

void SymbolGrid::LayoutTilePalette() {
  // As many whole cells as the width holds; a grid shows at least one column even
  // when it is narrower than a cell.
  columns_ = PaletteColumns(viewport()->width(), cell_size_);
  while (columns_ > 1 && columns_ * cell_size_ > viewport()->width()) --columns_;
  // rows_ depends on columns_, so it is computed after the column count is settled.
  rows_ = PaletteRows(tileset_.TileCount(), columns_);
  UpdateScrollBar();
  viewport()->update();
}

void SymbolGrid::UpdateScrollBar() {
  const int extent = rows_ * cell_size_;
  // The range is the grid height minus the visible height, never negative; for example 10 rows of
  // 32 px in a 100 px viewport give 0..220.
  verticalScrollBar()->setRange(0, std::max(0, extent - viewport()->height()));
  verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
  verticalScrollBar()->setSingleStep(cell_size_);
}

QRect SymbolGrid::CellRect(int column, int row) const {
  // Cells are placed in content coordinates shifted up by the scroll value; with 32 px cells and
  // scroll 40, row 2 starts at y 24.
  return {column * cell_size_, row * cell_size_ - verticalScrollBar()->value(), cell_size_,
          cell_size_};
}

bool SymbolGrid::SymbolGridSelectCell(int column, int row) {
  const int tile = PaletteTileAt(column, row, columns_, tileset_.TileCount());
  if (tile < 0) return false;
  const int before = selected_;
  selected_ = tile;
  // Only the previous and new cells are repainted; the previous cell's column and row are
  // recovered from its tile index.
  if (before >= 0) viewport()->update(CellRect(before % columns_, before / columns_));
  viewport()->update(CellRect(column, row));
  // Keep the chosen cell in view, as a grid does when the keyboard moves on.
  const QRect rect = CellRect(column, row);
  // QRect::bottom() is top + height - 1; with 32 px cells, scroll 0, row 3 and a 100 px viewport
  // the cell spans 96..127, so the scroll value grows by 127 - 100 + 1 = 28.
  if (rect.top() < 0)
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top());
  else if (rect.bottom() >= viewport()->height())
    verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.bottom() -
                                  viewport()->height() + 1);
  emit TileChosen(tile);
  return true;
}

const QImage& SymbolGrid::Picture(int tile) {
  // At the screen's own pixel size, so tiles stay sharp on high-density screens.
  return pictures_.Get(tileset_, tile, cell_size_, std::max(1, qRound(devicePixelRatioF())));
}

void SymbolGrid::SymbolGridDrawCell(QPainter& painter, int column, int row) {
  const QRect rect = CellRect(column, row);
  // Each cell is cleared to white first, so a cell without a tile stays blank and the border drawn
  // afterwards is red only on the selected tile.
  painter.fillRect(rect, Qt::white);
  const int tile = PaletteTileAt(column, row, columns_, tileset_.TileCount());
  if (tile < 0) return;
  painter.drawImage(rect.topLeft(), Picture(tile));
  painter.setPen(tile == selected_ ? Qt::red : Qt::white);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void SymbolGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  painter.fillRect(area, palette().color(QPalette::Window));
  const int scroll = verticalScrollBar()->value();
  // Only rows and columns that meet the repaint area are drawn; with 32 px cells, scroll 40 and an
  // area from y 0 to 99, rows 1 to 4 are drawn, limited to rows_ - 1.
  const int first_row = std::max(0, (area.top() + scroll) / cell_size_);
  const int last_row = std::min(rows_ - 1, (area.bottom() + scroll) / cell_size_);
  const int last_column = std::min(columns_ - 1, area.right() / cell_size_);
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = std::max(0, area.left() / cell_size_); column <= last_column; ++column)
      SymbolGridDrawCell(painter, column, row);
  }
}

void SymbolGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // Negative coordinates are refused before dividing, since integer division rounds toward zero
  // and -5 / 32 would give column 0.
  if (point.x() < 0 || point.y() < 0) return;
  const int column = point.x() / cell_size_;
  const int row = (point.y() + verticalScrollBar()->value()) / cell_size_;
  // Cells inside the grid but past the last tile are turned away by SymbolGridSelectCell.
  if (column < columns_ && row < rows_) SymbolGridSelectCell(column, row);
}

// The same cell mapping as mousePressEvent, returning -1 wherever no tile lies under the point.
int SymbolGrid::TileAt(QPoint point) const {
  if (point.x() < 0 || point.y() < 0) return -1;
  const int column = point.x() / cell_size_;
  const int row = (point.y() + verticalScrollBar()->value()) / cell_size_;
  if (column >= columns_ || row >= rows_) return -1;
  return PaletteTileAt(column, row, columns_, tileset_.TileCount());
}

// Only tooltip events are handled here; everything else keeps the scroll area's default handling.
bool SymbolGrid::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const int tile = TileAt(help->pos());
  // Over an empty cell or outside the grid any tip is hidden and the event is marked ignored, yet
  // reported as handled.
  if (tile < 0) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  // The tip belongs to the cell: moving onto the next tile shows that one's.
  QToolTip::showText(help->globalPos(), TileToolTip(tileset_, tile), viewport(),
                     CellRect(tile % columns_, tile / columns_));
  return true;
}

void SymbolGrid::keyPressEvent(QKeyEvent* event) {
  // Without a selection, movement starts from the first cell, so Right selects column 1 and Down
  // selects row 1.
  int column = selected_ < 0 ? 0 : selected_ % columns_;
  int row = selected_ < 0 ? 0 : selected_ / columns_;
  switch (event->key()) {
    case Qt::Key_Left:
      --column;
      break;
    case Qt::Key_Right:
      ++column;
      break;
    case Qt::Key_Up:
      --row;
      break;
    case Qt::Key_Down:
      ++row;
      break;
    default:
      // Keys other than the arrows keep the scroll area's default behaviour, such as paging the
      // scroll bar.
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  SymbolGridSelectCell(column, row);
}

// The column count depends on the viewport width, so every resize lays the grid out again.
void SymbolGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  LayoutTilePalette();
}

}  // namespace qm
