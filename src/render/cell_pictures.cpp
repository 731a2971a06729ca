/*
 * Moves renderer pixels into QImages and keeps one lazily made picture per tile, rebuilt whenever
 * the tileset's revision or tile count changes.
 */
#include "render/cell_pictures.h"

#include <cstring>

#include "render/image_drawing.h"

namespace qm {

QImage CellBufferImage(const CellBuffer& buffer) {
  QImage image(buffer.Width(), buffer.Height(), QImage::Format_RGB888);
  for (int y = 0; y < buffer.Height(); ++y)
    std::memcpy(image.scanLine(y), buffer.Row(y), buffer.Stride());
  return image;
}

QImage TilePicture(const PngImage& tile, int width, int height) {
  // A zero or negative size gives a null image.
  if (width <= 0 || height <= 0) return {};
  CellBuffer buffer(width, height);
  // An empty tile leaves the picture plain white.
  if (!tile.Empty()) DrawImageScaled(tile, {0, 0, width, height}, buffer.View());
  return CellBufferImage(buffer);
}

const QImage& TilePictureCache::Get(const Tileset& tileset, int tile, int size, int scale) {
  // Either change discards every kept picture at once.
  if (revision_ != tileset.Revision() ||
      pictures_.size() != static_cast<std::size_t>(tileset.TileCount())) {
    pictures_.assign(static_cast<std::size_t>(tileset.TileCount()), QImage());
    revision_ = tileset.Revision();
  }
  QImage& picture = pictures_[static_cast<std::size_t>(tile)];
  // Size and scale are not part of the key: a tile's first picture is returned for later sizes
  // until the cache is emptied.
  if (picture.isNull()) {
    picture = TilePicture(tileset.Image(tile), size * scale, size * scale);
    picture.setDevicePixelRatio(scale);
  }
  return picture;
}

}  // namespace qm
