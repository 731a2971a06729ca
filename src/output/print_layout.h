#pragma once
// How a level, or the selected part of it, lies on printed pages: the device's
// paper and resolution, the four margins, the scale, the title band and the print
// area give the cell size, the cells a page holds, the grid of pages, and for each
// page its title, the rectangle and level cell of every cell drawn and the strokes
// of the movement grid. All of it is integer arithmetic in device pixels.
#include <array>
#include <string>
#include <vector>

#include "output/image_export.h"
#include "render/image_transforms.h"

namespace qm {

// The lists of the "Print Properties" dialog, by entry index.
enum class GridStyle {
  None = 0,
  AlignedSquares = 1,
  OffsetSquares = 2,
  CrosshairSquares = 3,
  AlignedHexes = 4,
  HexOverlay = 5,
};
inline constexpr int kScaleEntryCount = 7;   // 0 "Fit To Page", then 0.25" to 1.50"
inline constexpr int kMarginEntryCount = 4;  // 0.25", 0.50", 1.00", 1.50"
inline constexpr int kGridStyleCount = 6;

// What the dialog holds, as entry indices.
struct PrintSettings {
  int scale = 0;  // 0 = fit to page
  bool title = true;
  bool selection = false;  // print the view's selection instead of the whole level
  int left_margin = 1;
  int top_margin = 1;
  int right_margin = 1;
  int bottom_margin = 1;
  GridStyle grid = GridStyle::None;
};

// Hundredths of an inch of a margin or scale entry; the scale's entry 0 (fit to
// page) has none and gives 0.
int MarginHundredths(int entry);
int ScaleHundredths(int entry);

// value x numerator / denominator rounded to the nearest integer, a half to the
// even neighbour. Inches become device pixels this way.
int RoundedRatio(long long value, long long numerator, long long denominator);
// `hundredths` of an inch at `dpi` device pixels an inch.
inline int InchesToPixels(int hundredths, int dpi) {
  return RoundedRatio(hundredths, dpi, 100);
}

// The page a canvas offers: the whole paper in device pixels, measured from its
// top-left corner, and the device's resolution.
struct PaperDevice {
  int width = 0;
  int height = 0;
  int dpi_x = 0;
  int dpi_y = 0;
};

// The print area of the settings: the whole level, or the view's selection
// (0-based, inclusive; already cut to the grid) as 1-based columns and rows.
ExportRegion PrintArea(const PrintSettings& settings, int left, int top, int right, int bottom);

struct PageLayout {
  ExportRegion area;
  int margin_left = 0;
  int margin_top = 0;
  int margin_right = 0;
  int margin_bottom = 0;
  int title_band = 0;  // 0 without a title
  int usable_width = 0;
  int usable_height = 0;
  int cell_width = 0;
  int cell_height = 0;
  int cells_across = 0;  // a page's columns of cells
  int cells_down = 0;    // a page's rows of cells
  int pages_across = 0;
  int pages_down = 0;
  int PageCount() const { return pages_across * pages_down; }
  // The top of the first row of cells.
  int CellsTop() const { return margin_top + title_band; }
};

// The layout of a print, or UserError naming why not one cell fits a page: margins
// (and title band) that leave no room, a fixed scale larger than the room, or a
// print area with more cells than the room has pixels at "Fit To Page".
PageLayout ComputePageLayout(const PaperDevice& device, const PrintSettings& settings,
                             ExportRegion area);

// A page's place in the grid of pages: 1-based column and row. Pages run left to
// right, `pages_across` to a row, then top to bottom.
struct PagePosition {
  int column = 1;
  int row = 1;
  bool operator==(const PagePosition&) const = default;
};
PagePosition PagePositionOf(const PageLayout& layout, int page);
inline bool IsLastPage(const PageLayout& layout, int page) {
  return page >= layout.PageCount();
}

// The title line: "[" column "x / " row "y] - " and the file's name without its
// directory, or "[Untitled]" for a map without a file.
std::string PageTitle(PagePosition position, const std::string& document_file_name);
// Where the title's top-left corner goes: a tenth of an inch right of the left
// margin, on the top margin.
struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};
PixelPoint TitlePosition(const PageLayout& layout, int dpi_x);

// One cell drawn on a page: its rectangle and the 1-based level cell. Cells past
// the print area are drawn without grid; cells past the level are left white.
struct PageCell {
  PixelRect rect;
  int column = 0;
  int row = 0;
  bool in_area = false;
  bool operator==(const PageCell&) const = default;
};
// Every cell of the page, row by row, left to right within a row.
std::vector<PageCell> PageCells(const PageLayout& layout, int page);

// A black line from (x0, y0) to (x1, y1) in device pixels.
struct GridLine {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  bool operator==(const GridLine&) const = default;
};
// Copy draws the pen's colour; Mask keeps the darker of line and page, so a line
// over a dark picture never lightens it.
enum class PenMode { Copy, Mask };
struct GridPen {
  int width = 1;  // device pixels; 0 is the thinnest line the device draws
  PenMode mode = PenMode::Copy;
  bool operator==(const GridPen&) const = default;
};
struct GridStrokes {
  GridPen pen;
  std::vector<GridLine> lines;
};

// The grid lines of one cell for the styles drawn cell by cell (squares, offset
// squares, crosshairs, aligned hexes); none for "None", "Hex Overlay" and cells
// outside the print area.
std::vector<GridLine> CellGridLines(GridStyle style, const PageCell& cell);
// The page-wide "Hex Overlay" drawn after every cell, with the masking pen.
GridStrokes HexOverlayStrokes(const PageLayout& layout);

}  // namespace qm
