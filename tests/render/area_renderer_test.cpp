#include "render/area_renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/byte_stream.h"
#include "common/errors.h"

#include "render/render_support.h"

namespace qm {
namespace {

constexpr int kCell = 6;

// A level whose cells all differ, drawn from a few tiles under several effects
// and rotations, so a cell drawn at the wrong place or with the wrong cache shows.
struct Fixture {
  Tileset tiles;
  std::unique_ptr<TMap> level = std::make_unique<TMap>("Area");
  Fixture() {
    tiles.AddTile(PngImage::Blank(PngColorType::RGBA, 1, 1), TTileProperties());
    for (int n = 1; n <= 4; ++n) test::AddTile(tiles, test::PatternTile(8 + n, 8 + 2 * n));
    for (int x = 1; x <= MapSize; ++x) {
      for (int y = 1; y <= MapSize; ++y) {
        const int mix = x * 7 + y * 3;
        level->SetSlot(x, y, 0, {static_cast<std::uint16_t>(1 + mix % 4), 0, 0});
        level->SetSlot(
            x, y, 1,
            {static_cast<std::uint16_t>(1 + (mix / 4) % 4),
             static_cast<std::uint8_t>((mix % 3) * 45), static_cast<std::uint8_t>(mix % 49)});
      }
    }
  }
};

std::vector<std::uint8_t> Render(const Fixture& f, int threads, CellBlock block, int width,
                                 int height, const GridSelection* selection) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3, 77);
  AreaRenderer renderer(threads);
  const auto failure = renderer.Render(*f.level, f.tiles, block, kCell,
                                       {pixels.data(), width, height, 3u * width}, selection);
  EXPECT_FALSE(failure) << *failure;
  return pixels;
}

TEST(AreaRenderer, EveryCellIsWhatRenderCellDrawsAtItsPlaceOnAnyNumberOfThreads) {
  const Fixture f;
  const CellBlock block{60, 50, 12, 9};
  const int width = block.columns * kCell - 4;  // the last column and row are cut
  const int height = block.rows * kCell - 1;
  const auto one = Render(f, 1, block, width, height, nullptr);
  for (int threads : {2, 3, 4}) EXPECT_EQ(Render(f, threads, block, width, height, nullptr), one);

  for (int r = 0; r < block.rows; ++r) {
    for (int c = 0; c < block.columns; ++c) {
      CellBuffer cell(kCell, kCell);
      RenderCell(*f.level, f.tiles, block.column + c + 1, block.row + r + 1, cell);
      for (int y = 0; y < kCell && r * kCell + y < height; ++y) {
        for (int x = 0; x < kCell && c * kCell + x < width; ++x) {
          const std::size_t at =
              3 * (static_cast<std::size_t>(r * kCell + y) * width + c * kCell + x);
          ASSERT_EQ(0, std::memcmp(&one[at], cell.Row(y) + 3 * x, 3)) << c << "," << r;
        }
      }
    }
  }
}

TEST(AreaRenderer, SelectedCellsGetTheirOwnOutlineFromOnePixelInsideToTheLastPixel) {
  Fixture f;
  f.level = std::make_unique<TMap>("Empty");  // white cells
  const CellBlock block{0, 0, 3, 1};
  const GridSelection selection{1, 0, 2, 0};
  const int width = 3 * kCell;
  const auto pixels = Render(f, 2, block, width, kCell, &selection);
  auto black = [&](int x, int y) {
    const std::size_t at = 3 * (static_cast<std::size_t>(y) * width + x);
    return pixels[at] == 0 && pixels[at + 1] == 0 && pixels[at + 2] == 0;
  };
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < width; ++x) {
      const int cx = x % kCell;
      const bool selected = x >= kCell;
      const bool ring =
          (cx >= 1 && y >= 1) && (cx == 1 || cx == kCell - 1 || y == 1 || y == kCell - 1);
      EXPECT_EQ(black(x, y), selected && ring) << x << "," << y;
    }
  }
}

