// The tile palette's pictures follow the tileset they show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include "tiles/tile_palette.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

PngImage Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  PngImage image = PngImage::Blank(PngColorType::RGB, 8, 8);
  for (int y = 0; y < image.Height(); ++y) {
    std::uint8_t* row = image.Row(y);
    for (int x = 0; x < image.Width(); ++x) {
      row[3 * x] = r;
      row[3 * x + 1] = g;
      row[3 * x + 2] = b;
    }
  }
  return image;
}

QColor CentreOfFirstCell(SymbolGrid& grid) {
  const QImage shown = grid.viewport()->grab().toImage();
  return shown.pixelColor(grid.CellSize() / 2, grid.CellSize() / 2);
}

// A load that fails partway replaces tiles without telling the palette, and may
// leave as many tiles as before: the palette must not keep showing the old ones.
TEST(SymbolGridTest, ShowsTheTilesThereAreAfterAChangeItWasNotToldOf) {
  Tileset tileset;
  for (int n = 0; n < 2; ++n) tileset.AddTile(Solid(220, 0, 0), TTileProperties{});
  SymbolGrid grid(tileset);
  grid.resize(300, 300);
  grid.show();
  QApplication::processEvents();
  EXPECT_EQ(CentreOfFirstCell(grid), QColor(220, 0, 0));

  tileset = Tileset();
  for (int n = 0; n < 2; ++n) tileset.AddTile(Solid(0, 0, 220), TTileProperties{});
  grid.viewport()->update();
  QApplication::processEvents();
  EXPECT_EQ(CentreOfFirstCell(grid), QColor(0, 0, 220));
}

}  // namespace
}  // namespace qm
