/*
 * Tests TraceWalls and WallPartsOfCell. These turn the shown parts of Wall-role tiles into closed
 * outlines in grid units, merging touching parts and leaving holes for enclosed rooms. WallWorld
 * fills a level with floor and offers wall, hidden wall and floor tiles; Put places one with an
 * effect code and rotation. Canonical and CanonicalAll make outlines comparable whatever their
 * start, direction or order. A table covers one shape per case, and separate tests cover holes,
 * regions, skipped cells, odd angles and total area against a pixel raster.
 */
#include "output/wall_tracing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "document/effect_codes.h"
#include "render/render_support.h"

namespace qm {
namespace {

// Wall tiles are 32 pixels a side: t = 10, so a wall section's band is pixels 11
// to 20, [11/32, 21/32) of the cell.
constexpr double kLo = 11.0 / 32;
// The band ends before pixel 21, so it is 10 pixels thick.
constexpr double kHi = 21.0 / 32;

constexpr int kWall = 1;
constexpr int kHiddenWall = 2;
constexpr int kFloor = 3;

struct WallWorld {
  Tileset tileset;
  TileRoles roles;
  TMap level{"Walls"};
  WallWorld() {
    tileset = test::MakeTileset();
    test::AddTile(tileset, test::SolidTile(32, 32, {90, 90, 90}));
    // Marked hidden, so it counts only once the level shows hidden tiles.
    test::AddTile(tileset, test::SolidTile(32, 32, {90, 90, 90}), /*hidden=*/true);
    test::AddTile(tileset, test::SolidTile(32, 32, {200, 180, 150}));
    roles = TileRoles(tileset.TileCount());
    roles.Set(kWall, {TileRoleKind::Wall});
    roles.Set(kHiddenWall, {TileRoleKind::Wall});
    // Floors everywhere, which never count.
    for (int x = 1; x <= MapSize; ++x)
      for (int y = 1; y <= MapSize; ++y) level.SetSlot(x, y, 0, {kFloor, 0, 0});
  }
  // By default Put places a whole wall tile, unturned, on layer 2.
  void Put(int x, int y, int effect = 0, int rotation = 0, int tile = kWall, int layer = 2) {
    level.SetSlot(x, y, layer,
                  {static_cast<std::uint16_t>(tile), static_cast<std::uint8_t>(rotation),
                   static_cast<std::uint8_t>(effect)});
  }
  std::vector<WallOutline> Trace() const { return TraceWalls(level, tileset, roles, kWholeLevel); }
};

// An outline written from its top-most, left-most corner in the direction that
// visits the smaller of its two neighbours first, so equal shapes compare equal
// whichever way round they run.
std::string Canonical(WallOutline outline) {
  // Picks the top-most corner, breaking ties by the left-most, with a tolerance on y against
  // rounding.
  auto first = std::min_element(outline.begin(), outline.end(), [](GridPoint p, GridPoint q) {
    return p.y < q.y - 1e-9 || (std::abs(p.y - q.y) <= 1e-9 && p.x < q.x);
  });
  std::rotate(outline.begin(), first, outline.end());
  // Reverses the tail when the previous point sorts before the next one. For example,
  // (0,0),(0,1),(1,1),(1,0) becomes (0,0),(1,0),(1,1),(0,1).
  if (outline.size() > 2) {
    const GridPoint next = outline[1], prev = outline.back();
    if (prev.y < next.y - 1e-9 || (std::abs(prev.y - next.y) <= 1e-9 && prev.x < next.x))
      std::reverse(outline.begin() + 1, outline.end());
  }
  std::ostringstream out;
  // Rounds each coordinate to millionths, so floating error can't make equal outlines print
  // differently.
  for (const GridPoint& p : outline)
    out << "(" << std::round(p.x * 1e6) / 1e6 << "," << std::round(p.y * 1e6) / 1e6 << ")";
  return out.str();
}

std::vector<std::string> CanonicalAll(const std::vector<WallOutline>& outlines) {
  std::vector<std::string> out;
  for (const WallOutline& o : outlines) out.push_back(Canonical(o));
  // Sorting makes the comparison ignore the order the tracer returns outlines in.
  std::sort(out.begin(), out.end());
  return out;
}

// A shape in one cell's own units, moved to the cell at 0-based column c, row r.
WallOutline At(double c, double r, std::vector<GridPoint> local) {
  // Cells count from 1, so cell (3, 4) is placed with At(2, 3).
  for (GridPoint& p : local) p = {p.x + c, p.y + r};
  return local;
}

struct OutlineCase {
  const char* name;
  void (*build)(WallWorld&);
  std::vector<WallOutline> expected;
};

class WallOutlineTable : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(WallOutlineTable, TracesExactly) {
  WallWorld world;
  GetParam().build(world);
  EXPECT_EQ(CanonicalAll(world.Trace()), CanonicalAll(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WallOutlineTable,
    ::testing::Values(
        OutlineCase{"FullCell", [](WallWorld& w) { w.Put(3, 4); },
                    {At(2, 3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}})}},
        OutlineCase{"FiveHorizontalSections",
                    [](WallWorld& w) {
                      // Five touching sections merge into one band from x 2 to 7, with no corners
                      // at the cell joins.
                      for (int x = 3; x <= 7; ++x) w.Put(x, 4, EffectMaskHorizontalSection);
                    },
                    {{{2, 3 + kLo}, {7, 3 + kLo}, {7, 3 + kHi}, {2, 3 + kHi}}}},
        OutlineCase{"TwentyFullCellsAreOneSegmentASide",
                    [](WallWorld& w) {
                      // Collinear points are dropped: twenty stacked cells give a rectangle with
                      // four corners.
                      for (int y = 10; y < 30; ++y) w.Put(5, y);
                    },
                    {{{4, 9}, {5, 9}, {5, 29}, {4, 29}}}},
        OutlineCase{"LOfSectionsAndACorner",
                    [](WallWorld& w) {
                      w.Put(3, 4, EffectMaskHorizontalSection);
                      w.Put(4, 4, EffectMaskHorizontalSection);
                      // The upper-left corner piece joins the band from the west to the vertical
                      // run from the north into one six-cornered L.
                      w.Put(5, 4, EffectMaskUpperLeftSection);
                      w.Put(5, 3, EffectMaskVerticalSection);
                      w.Put(5, 2, EffectMaskVerticalSection);
                    },
                    {{{4 + kLo, 1},
                      {4 + kHi, 1},
                      {4 + kHi, 3 + kHi},
                      {2, 3 + kHi},
                      {2, 3 + kLo},
                      {4 + kLo, 3 + kLo}}}},
        OutlineCase{"CrossSection", [](WallWorld& w) { w.Put(3, 3, EffectMaskCrossSection); },
                    {At(2, 2,
                        {{kLo, 0},
                         {kHi, 0},
                         {kHi, kLo},
                         {1, kLo},
                         {1, kHi},
                         {kHi, kHi},
                         {kHi, 1},
                         {kLo, 1},
                         {kLo, kHi},
                         {0, kHi},
                         {0, kLo},
                         {kLo, kLo}})}},
        OutlineCase{"UpperLeftDiagonal",
                    [](WallWorld& w) { w.Put(3, 3, EffectMaskUpperLeftDiagonal); },
                    {At(2, 2, {{0, 0}, {1, 0}, {0, 1}})}},
        OutlineCase{"LowerRightDiagonal",
                    [](WallWorld& w) { w.Put(3, 3, EffectMaskLowerRightDiagonal); },
                    {At(2, 2, {{1, 0}, {1, 1}, {0, 1}})}},
        OutlineCase{"LowerLeftDiagonal",
                    [](WallWorld& w) { w.Put(3, 3, EffectMaskLowerLeftDiagonal); },
                    {At(2, 2, {{0, 0}, {1, 1}, {0, 1}})}},
        OutlineCase{"UpperRightDiagonal",
                    [](WallWorld& w) { w.Put(3, 3, EffectMaskUpperRightDiagonal); },
                    {At(2, 2, {{0, 0}, {1, 0}, {1, 1}})}},
        OutlineCase{"TwoDiagonalHalvesMakeTheWholeCell",
                    [](WallWorld& w) {
                      // The two triangles sit on layers 2 and 3 of the same cell, and together
                      // they trace as the full square.
                      w.Put(3, 3, EffectMaskUpperLeftDiagonal, 0, kWall, 2);
                      w.Put(3, 3, EffectMaskLowerRightDiagonal, 0, kWall, 3);
                    },
                    {At(2, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}})}},
        OutlineCase{"WallsAtTheMapEdgeCloseAlongIt",
                    [](WallWorld& w) {
                      w.Put(1, 1);
                      // A section in column 72 spans grid x 71 to 72.
                      w.Put(72, 10, EffectMaskHorizontalSection);
                    },
                    {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                     {{71, 9 + kLo}, {72, 9 + kLo}, {72, 9 + kHi}, {71, 9 + kHi}}}},
        OutlineCase{"TwoWallsTouchingAtACornerStaySeparate",
                    [](WallWorld& w) {
                      // Cells that meet only at a corner stay as two squares rather than one
                      // pinched outline.
                      w.Put(3, 3);
                      w.Put(4, 4);
                    },
                    {At(2, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                     At(3, 3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}})}},
        OutlineCase{"UpperTTurnedAQuarterIsARightT",
                    [](WallWorld& w) { w.Put(3, 3, EffectMaskUpperTSection, 45); },
                    {At(2, 2,
                        {{kLo, 0},
                         {kHi, 0},
                         {kHi, kLo},
                         {1, kLo},
                         {1, kHi},
                         {kHi, kHi},
                         {kHi, 1},
                         {kLo, 1}})}},
        OutlineCase{"PositionCodeCoversItsQuarter",
                    [](WallWorld& w) { w.Put(3, 3, EffectPositionLowerRight); },
                    {At(2, 2, {{0.5, 0.5}, {1, 0.5}, {1, 1}, {0.5, 1}})}},
        OutlineCase{"OpacityAndZoomCountAsFull",
                    [](WallWorld& w) {
                      // Both cells count as full, so they merge into one two-cell rectangle.
                      w.Put(3, 3, EffectTransparent50);
                      w.Put(4, 3, EffectZoomLowerLeftQuarter);
                    },
                    {{{2, 2}, {4, 2}, {4, 3}, {2, 3}}}},
        OutlineCase{"HiddenWallWhereTheLevelHidesHiddenTiles",
                    [](WallWorld& w) { w.Put(3, 3, 0, 0, kHiddenWall); }, {}},
        OutlineCase{"HiddenWallWhereTheLevelShowsThem",
                    [](WallWorld& w) {
                      w.Put(3, 3, 0, 0, kHiddenWall);
                      w.level.SetShowHidden(1);
                    },
                    {At(2, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}})}},
        OutlineCase{"WallOnAnInvisibleLayer",
                    [](WallWorld& w) {
                      // Layer 5 is hidden, so the wall on it is not traced.
                      w.Put(3, 3, 0, 0, kWall, 5);
                      w.level.SetLayerVisible(5, false);
                    },
                    {}},
        OutlineCase{"TileWithoutTheRoleIsNoWall", [](WallWorld& w) { w.Put(3, 3, 0, 0, kFloor); },
                    {}}),
    [](const ::testing::TestParamInfo<OutlineCase>& info) { return std::string(info.param.name); });

