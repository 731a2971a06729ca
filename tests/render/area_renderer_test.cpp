/*
 * Checks that AreaRenderer fills a caller's RGB buffer cell by cell with exactly what RenderCell
 * draws, for any thread count. It also checks that selected cells get a black outline, and that a
 * cell that fails to draw is reported while the other cells are still drawn. Fixture supplies the
 * level and tileset, and Render wraps one renderer call.
 */
#include "render/area_renderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/render_support.h"

namespace qm {
namespace {

// Side of one cell in pixels.
constexpr int kCell = 6;

// A level whose cells all differ, drawn from a few tiles under several effects
// and rotations, so a cell drawn at the wrong place or with the wrong cache shows.
struct Fixture {
  Tileset tiles;
  std::unique_ptr<TMap> level = std::make_unique<TMap>("Area");
  Fixture() {
    tiles.AddTile(PngImage::Blank(PngColorType::RGBA, 1, 1), TTileProperties());
    // Tile 0 is the blank image, and tiles 1 to 4 are patterns of distinct sizes.
    for (int n = 1; n <= 4; ++n) test::AddTile(tiles, test::PatternTile(8 + n, 8 + 2 * n));
    for (int x = 1; x <= MapSize; ++x) {
      for (int y = 1; y <= MapSize; ++y) {
        // For x = 1, y = 1, mix is 10: layer 0 gets tile 3, and layer 1 gets tile 3, rotation 45
        // and effect 10.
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
  // The buffer is filled with 77 so that pixels the renderer never writes stand out.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3, 77);
  AreaRenderer renderer(threads);
  // Rows are packed tightly, 3 bytes per pixel.
  const auto failure = renderer.Render(*f.level, f.tiles, block, kCell,
                                       {pixels.data(), width, height, 3u * width}, selection);
  // *failure is only evaluated when the expectation fails.
  EXPECT_FALSE(failure) << *failure;
  return pixels;
}

TEST(AreaRenderer, EveryCellIsWhatRenderCellDrawsAtItsPlaceOnAnyNumberOfThreads) {
  const Fixture f;
  const CellBlock block{60, 50, 12, 9};
  // The width is 68, so the twelfth column shows 2 of its 6 pixels; the height of 53 cuts the last
  // row to 5.
  const int width = block.columns * kCell - 4;  // the last column and row are cut
  const int height = block.rows * kCell - 1;
  const auto one = Render(f, 1, block, width, height, nullptr);
  for (int threads : {2, 3, 4}) EXPECT_EQ(Render(f, threads, block, width, height, nullptr), one);

  for (int r = 0; r < block.rows; ++r) {
    for (int c = 0; c < block.columns; ++c) {
      CellBuffer cell(kCell, kCell);
      // Block offsets start at 0, but RenderCell takes level coordinates starting at 1.
      RenderCell(*f.level, f.tiles, block.column + c + 1, block.row + r + 1, cell);
      for (int y = 0; y < kCell && r * kCell + y < height; ++y) {
        for (int x = 0; x < kCell && c * kCell + x < width; ++x) {
          const std::size_t at =
              3 * (static_cast<std::size_t>(r * kCell + y) * width + c * kCell + x);
          // Only the pixels of the cell that fall inside the cut buffer are compared.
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
  // Columns 1 to 2 of row 0 are selected, so the second and third cells.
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
      // The outline is the ring at cx or y equal to 1 or 5, and column 0 and row 0 of each cell
      // stay white.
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
  // Tile 5, the grey tile, is turned by 45 and placed in the block's second cell.
  f.level->SetSlot(2, 1, 2, {5, 45, 0});
  std::vector<std::uint8_t> pixels(3 * 3 * kCell * kCell);
  AreaRenderer renderer(2);
  const auto failure = renderer.Render(*f.level, f.tiles, {0, 0, 3, 1}, kCell,
                                       {pixels.data(), 3 * kCell, kCell, 9u * kCell});
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "Only COLOR_RGBALPHA and COLOR_RGB formats are supported");
  CellBuffer third(kCell, kCell);
  RenderCell(*f.level, f.tiles, 3, 1, third);
  // The third cell's top row starts at byte 3 * 2 * kCell.
  EXPECT_EQ(0, std::memcmp(&pixels[3 * 2 * kCell], third.Row(0), 3 * kCell));
}

}  // namespace
}  // namespace qm
