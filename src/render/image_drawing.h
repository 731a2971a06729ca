#pragma once
// Drawing into a cell's pixels: tile and work images through the scaler of
// tiles/png_drawing.h, and pictures the render cache has already scaled to their
// rectangle. Every surface that shows map cells gets its pixels from here,
// through the cell renderer.
#include <cstdint>

#include "render/image_transforms.h"
#include "tiles/png_drawing.h"

namespace qm {

// Blends a picture of exactly dest's size, 4 bytes a pixel (R, G, B, alpha), into
// `target` at `dest`, cut to the target, with DrawImageScaled's arithmetic.
// `spans`, when given, holds per row the first and one past the last pixel whose
// alpha is not 0, plus 1 in a third entry when all pixels between are opaque;
// drawing skips the rest, which it would leave unchanged anyway.
void DrawRgbaAt(const std::uint8_t* rgba, PixelRect dest, RgbView target,
                const std::uint16_t* spans = nullptr);
// Fills `spans` (3 entries a row) for DrawRgbaAt.
void MeasureRgbaSpans(const std::uint8_t* rgba, int width, int height, std::uint16_t* spans);

}  // namespace qm