// A ring of walls around a 3 by 2 room: outer rectangle 5 by 4 with area 20, and the hole with
// area 6.
TEST(WallTracing, RoomInsideWallsHasAnOuterOutlineAndAHoleRunningTheOtherWay) {
  WallWorld world;
  for (int x = 2; x <= 6; ++x)
    for (int y = 2; y <= 5; ++y)
      if (x == 2 || x == 6 || y == 2 || y == 5) world.Put(x, y);
  const std::vector<WallOutline> outlines = world.Trace();
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_EQ(CanonicalAll(outlines),
            CanonicalAll({{{1, 1}, {6, 1}, {6, 5}, {1, 5}}, {{2, 2}, {5, 2}, {5, 4}, {2, 4}}}));
  auto area = [](const WallOutline& o) {
    double sum = 0;
    for (std::size_t i = 0; i < o.size(); ++i) {
      const GridPoint p = o[i], q = o[(i + 1) % o.size()];
      sum += p.x * q.y - q.x * p.y;
    }
    return sum / 2;
  };
  // The hole winds the other way from the outer outline, so their signed areas have opposite
  // signs.
  EXPECT_LT(area(outlines[0]) * area(outlines[1]), 0);
}

// Region {4, 3, 8, 8}: points count from the region's corner. Row 5 becomes y 2 to 3, and columns
// 4 to 8 become x 0 to 5.
TEST(WallTracing, RegionEdgeClosesOutlinesAndCountsFromTheRegionCorner) {
  WallWorld world;
  for (int x = 1; x <= 10; ++x) world.Put(x, 5);
  const auto outlines =
      TraceWalls(world.level, world.tileset, world.roles, ExportRegion{4, 3, 8, 8});
  EXPECT_EQ(CanonicalAll(outlines), CanonicalAll({{{0, 2}, {5, 2}, {5, 3}, {0, 3}}}));
}

