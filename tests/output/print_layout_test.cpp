/*
 * Checks the print layout arithmetic: rounding of inch measures, how a paper device, print
 * settings and an area give cell size, cells per page and page count, how pages are numbered and
 * titled, which cells each page holds, and the grid lines drawn for each cell or across a page.
 * ComputePageLayout's result feeds PageCount, PagePositionOf, PageCells, TitlePosition and
 * HexOverlayStrokes, so most tests build a layout first and query it. Layouts that cannot fit a
 * cell throw UserError, and the message names the cause.
 */
#include "output/print_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/errors.h"

namespace qm {
namespace {

// US Letter at 300 pixels an inch, measured from the paper's corner.
constexpr PaperDevice kLetter300{2550, 3300, 300, 300};

// Builds settings from a scale entry: entry 0 is Fit To Page, 1 gives 0.25 inch cells, 4 gives
// 1.00 inch and 6 gives 1.50 inch, as the cases below show.
PrintSettings Scale(int entry, bool title = true) {
  PrintSettings settings;
  settings.scale = entry;
  settings.title = title;
  return settings;
}

// RoundedRatio computes value times numerator over denominator, and an exact half goes to the even
// integer: 25 x 150 / 100 = 37.5 gives 38, but 10 x 85 / 100 = 8.5 gives 8.
TEST(PrintRounding, InchesRoundHalvesToTheEvenNeighbour) {
  struct Case {
    long long value, numerator, denominator;
    int expected;
  } cases[] = {
      {25, 300, 100, 75}, {50, 300, 100, 150}, {25, 150, 100, 38},  // 37.5 -> 38
      {25, 90, 100, 22},                                            // 22.5 -> 22
      {10, 75, 100, 8},                                             // 7.5 -> 8
      {10, 85, 100, 8},                                             // 8.5 -> 8
      {10, 86, 100, 9},   {25, 97, 100, 24},   {4, 9, 8, 4},        // 4.5 -> 4
      {12, 9, 8, 14},                                               // 13.5 -> 14
      {32, 9, 8, 36},     {300, 9, 8, 338},    {0, 9, 8, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundedRatio(c.value, c.numerator, c.denominator), c.expected)
        << c.value << " x " << c.numerator << " / " << c.denominator;
  }
}

TEST(PrintLayout, LayoutsOfTheLetterPage) {
  struct Case {
    const char* name;
    PrintSettings settings;
    ExportRegion area;
    int cell, across, down, pages_across, pages_down, cells_top;
  } cases[] = {
      {"1.00 inch, title", Scale(4), kWholeLevel, 300, 7, 9, 11, 8, 225},
      {"fit to page", Scale(0), kWholeLevel, 31, 72, 94, 1, 1, 225},
      {"3 x 1 selection at fit", Scale(0), {11, 4, 13, 4}, 750, 3, 3, 1, 1, 225},
      {"1.00 inch, no title", Scale(4, false), kWholeLevel, 300, 7, 10, 11, 8, 150},
      {"0.25 inch, no title", Scale(1, false), kWholeLevel, 75, 30, 40, 3, 2, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageLayout layout = ComputePageLayout(kLetter300, c.settings, c.area);
    EXPECT_EQ(layout.margin_left, 150);
    EXPECT_EQ(layout.usable_width, 2250);
    EXPECT_EQ(layout.cell_width, c.cell);
    EXPECT_EQ(layout.cell_height, c.cell);
    EXPECT_EQ(layout.cells_across, c.across);
    EXPECT_EQ(layout.cells_down, c.down);
    EXPECT_EQ(layout.pages_across, c.pages_across);
    EXPECT_EQ(layout.pages_down, c.pages_down);
    // CellsTop is the first cell row's y, below the title band when there is one.
    EXPECT_EQ(layout.CellsTop(), c.cells_top);
  }
}

// With 11 pages across and 8 down, pages are numbered along a row first, so 11 x 8 = 88 sheets.
TEST(PrintLayout, WholeLevelAtOneInchPrintsEightyEightSheets) {
  const PageLayout layout = ComputePageLayout(kLetter300, Scale(4), kWholeLevel);
  ASSERT_EQ(layout.PageCount(), 88);
  EXPECT_FALSE(IsLastPage(layout, 87));
  EXPECT_TRUE(IsLastPage(layout, 88));

  // Page 12 opens the second row of pages: its first cell is column 1, row 10.
  EXPECT_EQ(PagePositionOf(layout, 11), (PagePosition{11, 1}));
  EXPECT_EQ(PagePositionOf(layout, 12), (PagePosition{1, 2}));
  EXPECT_EQ(PageTitle(PagePositionOf(layout, 12), "/home/gm/maps/crypt.map"),
            "[1x / 2y] - crypt.map");
  const std::vector<PageCell> page12 = PageCells(layout, 12);
  ASSERT_EQ(page12.size(), 63u);
  // Rectangles read left, top, right, bottom. Row 10 is the first row of page 12 because each page
  // holds 9 rows.
  EXPECT_EQ(page12.front(), (PageCell{{150, 225, 450, 525}, 1, 10, true}));
  // The last cell is 6 cells right and 8 down from the first: 150 + 6 x 300 = 1950 and 225 + 8 x
  // 300 = 2625.
  EXPECT_EQ(page12.back(), (PageCell{{1950, 2625, 2250, 2925}, 7, 18, true}));

  // The last page holds columns 71 to 77: the five past the level's edge are
  // drawn blank and without grid, and no page is all blank.
  EXPECT_EQ(PagePositionOf(layout, 88), (PagePosition{11, 8}));
  const std::vector<PageCell> page88 = PageCells(layout, 88);
  EXPECT_EQ(page88.front().column, 71);
  EXPECT_EQ(page88.front().row, 64);
  EXPECT_EQ(page88.back().row, 72);
  for (const PageCell& cell : page88) EXPECT_EQ(cell.in_area, cell.column <= 72) << cell.column;
  // Every page must hold at least one cell inside the area, so the page count never rounds up to
  // an empty sheet.
  for (int page = 1; page <= layout.PageCount(); ++page) {
    const std::vector<PageCell> cells = PageCells(layout, page);
    EXPECT_TRUE(
        std::any_of(cells.begin(), cells.end(), [](const PageCell& c) { return c.in_area; }))
        << "page " << page;
  }
}

TEST(PrintLayout, SelectionAtFitShowsTheRowsBelowWithoutGrid) {
  PrintSettings settings = Scale(0);
  settings.selection = true;
  // PrintArea adds one to the view's 0-based corners when the selection is printed.
  const ExportRegion area = PrintArea(settings, 10, 3, 12, 3);  // the view's 0-based cells
  ASSERT_EQ(area, (ExportRegion{11, 4, 13, 4}));
  const PageLayout layout = ComputePageLayout(kLetter300, settings, area);
  ASSERT_EQ(layout.PageCount(), 1);
  const std::vector<PageCell> cells = PageCells(layout, 1);
  // At 750-pixel cells the page fits 3 x 3, so rows 5 and 6 come along, outside the area and
  // without grid.
  ASSERT_EQ(cells.size(), 9u);
  for (const PageCell& cell : cells) {
    EXPECT_EQ(cell.in_area, cell.row == 4) << cell.column << "," << cell.row;
    EXPECT_EQ(CellGridLines(GridStyle::AlignedSquares, cell).empty(), !cell.in_area);
  }
  // Column 13, row 6 is two cells right and two down: 150 + 2 x 750 = 1650 and 225 + 2 x 750 =
  // 1725.
  EXPECT_EQ(cells[8], (PageCell{{1650, 1725, 2400, 2475}, 13, 6, false}));
  // Without the selection setting, the view's cells are ignored and the whole level prints.
  EXPECT_EQ(PrintArea(Scale(0), 10, 3, 12, 3), kWholeLevel);
}

TEST(PrintLayout, TitleTextAndPlace) {
  const PageLayout layout = ComputePageLayout(kLetter300, Scale(4), kWholeLevel);
  EXPECT_EQ(TitlePosition(layout, 300), (PixelPoint{180, 150}));
  EXPECT_EQ(PageTitle({3, 7}, "dungeon.map"), "[3x / 7y] - dungeon.map");
  // A path that is empty or ends in a slash has no file name, so the title is "[Untitled]" with no
  // page position.
  EXPECT_EQ(PageTitle({1, 1}, ""), "[Untitled]");
  EXPECT_EQ(PageTitle({2, 1}, "/tmp/maps/"), "[Untitled]");
}

TEST(PrintLayout, LayoutsThatFitNoCellAreRefusedWithTheirCause) {
  PrintSettings wide_margins = Scale(4);
  wide_margins.left_margin = wide_margins.right_margin = 3;  // 1.50" each
  PrintSettings tall_scale = Scale(6);                       // 1.50"
  struct Case {
    const char* name;
    PaperDevice device;
    PrintSettings settings;
    const char* cause;
  } cases[] = {
      {"margins wider than the paper", {300, 1100, 100, 100}, wide_margins, "margins are too wide"},
      {"title band leaves no room", {850, 100, 100, 100}, Scale(4), "margins are too wide"},
      {"scale larger than the room down", {850, 200, 100, 100}, tall_scale, "scale is too large"},
      {"scale larger than the room across",
       {200, 1100, 100, 100},
       tall_scale,
       "scale is too large"},
      {"more cells than pixels at fit", {110, 1100, 100, 100}, Scale(0), "Fit To Page"},
      {"no resolution", {2550, 3300, 0, 0}, Scale(0), "no paper size or resolution"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ComputePageLayout(c.device, c.settings, kWholeLevel);
      ADD_FAILURE() << "laid out";
    } catch (const UserError& error) {
      EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << error.what();
    }
  }
  // One pixel a cell still prints.
  EXPECT_EQ(ComputePageLayout({172, 1100, 100, 100}, Scale(0, false), kWholeLevel).cell_width, 1);
}

// The cell's rectangle is fixed at 32 pixels square, so only the style and the column or row
// parity change the lines.
PageCell Cell(int column, int row) {
  return {{100, 200, 132, 232}, column, row, true};
}

TEST(PrintGrid, LinesOfEachCellStyle) {
  using Lines = std::vector<GridLine>;
  // The square outline runs clockwise from the top-left corner, each line from one corner to the
  // next.
  const Lines outline = {
      {100, 200, 132, 200}, {132, 200, 132, 232}, {132, 232, 100, 232}, {100, 232, 100, 200}};
  struct Case {
    const char* name;
    GridStyle style;
    PageCell cell;
    Lines expected;
  } cases[] = {
      {"none", GridStyle::None, Cell(1, 1), {}},
      {"aligned squares", GridStyle::AlignedSquares, Cell(1, 1), outline},
      {"offset squares, even row", GridStyle::OffsetSquares, Cell(1, 2), outline},
      {"offset squares, odd row",
       GridStyle::OffsetSquares,
       Cell(1, 1),
       {{100, 200, 132, 200}, {116, 200, 116, 232}}},
      {"crosshairs of 4 pixels at 32",
       GridStyle::CrosshairSquares,
       Cell(5, 5),
       {{100, 200, 104, 200},
        {132, 200, 128, 200},
        {100, 232, 104, 232},
        {132, 232, 128, 232},
        {100, 200, 100, 204},
        {100, 232, 100, 228},
        {132, 200, 132, 204},
        {132, 232, 132, 228}}},
      {"hexes, odd column",
       GridStyle::AlignedHexes,
       Cell(3, 2),
       {{100, 200, 123, 200}, {123, 200, 132, 216}, {132, 216, 123, 232}, {123, 232, 100, 232}}},
      {"hexes, even column",
       GridStyle::AlignedHexes,
       Cell(4, 2),
       {{132, 200, 123, 216}, {123, 216, 132, 232}, {123, 216, 100, 216}}},
      {"overlay is page-wide", GridStyle::HexOverlay, Cell(1, 1), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellGridLines(c.style, c.cell), c.expected) << c.name;
  }
}

// HexOverlayStrokes draws over the whole page instead of per cell, which is why the per-cell case
// for HexOverlay is empty.
TEST(PrintGrid, HexOverlayCoversThePageRowsWithTheMaskingPen) {
  // 32-pixel cells: hexes 36 wide, columns 27 apart.
  PageLayout layout;
  layout.margin_left = 10;
  layout.margin_top = 20;
  layout.title_band = 5;
  layout.cell_width = layout.cell_height = 32;
  layout.cells_across = 3;
  layout.cells_down = 2;
  const GridStrokes overlay = HexOverlayStrokes(layout);
  EXPECT_EQ(overlay.pen, (GridPen{1, PenMode::Mask}));
  // Columns k = 1..4 a row (27 x 3 = 81 <= 96 goes on, 108 > 96 stops), three
  // lines a column.
  ASSERT_EQ(overlay.lines.size(), 2u * 4u * 3u);
  const std::vector<GridLine> first_row(overlay.lines.begin(), overlay.lines.begin() + 6);
  // The row's middle line lies at margin 20 + title band 5 + half of 32 = 41, starting at the left
  // margin x = 10.
  EXPECT_EQ(first_row, (std::vector<GridLine>{{10, 41, 28, 41},
                                              {28, 41, 37, 25},
                                              {28, 41, 37, 57},
                                              {37, 25, 55, 25},
                                              {55, 25, 64, 41},
                                              {64, 41, 55, 57}}));
  EXPECT_EQ(overlay.lines[12], (GridLine{10, 73, 28, 73}));  // second row, y0 = 57

  // Cells too narrow to step across still end.
  layout.cell_width = layout.cell_height = 3;
  // With 3-pixel cells the loop still ends, here after one column in each of the two rows.
  EXPECT_EQ(HexOverlayStrokes(layout).lines.size(), 2u * 3u);
}

}  // namespace
}  // namespace qm
