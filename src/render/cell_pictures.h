#pragma once
// Cell and tile pictures as Qt images, for the widgets that show them. The pixels
// come from the renderer; these only move them into a QImage.
#include <QImage>
#include <cstdint>
#include <vector>

#include "render/cell_renderer.h"
#include "tiles/png_image.h"
#include "tiles/tileset.h"

namespace qm {

// A copy of the buffer as a 24-bit image of the same size.
QImage CellBufferImage(const CellBuffer& buffer);

// `tile` scaled into a white width x height picture with its transparency, as the
// palette and the maplet editor show tiles.
QImage TilePicture(const PngImage& tile, int width, int height);

// A tileset's tile pictures at one size, made when first asked for and kept until
// the tileset's tile list changes. It follows the tileset's revision, so a change
// nobody announced (a load that failed partway) never leaves old tiles on show.
class TilePictureCache {
 public:
  // Tile `tile` as a size x size picture at `scale` device pixels a pixel.
  const QImage& Get(const Tileset& tileset, int tile, int size, int scale);
  void Clear() { pictures_.clear(); }

 private:
  std::vector<QImage> pictures_;
  std::uint64_t revision_ = 0;
};

}  // namespace qm
