#pragma once
// The Tile Selector `TTileSelect`: every tile of the loaded tileset in one row of
// 64-pixel cells, `TileGrid`, and an "OK" button. A script shows it to let the
// user pick a tile; the pick stays selected for the next showing.
#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <vector>

#include "render/cell_pictures.h"
#include "tiles/tileset.h"

namespace qm {

// The one-row grid: a column per tile, at least one, the selected cell framed red.
class TileGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kCellSize = 64;

  explicit TileGrid(const Tileset& tileset, QWidget* parent = nullptr);

  int Columns() const { return columns_; }
  int SelectedColumn() const { return selected_; }
  // Moves the selection to a column within the grid; others are refused.
  bool SelectColumn(int column);
  // Takes the tile count anew (one column per tile) and drops the pictures.
  void Refill();
  QRect CellRect(int column) const;
  // Room for a row of several cells before it scrolls.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const QImage& Picture(int tile);
  void UpdateScrollBar();
  void ScrollToSelected();

  const Tileset& tileset_;
  int columns_ = 1;
  int selected_ = 0;
  TilePictureCache pictures_;
};

class TTileSelect : public QDialog {
  Q_OBJECT

 public:
  explicit TTileSelect(const Tileset& tileset, QWidget* parent = nullptr);

  // Shows the window modally with this caption: the selected column (the tile
  // number) after OK, 0 after the close box.
  int Execute(const QString& caption);

  TileGrid* Grid() const { return grid_; }
  QPushButton* OkButton() const { return ok_; }

 private:
  TileGrid* grid_;
  QPushButton* ok_;
};

}  // namespace qm
