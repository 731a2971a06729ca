// Draws cells of a small random tileset from random cell bytes: every effect code
// and rotation byte, hidden tiles, hidden layers and a background, at random cell
// sizes, through RenderCell (without a cache and with one kept across the cells)
// and through the area renderer. All three must give the same pixels, and a
// failure (a turned greyscale tile) must be the same failure everywhere. Tiles
// are at most 48 pixels a side and cells at most 100, so one input stays fast.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/errors.h"
#include "render/area_renderer.h"
#include "render/cell_renderer.h"
#include "tiles/tileset.h"

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return size_ == 0 ? 0 : data_[at_++ % size_]; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

qm::PngImage MakeTile(Bytes& in) {
  static constexpr qm::PngColorType kTypes[] = {qm::PngColorType::RGBA, qm::PngColorType::RGB,
                                                qm::PngColorType::Palette, qm::PngColorType::Grey,
                                                qm::PngColorType::GreyAlpha};
  const qm::PngColorType type = kTypes[in.Next() % 5];
  const int width = 1 + in.Next() % 48;
  const int height = 1 + in.Next() % 48;
  qm::PngImage image = qm::PngImage::Blank(type, width, height);
  for (int y = 0; y < height; ++y) {
    for (std::size_t i = 0; i < image.RowBytes(); ++i) image.Row(y)[i] = in.Next();
    if (image.HasAlpha()) {
      for (int x = 0; x < width; ++x) image.AlphaRow(y)[x] = in.Next();
    }
  }
  if (type == qm::PngColorType::Palette) {
    // Fewer entries than indices, so that indices past the palette occur.
    std::vector<qm::PngRgb> palette(1 + in.Next() % 255);
    std::vector<std::uint8_t> alpha(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) {
      palette[i] = {in.Next(), in.Next(), in.Next()};
      alpha[i] = in.Next();
    }
    image.SetPalette(std::move(palette), std::move(alpha));
  }
  return image;
}

constexpr int kCells = 3;  // a kCells x kCells block of the level

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  Bytes in(data, size);
  qm::Tileset tileset;
  const int tiles = 1 + in.Next() % 5;
  for (int t = 0; t < tiles; ++t) {
    qm::TTileProperties properties;
    properties.SetHidden(in.Next() % 4 == 0 ? 1 : 0);
    tileset.AddTile(MakeTile(in), properties);
  }
  const int cell = 1 + in.Next() % 100;
  auto level = std::make_unique<qm::TMap>("Fuzz");
  for (int layer = 0; layer < qm::kLayerCount; ++layer) {
    level->SetLayerVisible(layer, in.Next() % 8 != 0);
  }
  level->SetShowHidden(in.Next() % 2);
  level->SetBackgroundTile(in.Next() % (tiles + 1));
  for (int x = 1; x <= kCells; ++x) {
    for (int y = 1; y <= kCells; ++y) {
      for (int layer = 0; layer < qm::kLayerCount; ++layer) {
        const std::uint8_t tile = in.Next();
        level->SetSlot(x, y, layer,
                       {static_cast<std::uint16_t>(tile % (tiles + 2)), in.Next(), in.Next()});
      }
    }
  }

  const std::size_t stride = 3 * static_cast<std::size_t>(cell) * kCells;
  std::vector<std::uint8_t> single(stride * cell * kCells, 255);
  std::vector<std::uint8_t> kept(single.size(), 255);
  std::string single_failure, kept_failure;
  qm::RenderCache cache;
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 1; y <= kCells; ++y) {
      for (int x = 1; x <= kCells; ++x) {
        const std::size_t at =
            stride * cell * (y - 1) + 3 * static_cast<std::size_t>(cell) * (x - 1);
        const qm::RgbView one{single.data() + at, cell, cell, stride};
        const qm::RgbView two{kept.data() + at, cell, cell, stride};
        if (pass == 1) {
          for (int r = 0; r < cell; ++r) std::memset(two.data + r * stride, 255, 3 * cell);
        }
        try {
          if (pass == 0) qm::RenderCell(*level, tileset, x, y, one);
        } catch (const qm::UserError& error) {
          single_failure = error.what();
        }
        try {
          qm::RenderCell(*level, tileset, x, y, two, &cache);
        } catch (const qm::UserError& error) {
          kept_failure = error.what();
        }
      }
    }
  }
  if (single != kept || single_failure != kept_failure) std::abort();

  std::vector<std::uint8_t> area(single.size(), 0);
  qm::AreaRenderer renderer(2);
  const auto failure = renderer.Render(*level, tileset, {0, 0, kCells, kCells}, cell,
                                       {area.data(), cell * kCells, cell * kCells, stride});
  if (failure.value_or("") != single_failure || area != single) std::abort();
  return 0;
}