TEST(WallTracing, SkippedCellsOpenTheWall) {
  WallWorld world;
  for (int x = 1; x <= 5; ++x) world.Put(x, 5);
  // The skip test drops cell (3, 5), splitting the row into x 0 to 2 and x 3 to 5.
  const auto outlines = TraceWalls(world.level, world.tileset, world.roles, kWholeLevel,
                                   [](int x, int y) { return x == 3 && y == 5; });
  EXPECT_EQ(CanonicalAll(outlines),
            CanonicalAll({{{0, 4}, {2, 4}, {2, 5}, {0, 5}}, {{3, 4}, {5, 4}, {5, 5}, {3, 5}}}));
}

TEST(WallTracing, OtherAnglesTurnTheOutlineInsideTheCell) {
  // A whole tile turned 60 degrees: a square standing on a corner, shrunk so that
  // its corners touch the cell's sides, as the renderer draws it.
  WallWorld world;
  // A rotation value of 30 is the 60 degrees the comment above describes; each corner must lie
  // within 0.02 of a cell side.
  world.Put(3, 3, 0, 30);
  const auto outlines = world.Trace();
  ASSERT_EQ(outlines.size(), 1u);
  ASSERT_EQ(outlines[0].size(), 4u);
  for (const GridPoint& p : outlines[0]) {
    EXPECT_GE(p.x, 2 - 1e-9);
    EXPECT_LE(p.x, 3 + 1e-9);
    EXPECT_GE(p.y, 2 - 1e-9);
    EXPECT_LE(p.y, 3 + 1e-9);
    const bool on_side = std::abs(p.x - 2) < 0.02 || std::abs(p.x - 3) < 0.02 ||
                         std::abs(p.y - 2) < 0.02 || std::abs(p.y - 3) < 0.02;
    EXPECT_TRUE(on_side) << p.x << "," << p.y;
  }
}

