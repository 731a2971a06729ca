/*
 * Draws one map cell into an RGB view. ApplyAlphaEdit turns opacity and mask effects into alpha
 * changes, and EffectDestinations gives the sub-rectangles each tile effect fills. RenderCell
 * gathers, for each visible layer from bottom to top, either small scaled copies or the layer's
 * work image from a RenderCache. It then drops the layers beneath the topmost opaque full-cell
 * layer and draws the background, then the rest of the layers in order.
 */
#include "render/cell_renderer.h"

#include <algorithm>

#include "render/image_drawing.h"

namespace qm {
namespace {

// The band of a wall section along an axis of n pixels: t = n div 3, band t + 1 to
// n - 2 - t inclusive.
struct Band {
  int t;
  int lo;
  int hi;
  // For n = 16: t = 5, band rows 6 to 9; for n = 32: t = 10, band 11 to 20; for n = 3 the band is
  // empty (lo 2, hi 0).
  explicit Band(int n) : t(n / 3), lo(n / 3 + 1), hi(n - 2 - n / 3) {}
  bool In(int i) const { return i >= lo && i <= hi; }
};

inline bool MaskKeeps(int effect, int r, int c, int width, int height, const Band& rows,
                      const Band& cols) {
  // Rows count along the height, columns along the width; on a square tile of N
  // pixels both bands are the same and the diagonals are r + c = N - 1 and r = c.
  const long long w = width;
  const long long h = height;
  switch (effect) {
    case EffectMaskUpperLeftDiagonal:
      // Scaling by the other side keeps the diagonal corner to corner on a non-square tile. On N x
      // N this is r + c <= N - 1, so the anti-diagonal itself stays with the upper-left half.
      return r * w + c * h <= w * h - std::max(w, h);
    case EffectMaskLowerRightDiagonal:
      return r * w + c * h > w * h - std::max(w, h);
    case EffectMaskLowerLeftDiagonal:
      // On a square tile this is r > c and the upper-right test is c > r, so the pixels with r = c
      // are cleared by both of these masks.
      return r * w > c * h;
    case EffectMaskUpperRightDiagonal:
      return c * h > r * w;
    case EffectMaskCrossSection:
      return rows.In(r) || cols.In(c);
    case EffectMaskHorizontalSection:
      return rows.In(r);
    case EffectMaskVerticalSection:
      return cols.In(c);
    case EffectMaskUpperTSection:
      // For N = 16 this keeps the horizontal band plus columns 6 to 9 from the top down to row 5,
      // just above the band.
      return rows.In(r) || (cols.In(c) && r <= rows.t);
    case EffectMaskLowerTSection:
      return rows.In(r) || (cols.In(c) && r >= height - 1 - rows.t);
    case EffectMaskLeftTSection:
      return cols.In(c) || (rows.In(r) && c <= cols.t);
    case EffectMaskRightTSection:
      return cols.In(c) || (rows.In(r) && c >= width - 1 - cols.t);
    case EffectMaskUpperLeftSection:
      // The vertical arm runs from the top down to the band's bottom row and the horizontal arm
      // from the left to the band's right column, so the two arms meet in the band crossing; the
      // lower variants start the arm at the band's first row or column instead.
      return (cols.In(c) && r <= height - 2 - rows.t) || (rows.In(r) && c <= width - 2 - cols.t);
    case EffectMaskUpperRightSection:
      return (cols.In(c) && r <= height - 2 - rows.t) || (rows.In(r) && c >= cols.t + 1);
    case EffectMaskLowerLeftSection:
      return (cols.In(c) && r >= rows.t + 1) || (rows.In(r) && c <= width - 2 - cols.t);
    case EffectMaskLowerRightSection:
      return (cols.In(c) && r >= rows.t + 1) || (rows.In(r) && c >= cols.t + 1);
    default:
      // Codes that are not listed keep every pixel.
      return true;
  }
}

std::uint8_t OpacityOf(int effect) {
  // The first opacity code gives 225, and each later code 25 less, e.g. the third gives 175.
  return static_cast<std::uint8_t>(225 - 25 * (effect - EffectTransparent10));
}

}  // namespace

// Negative sizes become 0, an empty buffer; pixels start white.
CellBuffer::CellBuffer(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(3 * static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 255) {}

void CellBuffer::Reset() {
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{255});
}

// Half and quarter are taken from the width alone and also used for y, so the sub-cell squares fit
// a square cell; only the default rectangle uses `height`. For w = 32: h = 16, q = 8, so the
// centre position is {8, 8, 24, 24}.
EffectPlacement EffectDestinations(int effect, int width, int height) {
  const int w = width;
  const int h = w / 2;
  const int q = w / 4;
  const PixelRect ul{0, 0, h, h}, ur{h, 0, w, h}, ll{0, h, h, w}, lr{h, h, w, w};
  auto one = [](PixelRect a) { return EffectPlacement{1, {a}}; };
  auto two = [](PixelRect a, PixelRect b) { return EffectPlacement{2, {a, b}}; };
  auto three = [](PixelRect a, PixelRect b, PixelRect c) { return EffectPlacement{3, {a, b, c}}; };
  switch (effect) {
    case EffectPositionUpperLeft:
      return one(ul);
    case EffectPositionUpperCenter:
      return one({q, 0, q + h, h});
    case EffectPositionUpperRight:
      return one(ur);
    case EffectPositionCenterLeft:
      return one({0, q, h, q + h});
    case EffectPositionCenter:
      return one({q, q, q + h, q + h});
    case EffectPositionCenterRight:
      return one({h, q, w, q + h});
    case EffectPositionLowerLeft:
      return one(ll);
    case EffectPositionLowerCenter:
      return one({q, h, q + h, w});
    case EffectPositionLowerRight:
      return one(lr);
    case EffectTiledFull:
      return EffectPlacement{4, {ul, ur, ll, lr}};
    case EffectTiledHorizontalUpper:
      return two(ul, ur);
    case EffectTiledHorizontalLower:
      return two(ll, lr);
    case EffectTiledVerticalLeft:
      return two(ul, ll);
    case EffectTiledVerticalRight:
      return two(ur, lr);
    case EffectTiledUpperLeftDiagonal:
      return three(ul, ur, ll);
    case EffectTiledUpperRightDiagonal:
      return three(ul, ur, lr);
    case EffectTiledLowerRightDiagonal:
      return three(ur, ll, lr);
    case EffectTiledLowerLeftDiagonal:
      return three(ul, ll, lr);
    case EffectTiledHorizontalCenter:
      return two({0, q, h, q + h}, {h, q, w, q + h});
    case EffectTiledVerticalCenter:
      return two({q, 0, q + h, h}, {q, h, q + h, w});
    default:
      return one({0, 0, width, height});
  }
}

void ApplyAlphaEdit(PngImage& image, int effect) {
  // Effects act only on alpha, so an image without it is left as it is.
  if (!image.HasAlpha() || image.Empty()) return;
  const int width = image.Width();
  const int height = image.Height();
  if (IsOpacity(effect)) {
    const std::uint8_t value = OpacityOf(effect);
    for (int r = 0; r < height; ++r) {
      std::uint8_t* a = image.AlphaRow(r);
      for (int c = 0; c < width; ++c) {
        // Fully transparent pixels stay transparent; every other pixel gets the same alpha.
        if (a[c] != 0) a[c] = value;
      }
    }
    return;
  }
  if (!IsMask(effect)) return;
  const Band rows(height);
  const Band cols(width);
  // For W = 32: t = 10, k = 1, band 11 to 20 kept, columns 9 to 10 and 21 to 22 black at alpha 32,
  // all others alpha 0.
  if (effect == EffectMaskShadedVerticalSection) {
    // The kept band with a thin translucent black edge on either side: the shade
    // columns t - k .. t and W - 1 - t .. W - 1 - t + k, k = t div 6.
    const int k = cols.t / 6;
    // Colour bytes per pixel, used to blacken a shade column in whichever colour layout the image
    // has.
    const int bytes = image.ColorBytesPerPixel();
    auto shaded = [&](int c) {
      return (c >= cols.t - k && c <= cols.t) ||
             (c >= width - 1 - cols.t && c <= width - 1 - cols.t + k);
    };
    for (int r = 0; r < height; ++r) {
      std::uint8_t* colour = image.Row(r);
      std::uint8_t* a = image.AlphaRow(r);
      for (int c = 0; c < width; ++c) {
        if (cols.In(c)) continue;
        if (shaded(c)) {
          std::fill_n(colour + bytes * c, bytes, std::uint8_t{0});
          a[c] = 32;
        } else {
          a[c] = 0;
        }
      }
    }
    return;
  }
  // One loop per mask, so that the choice of mask is made once per image rather
  // than once per pixel.
  auto clear_outside = [&](auto keeps) {
    for (int r = 0; r < height; ++r) {
      std::uint8_t* a = image.AlphaRow(r);
      for (int c = 0; c < width; ++c) {
        if (!keeps(r, c)) a[c] = 0;
      }
    }
  };
  switch (effect) {
#define QM_MASK_CASE(code)                                                                         \
  case code:                                                                                       \
    clear_outside([&](int r, int c) { return MaskKeeps(code, r, c, width, height, rows, cols); }); \
    break;
    // Each case passes its code as a constant, so its lambda fixes which test MaskKeeps runs.
    QM_MASK_CASE(EffectMaskUpperLeftDiagonal)
    QM_MASK_CASE(EffectMaskLowerRightDiagonal)
    QM_MASK_CASE(EffectMaskLowerLeftDiagonal)
    QM_MASK_CASE(EffectMaskUpperRightDiagonal)
    QM_MASK_CASE(EffectMaskCrossSection)
    QM_MASK_CASE(EffectMaskHorizontalSection)
    QM_MASK_CASE(EffectMaskVerticalSection)
    QM_MASK_CASE(EffectMaskUpperTSection)
    QM_MASK_CASE(EffectMaskLowerTSection)
    QM_MASK_CASE(EffectMaskLeftTSection)
    QM_MASK_CASE(EffectMaskRightTSection)
    QM_MASK_CASE(EffectMaskUpperLeftSection)
    QM_MASK_CASE(EffectMaskUpperRightSection)
    QM_MASK_CASE(EffectMaskLowerLeftSection)
    QM_MASK_CASE(EffectMaskLowerRightSection)
#undef QM_MASK_CASE
    default:
      // Mask codes that are not listed here leave the image unchanged.
      break;
  }
}

void RenderCell(const TMap& level, const Tileset& tileset, int x, int y, CellBuffer& buffer,
                RenderCache* cache) {
  RenderCell(level, tileset, x, y, buffer.View(), cache);
}

void RenderCell(const TMap& level, const Tileset& tileset, int x, int y, RgbView view,
                RenderCache* cache) {
  // Coordinates are 1-based; a cell off the map leaves the view untouched.
  if (x < 1 || x > MapSize || y < 1 || y > MapSize) return;
  // With no cache given, a local one is used and discarded when this call returns.
  RenderCache local(~std::size_t{0});
  RenderCache& work = cache ? *cache : local;
  // All lookups for this cell go through `cell`; DoneLooking is called once every layer has been
  // gathered and before any drawing.
  RenderCache::Cell cell(work, tileset);

  const int width = view.width;
  const int height = view.height;
  const int tile_count = tileset.TileCount();
  const PixelRect full{0, 0, width, height};

  // Per layer, what each of its rectangles is drawn from: a scaled copy for small
  // rectangles, the work image otherwise.
  struct Layer {
    EffectPlacement placement;
    std::array<const std::uint8_t*, 4> scaled{};
    std::array<const std::uint16_t*, 4> spans{};
    const PngImage* image = nullptr;
    bool covers = false;  // opaque over the whole cell: nothing beneath it shows
  };
  std::array<Layer, kLayerCount> layers;
  int count = 0;
  for (int s = 0; s < kLayerCount; ++s) {
    if (!level.LayerVisible(s)) continue;
    const LayerSlot slot = level.Slot(x, y, s);
    const int t = slot.TileIndex;
    // Tile 0 is an empty slot; indices past the tileset are skipped too.
    if (t == 0 || t >= tile_count) continue;
    Layer layer;
    layer.placement = EffectDestinations(slot.TileEffect, width, height);
    if (level.ShowHidden() == 0 && tileset.Properties(t).Hidden()) continue;
    bool drawn = false;
    bool opaque = true;
    for (int r = 0; r < layer.placement.count; ++r) {
      const PixelRect rect = layer.placement.rects[static_cast<std::size_t>(r)];
      if (rect.Width() <= 0 || rect.Height() <= 0) continue;
      // A small rectangle gets a scaled copy of its own size. Larger ones all share the layer's
      // one work image, fetched only once.
      if (rect.Width() * rect.Height() <= RenderCache::kScaledMaxPixels) {
        const RenderCache::Scaled scaled = cell.GetScaled(
            tileset, t, slot.TileEffect, slot.TileRotation, rect.Width(), rect.Height(), width);
        layer.scaled[static_cast<std::size_t>(r)] = scaled.pixels;
        layer.spans[static_cast<std::size_t>(r)] = scaled.spans;
        drawn = drawn || scaled.pixels != nullptr;
        opaque = opaque && scaled.opaque;
      } else {
        if (layer.image == nullptr) {
          const RenderCache::Work w =
              cell.Get(tileset, t, slot.TileEffect, slot.TileRotation, width);
          // Without a work image the rest of this layer's rectangles are not gathered; copies
          // already found still count as drawn.
          if (w.image == nullptr) break;
          layer.image = w.image;
          opaque = opaque && w.opaque;
        }
        drawn = true;
      }
    }
    // A layer with nothing to draw takes no place in `layers`.
    if (!drawn) continue;
    // Only a single full-cell rectangle whose sources are all opaque hides what is beneath it.
    layer.covers = opaque && layer.placement.count == 1 && layer.placement.rects[0] == full;
    layers[static_cast<std::size_t>(count++)] = layer;
  }

  cell.DoneLooking();

  // Layers under the topmost opaque full-cell layer are overwritten pixel for
  // pixel, so drawing starts there.
  int first = 0;
  // Searching from the top finds the highest covering layer; with none, drawing starts at layer 0.
  for (int i = count - 1; i >= 0; --i) {
    if (layers[static_cast<std::size_t>(i)].covers) {
      first = i;
      break;
    }
  }
  // `first` is also 0 when no layer covers, so layer 0's own flag decides.
  const bool covered = count > 0 && layers[static_cast<std::size_t>(first)].covers;
  const int background = level.BackgroundTile();
  // The background is skipped when a layer covers the cell; background 0 means none.
  if (!covered && background != 0 && background < tile_count) {
    DrawImageScaled(tileset.Image(background), full, view);
  }
  for (int i = first; i < count; ++i) {
    const Layer& layer = layers[static_cast<std::size_t>(i)];
    for (int r = 0; r < layer.placement.count; ++r) {
      const PixelRect rect = layer.placement.rects[static_cast<std::size_t>(r)];
      // A small rectangle without a scaled copy falls back to the layer's work image, if one was
      // fetched for a larger rectangle.
      if (const std::uint8_t* scaled = layer.scaled[static_cast<std::size_t>(r)]) {
        DrawRgbaAt(scaled, rect, view, layer.spans[static_cast<std::size_t>(r)]);
      } else if (layer.image != nullptr) {
        DrawImageScaled(*layer.image, rect, view);
      }
    }
  }
}

void RenderCell(const MapDocument& document, const Tileset& tileset, int x, int y,
                CellBuffer& buffer, RenderCache* cache) {
  // Draws the document's current level.
  RenderCell(document.Current(), tileset, x, y, buffer, cache);
}

}  // namespace qm