TEST(AreaRenderer, FailingCellIsReportedAndTheOthersAreDrawn) {
  Fixture f;
  // A turned grey tile cannot be drawn.
  test::AddTile(f.tiles, test::SolidTile(4, 4, {80, 0, 0}, 255, PngColorType::Grey));
  f.level->SetSlot(2, 1, 2, {5, 45, 0});
  std::vector<std::uint8_t> pixels(3 * 3 * kCell * kCell);
  AreaRenderer renderer(2);
  const auto failure = renderer.Render(*f.level, f.tiles, {0, 0, 3, 1}, kCell,
                                       {pixels.data(), 3 * kCell, kCell, 9u * kCell});
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "Only COLOR_RGBALPHA and COLOR_RGB formats are supported");
  CellBuffer third(kCell, kCell);
  RenderCell(*f.level, f.tiles, 3, 1, third);
  EXPECT_EQ(0, std::memcmp(&pixels[3 * 2 * kCell], third.Row(0), 3 * kCell));
}

// A tileset load that fails partway has replaced the tiles before it fails. The
// renderer, never told, must draw the tiles there are now: in small cells (drawn
// from scaled copies it keeps) and large ones (drawn straight from the tile
// images, which the failed load freed; AddressSanitizer shows any read of them).
TEST(AreaRenderer, DrawsTheTilesThereAreAfterALoadThatFailedPartway) {
  constexpr test::Rgb kRed{200, 0, 0}, kBlue{0, 0, 200};
  auto tile_file = [](test::Rgb colour) {
    std::vector<std::uint8_t> bytes(kTilesetHeaderBytes, 0);
    bytes[kTileCountOffset] = 3;
    for (const PngImage& image :
         {PngImage::Blank(PngColorType::RGBA, 1, 1), test::SolidTile(16, 16, colour)}) {
      MemorySink png;
      image.Save(png);
      bytes.insert(bytes.end(), png.Bytes().begin(), png.Bytes().end());
      bytes.insert(bytes.end(), kTilePropertiesBytes, 0);
    }
    // The third tile's image is cut off after its signature.
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    bytes.insert(bytes.end(), std::begin(signature), std::end(signature));
    return bytes;
  };
  for (int cell : {32, 128}) {
    SCOPED_TRACE("cells of " + std::to_string(cell));
    Tileset tiles = test::MakeTileset();
    test::AddTile(tiles, test::SolidTile(16, 16, kRed));
    TMap level("Reload");
    level.SetSlot(1, 1, 0, {1, 0, 0});
    level.SetSlot(2, 1, 0, {1, 45, 0});  // turned: a work image of its own
    AreaRenderer renderer(2);
    std::vector<std::uint8_t> pixels(2 * cell * cell * 3);
    const RgbView view{pixels.data(), 2 * cell, cell, 6u * cell};
    auto centre = [&](int column) {
      const std::uint8_t* p =
          pixels.data() + (cell / 2) * view.stride + 3 * (column * cell + cell / 2);
      return test::Rgb{p[0], p[1], p[2]};
    };
    ASSERT_FALSE(renderer.Render(level, tiles, {0, 0, 2, 1}, cell, view));
    ASSERT_EQ(centre(0), kRed);
    ASSERT_EQ(centre(1), kRed);

    const std::vector<std::uint8_t> bytes = tile_file(kBlue);
    MemorySource source(bytes);
    EXPECT_THROW(ReadTileset(source, tiles), UserError);
    ASSERT_EQ(tiles.TileCount(), 2);
    ASSERT_FALSE(renderer.Render(level, tiles, {0, 0, 2, 1}, cell, view));
    EXPECT_EQ(centre(0), kBlue);
    EXPECT_EQ(centre(1), kBlue);
  }
}

}  // namespace
}  // namespace qm