TEST(WallTracing, RandomSectionsEncloseTheAreaTheirShapesCover) {
  // Random wall sections and quarter turns: every outline lies in the region, and
  // the area they enclose (holes counting against) is the area a raster of the
  // same shapes at the tile's own pixels covers.
  WallWorld world;
  std::uint32_t seed = 7;
  // A fixed linear congruential generator gives 15-bit values, so the layout repeats on every run.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int x = 1; x <= 24; ++x)
    for (int y = 1; y <= 24; ++y)
      if (next() % 3 == 0)
        world.Put(x, y, static_cast<int>(EffectMaskCrossSection + next() % 11),
                  static_cast<int>(45 * (next() % 4)));
  const auto outlines = TraceWalls(world.level, world.tileset, world.roles, {1, 1, 24, 24});
  // Area by the outlines (holes count negative) against the area of a raster of
  // the same shapes at the tile's pixels.
  double area = 0;
  for (const WallOutline& o : outlines) {
    for (std::size_t i = 0; i < o.size(); ++i) {
      const GridPoint p = o[i], q = o[(i + 1) % o.size()];
      // Shoelace sum over every outline together; holes run the other way, so they subtract.
      area += (p.x * q.y - q.x * p.y) / 2;
      EXPECT_GE(p.x, -1e-9);
      EXPECT_LE(p.x, 24 + 1e-9);
    }
  }
  int covered = 0;
  for (int x = 1; x <= 24; ++x) {
    for (int y = 1; y <= 24; ++y) {
      const auto parts = WallPartsOfCell(world.level, world.tileset, world.roles, x, y);
      for (int py = 0; py < 32; ++py) {
        for (int px = 0; px < 32; ++px) {
          const GridPoint m{(px + 0.5) / 32, (py + 0.5) / 32};
          // The test treats each part as convex: a pixel centre is inside when it lies strictly on
          // the positive side of every edge.
          const bool in = std::any_of(parts.begin(), parts.end(), [&](const CellPolygon& part) {
            for (std::size_t k = 0; k < part.size(); ++k) {
              const GridPoint a = part[k], b = part[(k + 1) % part.size()];
              if ((b.x - a.x) * (m.y - a.y) - (b.y - a.y) * (m.x - a.x) <= 0) return false;
            }
            return true;
          });
          covered += in ? 1 : 0;
        }
      }
    }
  }
  // Each cell has 32 × 32 = 1024 pixels, so covered / 1024 is the covered area in cells.
  EXPECT_NEAR(std::abs(area), covered / 1024.0, 1e-6);
}

}  // namespace
}  // namespace qm
