/*
 * Shows every tile in one horizontally scrolling row of fixed-size cells, inside a dialog that
 * returns the picked column. Refill derives the column count, clears the cached pictures and keeps
 * the selection in range. The scroll bar range, CellRect, painting and hit testing all convert
 * between columns and viewport x through the scroll bar value. SelectColumn is the one path by
 * which mouse and keys move the selection: it repaints the old and new cells and scrolls the new
 * one into view.
 */
#include "tiles/tileselector.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "render/cell_pictures.h"

namespace qm {

namespace {

constexpr const char* kTileSelectorCaption = "Tile Selector";
// Cells shown side by side before the row scrolls.
constexpr int kVisibleColumns = 8;

}  // namespace

TileGrid::TileGrid(const Tileset& tileset, QWidget* parent)
    : QAbstractScrollArea(parent), tileset_(tileset) {
  setObjectName("TileGrid");
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The height fits exactly one row of cells, the frame on both sides and the always-shown
  // horizontal scroll bar.
  const int frame = 2 * frameWidth();
  setFixedHeight(kCellSize + frame + horizontalScrollBar()->sizeHint().height());
  setMinimumWidth(kCellSize + frame);
  Refill();
}

void TileGrid::Refill() {
  // An empty tileset still gives one column, so the clamp below has a valid range.
  columns_ = std::max(1, tileset_.TileCount());
  pictures_.Clear();
  // The selection stays where it was, as long as that column is still there.
  selected_ = std::clamp(selected_, 0, columns_ - 1);
  // The range is set before scrolling, so the setValue calls are not clipped to a stale range. The
  // view returns to 0 and then scrolls only as far as the selection needs.
  UpdateScrollBar();
  horizontalScrollBar()->setValue(0);
  ScrollToSelected();
  viewport()->update();
}

QSize TileGrid::sizeHint() const {
  return {kVisibleColumns * kCellSize + 2 * frameWidth(), height()};
}

void TileGrid::ScrollToSelected() {
  const QRect rect = CellRect(selected_);
  QScrollBar* bar = horizontalScrollBar();
  // Moves by just the overhang. A cell at x = -20 scrolls left by 20; a cell whose last pixel is
  // at x 519 in a 512-pixel viewport scrolls right by 8.
  if (rect.left() < 0)
    bar->setValue(bar->value() + rect.left());
  else if (rect.right() >= viewport()->width())
    bar->setValue(bar->value() + rect.right() - viewport()->width() + 1);
}

void TileGrid::UpdateScrollBar() {
  QScrollBar* bar = horizontalScrollBar();
  // Scrolls as far as the row is wider than the viewport: 20 columns of 64 in a 512-pixel viewport
  // give a range of 0 to 768.
  bar->setRange(0, std::max(0, columns_ * kCellSize - viewport()->width()));
  bar->setPageStep(std::max(1, viewport()->width()));
  bar->setSingleStep(kCellSize);
}

QRect TileGrid::CellRect(int column) const {
  // In viewport coordinates, so a column scrolled off to the left has a negative x.
  return {column * kCellSize - horizontalScrollBar()->value(), 0, kCellSize, kCellSize};
}

bool TileGrid::SelectColumn(int column) {
  if (column < 0 || column >= columns_) return false;
  // Both the old and the new cell are repainted, so the red frame moves.
  viewport()->update(CellRect(selected_));
  selected_ = column;
  viewport()->update(CellRect(selected_));
  ScrollToSelected();
  return true;
}

const QImage& TileGrid::Picture(int tile) {
  // At the screen's own pixel size, so tiles stay sharp on high-density screens.
  return pictures_.Get(tileset_, tile, kCellSize, std::max(1, qRound(devicePixelRatioF())));
}

void TileGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(event->rect(), palette().color(QPalette::Window));
  const int tiles = tileset_.TileCount();
  const int scroll = horizontalScrollBar()->value();
  // The columns the dirty rectangle touches, taken from content x: with scroll 100 and a rect from
  // 0 to 200, columns 1 to 4.
  const int first = std::max(0, (event->rect().left() + scroll) / kCellSize);
  const int last = std::min(columns_ - 1, (event->rect().right() + scroll) / kCellSize);
  // Cells past the last tile are not painted: they show the grid's background.
  for (int column = first; column <= last && column < tiles; ++column) {
    const QRect rect = CellRect(column);
    painter.fillRect(rect, Qt::white);
    painter.drawImage(rect.topLeft(), Picture(column));
    painter.setPen(column == selected_ ? Qt::red : Qt::white);
    // Shrinking by one pixel keeps the frame inside the cell.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

void TileGrid::mousePressEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  // Points left of the viewport are ignored; with scroll 0, x = -5 would otherwise divide to
  // column 0.
  if (x < 0) return;
  SelectColumn((x + horizontalScrollBar()->value()) / kCellSize);
}

void TileGrid::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      SelectColumn(selected_ - 1);
      break;
    case Qt::Key_Right:
      SelectColumn(selected_ + 1);
      break;
    case Qt::Key_Home:
      SelectColumn(0);
      break;
    case Qt::Key_End:
      SelectColumn(columns_ - 1);
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

void TileGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
  // The scroll restarts at 0 after a resize, then moves only as far as the selection needs.
  horizontalScrollBar()->setValue(0);
  ScrollToSelected();
}

TTileSelect::TTileSelect(const Tileset& tileset, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint) {
  setObjectName("TileSelect");
  setWindowTitle(kTileSelectorCaption);
  auto* layout = new QVBoxLayout(this);
  grid_ = new TileGrid(tileset, this);
  layout->addWidget(grid_);
  auto* buttons = new QHBoxLayout;
  // Stretches on both sides centre the button.
  buttons->addStretch(1);
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("OkButton");
  // Default and auto-default, so the dialog's Enter key presses it.
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(ok_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
}

int TTileSelect::Execute(const QString& caption) {
  setWindowTitle(caption.isEmpty() ? QString(kTileSelectorCaption) : caption);
  // Refilled on each showing, so a tileset loaded since the last one is shown and the kept
  // selection is clamped to it.
  grid_->Refill();
  grid_->setFocus();
  // Any result other than Accepted, such as the close box, gives 0; the grid keeps its selection
  // for the next Execute.
  return exec() == QDialog::Accepted ? grid_->SelectedColumn() : 0;
}

}  // namespace qm
