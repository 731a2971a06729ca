#pragma once
// The picture of one map cell: the level's background tile, then layers 1 to 8,
// each tile passed through its slot's effect code and rotation and blended by its
// alpha. The map view, printing and export all draw cells through RenderCell.
//
// Caller contract: make a CellBuffer of the target cell's size (it starts white),
// call RenderCell, draw the buffer at the cell's rectangle, then drop or Reset() it.
#include <array>
#include <cstdint>
#include <vector>

#include "document/effect_codes.h"
#include "document/map_document.h"
#include "document/map_records.h"
#include "render/image_transforms.h"
#include "render/render_cache.h"
#include "tiles/png_image.h"
#include "tiles/tileset.h"

namespace qm {

// The picture one cell is drawn into: 8-bit RGB, no alpha, white when made.
class CellBuffer {
 public:
  CellBuffer(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint8_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * Stride(); }
  const std::uint8_t* Row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * Stride();
  }
  std::size_t Stride() const { return 3 * static_cast<std::size_t>(width_); }
  RgbView View() { return {pixels_.data(), width_, height_, Stride()}; }
  // White again, for a caller that draws cell after cell of one size.
  void Reset();

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

// Where an effect code draws its tile in a cell `width` pixels wide and `height`
// high: one to four rectangles, in drawing order.
struct EffectPlacement {
  int count = 0;
  std::array<PixelRect, 4> rects{};
};
EffectPlacement EffectDestinations(int effect, int width, int height);

// Applies the alpha edit of a mask (19 to 33, 55) or opacity (34 to 42) code to an
// image that has an alpha plane; other codes leave it alone. Rows follow the
// image's height and columns its width, so a tile that is not square is masked
// in proportion and never written outside.
void ApplyAlphaEdit(PngImage& image, int effect);

// Draws cell (x, y), 1-based, of `level` into `buffer`. Outside 1 to 72 nothing is
// drawn. `cache` may be nullptr; then every work image is derived for this call
// alone. Throws UserError "Only COLOR_RGBALPHA and COLOR_RGB formats are
// supported" for a rotated tile that is neither RGB nor RGBA once given alpha.
void RenderCell(const TMap& level, const Tileset& tileset, int x, int y, CellBuffer& buffer,
                RenderCache* cache = nullptr);
// The same into the cell's pixels inside a bigger picture (a band of an export, a
// view's block of cells): exactly what would be drawn into a CellBuffer of that
// size holding the same pixels, without the copy. The caller makes them white.
void RenderCell(const TMap& level, const Tileset& tileset, int x, int y, RgbView target,
                RenderCache* cache = nullptr);
// The same for the document's current level.
void RenderCell(const MapDocument& document, const Tileset& tileset, int x, int y,
                CellBuffer& buffer, RenderCache* cache = nullptr);

}  // namespace qm
