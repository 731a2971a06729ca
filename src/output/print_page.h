#pragma once
// Drawing one printed page onto a canvas: the title, every cell through the cell
// renderer, and the movement grid. The editor's canvas paints on a printer, a PDF
// or the print preview; tests paint on pictures they inspect.
#include <string>

#include "document/map_records.h"
#include "output/print_layout.h"
#include "render/cell_renderer.h"
#include "tiles/tileset.h"

namespace qm {

// What a page is drawn on. Coordinates are device pixels from the paper's top-left
// corner; every line is black.
class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  virtual PaperDevice Device() const = 0;
  virtual void SetFont(const std::string& face, int points) = 0;
  // Text in the current font with its top-left corner at (x, y).
  virtual void TextAt(int x, int y, const std::string& text) = 0;
  virtual void SetPen(const GridPen& pen) = 0;
  virtual void Line(const GridLine& line) = 0;
  // The picture stretched over `rect`.
  virtual void DrawPicture(const PixelRect& rect, const CellBuffer& picture) = 0;
};

inline constexpr const char* kTitleFontFace = "Ariel";
inline constexpr int kTitleFontPoints = 18;

// What a page shows besides the layout and settings: the level, its tiles and the
// file name for the title.
struct PrintSource {
  const TMap* level = nullptr;
  const Tileset* tileset = nullptr;
  std::string document_file_name;
};

// Draws page `page` (1-based) of `layout`. Each cell is rendered into a picture of
// its own at the printed cell size, drawn and dropped before the next, so one cell
// picture exists at a time however large the print. A canvas that only shows the
// page on screen may ask for pictures no larger than `max_picture_side` pixels
// (0: no limit); they are stretched over the same rectangles.
void DrawPrintPage(PageCanvas& canvas, const PageLayout& layout, const PrintSettings& settings,
                   const PrintSource& source, int page, int max_picture_side = 0,
                   RenderCache* cache = nullptr);

}  // namespace qm
