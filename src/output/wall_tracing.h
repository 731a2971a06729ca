#pragma once
// The outlines of a level's walls, in grid units: every slot whose tile has the
// wall role covers the part of its cell that its effect draws, turned with the
// slot's rotation; the union of all covered parts is traced into closed outlines,
// the boundary between covered and open ground. A virtual tabletop blocks sight
// along these lines.
#include <functional>
#include <vector>

#include "document/map_records.h"
#include "output/image_export.h"
#include "tiles/tile_roles.h"
#include "tiles/tileset.h"

namespace qm {

// A point in grid units: (0, 0) is the top-left corner of the traced region, one
// unit a cell, y downwards.
struct GridPoint {
  double x = 0;
  double y = 0;
  bool operator==(const GridPoint&) const = default;
};

// A convex polygon inside one cell, in the cell's own units (0 to 1 each way).
using CellPolygon = std::vector<GridPoint>;

// A closed outline: its corners in order, the first not repeated at the end, no
// two consecutive edges along one line. Covered ground lies on one side of all
// of an outline's edges, so a hole (a room inside a wall block) runs the other
// way round from the block's outer edge.
using WallOutline = std::vector<GridPoint>;

// The parts of a cell that a tile covers when its slot holds `effect` and
// `rotation` (units of 2 degrees, clockwise), for a tile image `tile_width` x
// `tile_height` pixels: wall-section masks are bands of the image's own pixels
// (rows or columns t + 1 to N - 2 - t, t = N div 3), diagonal masks halves of
// the cell, positions and tiled codes their sub-cell squares, everything else
// (zoom, opacity, full) the whole cell. Quarter turns are exact; other angles
// turn the outline about the tile's centre and shrink it into the cell as the
// renderer shrinks the turned picture.
std::vector<CellPolygon> CoveredParts(int effect, int rotation, int tile_width, int tile_height);

// Traces the union of the parts covering a grid of `columns` x `rows` cells.
// `parts(column, row)` (0-based) gives a cell's parts in its own units. The grid's
// outer edge closes every outline.
std::vector<WallOutline> TraceOutlines(
    int columns, int rows, const std::function<std::vector<CellPolygon>(int, int)>& parts);

// Whether a slot is drawn on this level: its layer visible, a tile below the
// tile count, and a hidden tile only where the level shows hidden tiles.
bool SlotShown(const TMap& level, const Tileset& tileset, const LayerSlot& slot, int layer);

// The parts of cell (x, y) (1-based) that the level's wall-role tiles cover.
std::vector<CellPolygon> WallPartsOfCell(const TMap& level, const Tileset& tileset,
                                         const TileRoles& roles, int x, int y);

// The wall outlines of `region` of a level; the region's edge closes them.
// `skip(x, y)` (1-based), when given, leaves a cell open whatever it holds.
std::vector<WallOutline> TraceWalls(const TMap& level, const Tileset& tileset,
                                    const TileRoles& roles, ExportRegion region,
                                    const std::function<bool(int, int)>& skip = {});

}  // namespace qm
