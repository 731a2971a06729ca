/*
 * Blends or copies RGBA pictures into an RGB target one row at a time. MeasureRgbaSpans records,
 * for each row, where alpha is not 0 and whether that stretch is fully opaque. DrawRgbaAt uses
 * those spans to skip the transparent ends of a row and to copy opaque runs instead of blending
 * them.
 */
#include "render/image_drawing.h"

#include <algorithm>

namespace qm {

void MeasureRgbaSpans(const std::uint8_t* rgba, int width, int height, std::uint16_t* spans) {
  for (int y = 0; y < height; ++y, spans += 3) {
    const std::uint8_t* row = rgba + 4 * static_cast<std::size_t>(y) * width;
    // A row with no visible pixel ends with first and end both equal to width, an empty span that
    // DrawRgbaAt skips.
    int first = 0;
    while (first < width && row[4 * first + 3] == 0) ++first;
    int end = width;
    while (end > first && row[4 * (end - 1) + 3] == 0) --end;
    bool opaque = true;
    for (int x = first; x < end && opaque; ++x) opaque = row[4 * x + 3] == 255;
    spans[0] = static_cast<std::uint16_t>(first);
    spans[1] = static_cast<std::uint16_t>(end);
    spans[2] = opaque ? 1 : 0;
  }
}

void DrawRgbaAt(const std::uint8_t* rgba, PixelRect dest, RgbView target,
                const std::uint16_t* spans) {
  const int w = dest.Width();
  const int x0 = std::max(dest.left, 0);
  const int x1 = std::min(dest.right, target.width);
  const int y0 = std::max(dest.top, 0);
  const int y1 = std::min(dest.bottom, target.height);
  for (int y = y0; y < y1; ++y) {
    int from = x0;
    int to = x1;
    bool opaque = false;
    if (spans != nullptr) {
      // Spans are indexed by the picture's row and shifted by dest.left, so they still hold after
      // dest has been cut to the target.
      const std::uint16_t* span = spans + 3 * (y - dest.top);
      from = std::max(from, dest.left + span[0]);
      to = std::min(to, dest.left + span[1]);
      opaque = span[2] != 0;
    }
    if (from >= to) continue;
    const std::uint8_t* src = rgba + 4 * (static_cast<std::size_t>(y - dest.top) * w +
                                          static_cast<std::size_t>(from - dest.left));
    std::uint8_t* out = target.data + static_cast<std::size_t>(y) * target.stride +
                        3 * static_cast<std::size_t>(from);
    const int n = to - from;
    if (opaque) {
      CopyRgbaRow(src, out, n);
    } else {
      BlendRgbaRow(src, out, n);
    }
  }
}

}  // namespace qm
