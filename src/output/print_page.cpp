/*
 * Draws one page from the layout functions. The title goes into the band when there is one; then
 * each of PageCells' cells is drawn as a rendered picture followed by its own grid lines. The
 * page-wide hex overlay comes last, and its masking pen then gives way to a plain one.
 */
#include "output/print_page.h"

#include <algorithm>
#include <optional>

namespace qm {
namespace {

// The picture drawn for a cell of `width` x `height` device pixels: as large,
// unless the canvas asked for no more than `max_side`, then shrunk evenly.
ImageSize PictureSize(int width, int height, int max_side) {
  const int longer = std::max(width, height);
  // A 300 x 200 cell capped at 100 becomes 100 x 66; a cap of zero or less keeps the full size.
  if (max_side <= 0 || longer <= max_side) return {width, height};
  return {std::max(1, static_cast<int>(1ll * width * max_side / longer)),
          std::max(1, static_cast<int>(1ll * height * max_side / longer))};
}

}  // namespace

void DrawPrintPage(PageCanvas& canvas, const PageLayout& layout, const PrintSettings& settings,
                   const PrintSource& source, int page, int max_picture_side, RenderCache* cache) {
  std::optional<RenderCache> own_cache;
  // Without a cache from the caller, one lives for this page only.
  if (!cache) cache = &own_cache.emplace();

  if (layout.title_band > 0) {
    const PixelPoint at = TitlePosition(layout, canvas.Device().dpi_x);
    canvas.SetFont(kTitleFontFace, kTitleFontPoints);
    canvas.TextAt(at.x, at.y, PageTitle(PagePositionOf(layout, page), source.document_file_name));
  }

  const GridPen thin{1, PenMode::Copy};
  canvas.SetPen(thin);
  const ImageSize picture = PictureSize(layout.cell_width, layout.cell_height, max_picture_side);
  for (const PageCell& cell : PageCells(layout, page)) {
    {
      CellBuffer buffer(picture.width, picture.height);
      if (source.level && source.tileset) {
        RenderCell(*source.level, *source.tileset, cell.column, cell.row, buffer, cache);
      }
      // The picture is drawn before the cell's grid lines so the lines lie on top of it.
      canvas.DrawPicture(cell.rect, buffer);
    }
    for (const GridLine& line : CellGridLines(settings.grid, cell)) canvas.Line(line);
  }

  if (settings.grid == GridStyle::HexOverlay) {
    const GridStrokes overlay = HexOverlayStrokes(layout);
    canvas.SetPen(overlay.pen);
    for (const GridLine& line : overlay.lines) canvas.Line(line);
    canvas.SetPen({0, PenMode::Copy});
  }
}

}  // namespace qm
