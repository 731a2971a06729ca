/*
 * Turns the dialog's entry indices into device-pixel page geometry: margins and scale become
 * pixels through RoundedRatio, and ComputePageLayout derives the cell size, the cells a page holds
 * and the grid of pages. The per-page functions read only that PageLayout. Pages are 1-based and
 * run left to right, then down; PageCells places a page's cells, and CellGridLines or
 * HexOverlayStrokes give its grid strokes, all relying on the positive sizes ComputePageLayout
 * guarantees.
 */
#include "output/print_layout.h"

#include <algorithm>

#include "common/errors.h"
#include "common/file_io.h"
#include "document/map_records.h"

namespace qm {
namespace {

// Indexed by margin entry; entry 1 (0.50") is 150 pixels at 300 dpi.
constexpr int kMarginHundredths[kMarginEntryCount] = {25, 50, 100, 150};
constexpr int kScaleHundredths[kScaleEntryCount] = {0, 25, 50, 75, 100, 125, 150};
constexpr int kTitleBandHundredths = 25;
constexpr int kTitleIndentHundredths = 10;

// An out-of-range entry takes the nearest valid one: -1 gives 0, and 9 with four entries gives 3.
int Entry(int entry, int count) {
  return std::clamp(entry, 0, count - 1);
}

// Ceiling for a >= 0 and b > 0: 40 columns at 7 a page give (40 + 6) / 7 = 6.
int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

int MarginHundredths(int entry) {
  return kMarginHundredths[Entry(entry, kMarginEntryCount)];
}
int ScaleHundredths(int entry) {
  return kScaleHundredths[Entry(entry, kScaleEntryCount)];
}

// Callers here pass positive denominators. For 3 x 1 / 2 the quotient is 1 and the remainder 1;
// twice the remainder equals 2 and 1 is odd, so the result is 2. 1 x 1 / 2 stays 0, and -3 x 1 / 2
// floors to -2 and stays there.
int RoundedRatio(long long value, long long numerator, long long denominator) {
  const long long product = value * numerator;
  long long quotient = product / denominator;
  long long remainder = product % denominator;
  if (remainder < 0) {  // floor division for negative products
    remainder += denominator;
    --quotient;
  }
  const long long twice = 2 * remainder;
  if (twice > denominator || (twice == denominator && quotient % 2 != 0)) ++quotient;
  return static_cast<int>(quotient);
}

// A selection of columns 0..4 and rows 2..3 becomes columns 1..5 and rows 3..4.
ExportRegion PrintArea(const PrintSettings& settings, int left, int top, int right, int bottom) {
  if (!settings.selection) return kWholeLevel;
  return {left + 1, top + 1, right + 1, bottom + 1};
}

PageLayout ComputePageLayout(const PaperDevice& device, const PrintSettings& settings,
                             ExportRegion area) {
  if (device.width <= 0 || device.height <= 0 || device.dpi_x <= 0 || device.dpi_y <= 0) {
    throw UserError("The printer reports no paper size or resolution, so nothing can be printed.");
  }
  PageLayout layout;
  layout.area = area;
  // Letter paper at 300 dpi is 2550 x 3300 pixels; every margin at entry 1 (150 px) and a 75 px
  // title band leave 2250 x 2925.
  layout.margin_left = InchesToPixels(MarginHundredths(settings.left_margin), device.dpi_x);
  layout.margin_right = InchesToPixels(MarginHundredths(settings.right_margin), device.dpi_x);
  layout.margin_top = InchesToPixels(MarginHundredths(settings.top_margin), device.dpi_y);
  layout.margin_bottom = InchesToPixels(MarginHundredths(settings.bottom_margin), device.dpi_y);
  layout.title_band = settings.title ? InchesToPixels(kTitleBandHundredths, device.dpi_y) : 0;
  layout.usable_width = device.width - layout.margin_left - layout.margin_right;
  layout.usable_height =
      device.height - layout.margin_top - layout.margin_bottom - layout.title_band;
  if (layout.usable_width <= 0 || layout.usable_height <= 0) {
    throw UserError(
        "The margins are too wide for the paper: no room is left on the page to print the map. "
        "Choose narrower margins.");
  }
  const int columns = area.Columns();
  const int rows = area.Rows();
  if (settings.scale == 0) {
    // One side serves both axes, so cells are square in pixels: 40 x 30 cells give min(2250 / 40,
    // 2925 / 30) = min(56, 97) = 56.
    const int side = std::min(layout.usable_width / columns, layout.usable_height / rows);
    if (side == 0) {
      throw UserError(
          "At \"Fit To Page\" the print area has more cells than the page has pixels between "
          "its margins: the margins are too wide for the paper. Choose narrower margins or a "
          "fixed scale.");
    }
    layout.cell_width = side;
    layout.cell_height = side;
  } else {
    layout.cell_width = InchesToPixels(ScaleHundredths(settings.scale), device.dpi_x);
    layout.cell_height = InchesToPixels(ScaleHundredths(settings.scale), device.dpi_y);
  }
  // Leftover pixels are dropped: 300-pixel cells give 7 across and 9 down. At fit to page a count
  // can exceed the area (52 rows for 30), and PageCells marks those extra cells as outside it.
  layout.cells_across = layout.usable_width / layout.cell_width;
  layout.cells_down = layout.usable_height / layout.cell_height;
  if (layout.cells_across == 0 || layout.cells_down == 0) {
    throw UserError(
        "The scale is too large for the paper and margins: not one map cell fits on a page. "
        "Choose a smaller scale or narrower margins.");
  }
  // 40 x 30 cells at 7 x 9 a page give 6 x 4 = 24 pages.
  layout.pages_across = CeilDiv(columns, layout.cells_across);
  layout.pages_down = CeilDiv(rows, layout.cells_down);
  return layout;
}

// With 6 pages across, page 8 is row CeilDiv(8, 6) = 2 and column 8 - 6 = 2, while page 6 is row
// 1, column 6.
PagePosition PagePositionOf(const PageLayout& layout, int page) {
  const int row = CeilDiv(page, layout.pages_across);
  return {page - (row - 1) * layout.pages_across, row};
}

std::string PageTitle(PagePosition position, const std::string& document_file_name) {
  const std::string name = FileNameOf(document_file_name);
  if (name.empty()) return "[Untitled]";
  return "[" + std::to_string(position.column) + "x / " + std::to_string(position.row) + "y] - " +
         name;
}

PixelPoint TitlePosition(const PageLayout& layout, int dpi_x) {
  return {layout.margin_left + InchesToPixels(kTitleIndentHundredths, dpi_x), layout.margin_top};
}

// Every page holds the full grid, including the last page in a row or column. With area columns
// 1..40 and 7 cells across, page column 6 covers 36..42, so columns 41 and 42 are outside the
// area. A page never starts before the area, so only the last column and row are checked.
std::vector<PageCell> PageCells(const PageLayout& layout, int page) {
  const PagePosition position = PagePositionOf(layout, page);
  const int first_column = layout.area.first_column + (position.column - 1) * layout.cells_across;
  const int first_row = layout.area.first_row + (position.row - 1) * layout.cells_down;
  const int left = layout.margin_left;
  const int top = layout.CellsTop();
  const int cw = layout.cell_width;
  const int ch = layout.cell_height;
  std::vector<PageCell> cells;
  cells.reserve(static_cast<std::size_t>(layout.cells_across) *
                static_cast<std::size_t>(layout.cells_down));
  for (int r = 0; r < layout.cells_down; ++r) {
    for (int c = 0; c < layout.cells_across; ++c) {
      PageCell cell;
      cell.rect = {left + c * cw, top + r * ch, left + (c + 1) * cw, top + (r + 1) * ch};
      cell.column = first_column + c;
      cell.row = first_row + r;
      cell.in_area = cell.column <= layout.area.last_column && cell.row <= layout.area.last_row;
      cells.push_back(cell);
    }
  }
  return cells;
}

std::vector<GridLine> CellGridLines(GridStyle style, const PageCell& cell) {
  if (!cell.in_area) return {};
  const int l = cell.rect.left;
  const int t = cell.rect.top;
  const int r = cell.rect.right;
  const int b = cell.rect.bottom;
  const int cw = cell.rect.Width();
  const std::vector<GridLine> outline = {{l, t, r, t}, {r, t, r, b}, {r, b, l, b}, {l, b, l, t}};
  switch (style) {
    case GridStyle::AlignedSquares:
      return outline;
    case GridStyle::OffsetSquares: {
      // Rows are 1-based: even rows get the full outline, and odd rows get only the top edge and a
      // line halfway across, which sets their divisions half a cell from the rows around them.
      if (cell.row % 2 == 0) return outline;
      const int middle = l + cw / 2;
      return {{l, t, r, t}, {middle, t, middle, b}};
    }
    case GridStyle::CrosshairSquares: {
      // Each corner gets two ticks an eighth of the width long: 37 pixels for a 300-pixel cell.
      const int d = cw / 8;
      return {{l, t, l + d, t}, {r, t, r - d, t}, {l, b, l + d, b}, {r, b, r - d, b},
              {l, t, l, t + d}, {l, b, l, b - d}, {r, t, r, t + d}, {r, b, r, b - d}};
    }
    case GridStyle::AlignedHexes: {
      const int a = cw / 4;
      const int s = cw / 32;
      const int h = cw / 2;
      // For a 300-pixel cell the notch lies 75 + 9 = 84 pixels left of the right edge. Odd columns
      // draw a half-hexagon pointing right, and even columns a V opening right plus a mid-height
      // line to the left edge.
      const int notch = r - a - s;
      if (cell.column % 2 != 0) {
        return {{l, t, notch, t}, {notch, t, r, t + h}, {r, t + h, notch, b}, {notch, b, l, b}};
      }
      return {{r, t, notch, t + h}, {notch, t + h, r, b}, {notch, t + h, l, t + h}};
    }
    case GridStyle::None:
    case GridStyle::HexOverlay:
      // Hex Overlay is drawn page-wide by HexOverlayStrokes, not cell by cell.
      break;
  }
  return {};
}

GridStrokes HexOverlayStrokes(const PageLayout& layout) {
  GridStrokes strokes;
  strokes.pen = {1, PenMode::Mask};
  // A 300-pixel cell gives 2700 / 8 = 337.5, rounded to the even 338; then q = 84, step = 252 and
  // half = 169.
  const int width = RoundedRatio(layout.cell_width, 9, 8);  // 1.125 cells
  const int q = width / 4;
  const int step = 3 * q;
  const int half = width / 2;
  const long long span = 1ll * layout.cells_across * layout.cell_width;
  for (int r = 0; r < layout.cells_down; ++r) {
    const int y0 = layout.CellsTop() + r * layout.cell_height;
    const int ym = y0 + layout.cell_height / 2;
    const int y1 = y0 + layout.cell_height;
    // Odd columns draw a mid-height line with diagonals to the row's top and bottom, and even
    // columns a top line zigzagging through mid-height to the bottom. With 7 cells of 300 the span
    // is 2100, so the loop stops after k = 9, because 252 x 9 = 2268 exceeds it.
    for (int k = 1;; ++k) {
      const int x = layout.margin_left + (k - 1) * step;
      if (k % 2 != 0) {
        strokes.lines.push_back({x, ym, x + half, ym});
        strokes.lines.push_back({x + half, ym, x + step, y0});
        strokes.lines.push_back({x + half, ym, x + step, y1});
      } else {
        strokes.lines.push_back({x, y0, x + half, y0});
        strokes.lines.push_back({x + half, y0, x + step, ym});
        strokes.lines.push_back({x + step, ym, x + half, y1});
      }
      // Cells under four pixels wide make the step 0; the columns would then never
      // advance across the page, so one column is all there is.
      if (step == 0 || 1ll * step * k > span) break;
    }
  }
  return strokes;
}

}  // namespace qm
