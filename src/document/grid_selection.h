#pragma once
// A selection on a level's 72 x 72 grid, as the map view holds it and as the
// editing commands, the area renderer and the exports receive it.
namespace qm {

// A cell of the map view's grid: 0-based column and row (map column = column + 1).
struct GridCell {
  int column = 0;
  int row = 0;
  bool operator==(const GridCell&) const = default;
};

// The view's selection rectangle: 0-based, inclusive edges.
struct GridSelection {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const GridSelection&) const = default;

  static GridSelection SingleCell(int column, int row) { return {column, row, column, row}; }
};

// The rectangle with its edges in order and cut to the 72 x 72 grid. False when
// nothing of it lies on the grid. The view never hands over anything else, but the
// records do not check ranges, so every command goes through this first.
bool ClipToGrid(GridSelection& selection);

}  // namespace qm
