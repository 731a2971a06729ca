/*
 * Tests the universal VTT export. A small level of wall, door, window, torch and floor tiles with
 * hand-set roles is turned into a scene of wall outlines, portals, object walls and lights, and
 * then into a JSON file. VttWorld holds the tileset, the roles and a level filled with floor; Put
 * places tiles, and Scene calls BuildVttScene. The file tests decode the embedded image with
 * Base64Decode and compare it row by row with the PNG export. They also check that refused exports
 * leave the directory empty.
 */
#include "output/uvtt_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "document/effect_codes.h"
#include "render/render_support.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

using nlohmann::json;

// Tile indices in the order VttWorld adds its tiles after MakeTileset, which puts the first added
// tile at index 1; the roles are set through these numbers, so the AddTile calls must keep this
// order.
constexpr int kWall = 1;
constexpr int kDoor = 2;
constexpr int kWindow = 3;
constexpr int kTorch = 4;
constexpr int kFloor = 5;

struct VttWorld {
  Tileset tileset;
  TileRoles roles;
  TMap level{"Vtt"};
  // Every cell gets floor on layer 0 so the picture has something to draw; floor is given no role,
  // so it never adds walls, portals or lights.
  VttWorld() {
    tileset = test::MakeTileset();
    test::AddTile(tileset, test::SolidTile(32, 32, {70, 70, 70}));
    test::AddTile(tileset, test::SolidTile(32, 32, {140, 90, 40}, 255));
    test::AddTile(tileset, test::SolidTile(32, 32, {150, 200, 250}, 128));
    test::AddTile(tileset, test::PatternTile(32, 32));
    test::AddTile(tileset, test::SolidTile(32, 32, {220, 210, 190}));
    roles = TileRoles(tileset.TileCount());
    roles.Set(kWall, {TileRoleKind::Wall});
    roles.Set(kDoor, {TileRoleKind::Door});
    roles.Set(kWindow, {TileRoleKind::Window});
    // Torch light: range 6, colour 0xffffb040, intensity 0.75; the light test and the file test
    // ("ffffb040") check these same values.
    roles.Set(kTorch, {TileRoleKind::Light, 6, 0xffffb040u, 0.75});
    for (int x = 1; x <= MapSize; ++x)
      for (int y = 1; y <= MapSize; ++y) level.SetSlot(x, y, 0, {kFloor, 0, 0});
  }
  // Rotation and effect are squeezed into bytes; in these tests a rotation of 45 is a quarter turn
  // and 90 a half turn.
  void Put(int x, int y, int tile, int layer, int rotation = 0, int effect = 0) {
    level.SetSlot(x, y, layer,
                  {static_cast<std::uint16_t>(tile), static_cast<std::uint8_t>(rotation),
                   static_cast<std::uint8_t>(effect)});
  }
  VttScene Scene(ExportRegion region = kWholeLevel) const {
    return BuildVttScene(level, tileset, roles, region);
  }
};

void ExpectPoint(GridPoint p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

// Checks how a door's line is chosen. Walls on two opposite sides fix it, and they win over the
// tile's own turn. Otherwise the turn decides, so a single wall or four walls leave it to the
// rotation.
TEST(VttPortals, DoorsTakeTheLineOfTheWallsBesideThem) {
  struct Case {
    const char* name;
    // Walls at these offsets from the door at (10, 10).
    std::vector<std::pair<int, int>> walls;
    int rotation;
    double angle;
  } cases[] = {
      {"walls left and right", {{-1, 0}, {1, 0}}, 45, 0},  // the neighbours beat the turn
      {"walls above and below", {{0, -1}, {0, 1}}, 0, std::numbers::pi / 2},
      {"no walls, door turned a quarter", {}, 45, std::numbers::pi / 2},
      {"no walls, door unturned", {}, 0, 0},
      {"walls on all four sides, door turned a half", {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}, 90, 0},
      {"wall on one side only", {{-1, 0}}, 45, std::numbers::pi / 2},
  };
  // Each case builds a fresh world, with walls on layer 2 and the door drawn over them on layer 3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VttWorld world;
    for (auto [dx, dy] : c.walls) world.Put(10 + dx, 10 + dy, kWall, 2);
    world.Put(10, 10, kDoor, 3, c.rotation);
    const VttScene scene = world.Scene();
    ASSERT_EQ(scene.portals.size(), 1u);
    const VttPortal& portal = scene.portals[0];
    EXPECT_TRUE(portal.closed);
    EXPECT_NEAR(portal.rotation, c.angle, 1e-12);
    // Cell (10, 10) counts from 1, so its square in grid units is [9, 10] in x and y, with its
    // centre at 9.5. An angle of 0 runs the portal from x 9 to 10 at y 9.5.
    ExpectPoint(portal.position, 9.5, 9.5);
    if (c.angle == 0) {
      ExpectPoint(portal.bounds[0], 9, 9.5);
      ExpectPoint(portal.bounds[1], 10, 9.5);
    } else {
      ExpectPoint(portal.bounds[0], 9.5, 9);
      ExpectPoint(portal.bounds[1], 9.5, 10);
    }
  }
}

TEST(VttPortals, ADoorWayBetweenWallsIsOnePortalEachAndOpensTheWall) {
  // A straight wall from column 3 to 12 with a double door at 7 and 8, each door
  // leaf drawn over a wall tile: the wall is cut where the doors stand.
  VttWorld world;
  // Wall tiles on layer 2 in cells 3 to 12 of row 5, then door leaves on layer 3 over cells 7 and
  // 8.
  for (int x = 3; x <= 12; ++x) world.Put(x, 5, kWall, 2);
  world.Put(7, 5, kDoor, 3);
  world.Put(8, 5, kDoor, 3);
  const VttScene scene = world.Scene();
  ASSERT_EQ(scene.portals.size(), 2u);
  for (const VttPortal& portal : scene.portals) {
    EXPECT_EQ(portal.rotation, 0);
    // Grid y 4.5 is the middle of row 5, since rows count from 1 and grid units from 0.
    EXPECT_NEAR(portal.bounds[0].y, 4.5, 1e-12);
  }
  // The doors cut the wall in two. min_right finds the west piece's right end and max_left the
  // east piece's left end.
  ASSERT_EQ(scene.walls.size(), 2u);
  double min_right = 100, max_left = 0;
  for (const WallOutline& w : scene.walls) {
    double lo = 100, hi = 0;
    for (GridPoint p : w) {
      lo = std::min(lo, p.x);
      hi = std::max(hi, p.x);
    }
    min_right = std::min(min_right, hi);
    max_left = std::max(max_left, lo);
  }
  EXPECT_EQ(min_right, 6);  // the west wall ends where the first door starts
  EXPECT_EQ(max_left, 8);   // the east wall starts where the second door ends
}

// Walls above and below make the window's line vertical. Besides the open portal, one object wall
// runs along x 3.5 from y 6 to 7, the span of row 7.
TEST(VttPortals, WindowsAreOpenPortalsThatAlsoBlockMovement) {
  VttWorld world;
  world.Put(4, 6, kWall, 2);
  world.Put(4, 8, kWall, 2);
  world.Put(4, 7, kWindow, 3);
  const VttScene scene = world.Scene();
  ASSERT_EQ(scene.portals.size(), 1u);
  EXPECT_FALSE(scene.portals[0].closed);
  ASSERT_EQ(scene.object_walls.size(), 1u);
  ASSERT_EQ(scene.object_walls[0].size(), 2u);
  ExpectPoint(scene.object_walls[0][0], 3.5, 6);
  ExpectPoint(scene.object_walls[0][1], 3.5, 7);
}

// A door tile flagged hidden sits over a wall tile in cell (3, 3). While the level hides hidden
// tiles, only the wall underneath counts.
TEST(VttPortals, HiddenDoorsOnlyWhereTheLevelShowsHiddenTiles) {
  VttWorld world;
  Tileset& hidden = world.tileset;
  TTileProperties secret;
  secret.SetHidden(1);
  hidden.AddTile(test::SolidTile(32, 32, {1, 2, 3}), secret);
  world.roles.Set(hidden.TileCount() - 1, {TileRoleKind::Door});
  world.Put(3, 3, kWall, 2);
  world.Put(3, 3, hidden.TileCount() - 1, 3);
  VttScene scene = BuildVttScene(world.level, hidden, world.roles, kWholeLevel);
  EXPECT_TRUE(scene.portals.empty());
  EXPECT_EQ(scene.walls.size(), 1u);  // a secret door the players cannot see is wall
  // Once hidden tiles are shown, the door becomes a portal and cuts away the whole one-cell wall,
  // leaving no outline.
  world.level.SetShowHidden(1);
  scene = BuildVttScene(world.level, hidden, world.roles, kWholeLevel);
  EXPECT_EQ(scene.portals.size(), 1u);
  EXPECT_TRUE(scene.walls.empty());
}

TEST(VttLights, LightTilesGiveLightsAtTheirCellCentresWithRangeAndColour) {
  VttWorld world;
  // Torch at cell (20, 30) on layer 4: its centre in grid units is (19.5, 29.5).
  world.Put(20, 30, kTorch, 4);
  world.Put(2, 2, kTorch, 6);
  world.level.SetLayerVisible(6, false);  // not drawn, so no light
  const VttScene scene = world.Scene();
  ASSERT_EQ(scene.lights.size(), 1u);
  ExpectPoint(scene.lights[0].position, 19.5, 29.5);
  EXPECT_EQ(scene.lights[0].range, 6);
  EXPECT_EQ(scene.lights[0].intensity, 0.75);
  EXPECT_EQ(scene.lights[0].color, 0xffffb040u);
}

// Region {11, 8, 15, 14} spans columns 11 to 15, that is grid x 10 to 15. The row-10 wall runs
// from x 1 to 20 but is cut at the region's side, while points keep level coordinates. The torch
// at (12, 12) lands at (11.5, 11.5); the one at (40, 40) is dropped.
TEST(VttScene, RegionKeepsLevelCoordinatesAndItsOwnEdgeClosesWalls) {
  VttWorld world;
  for (int x = 1; x <= 20; ++x) world.Put(x, 10, kWall, 2);
  world.Put(12, 12, kTorch, 4);
  world.Put(40, 40, kTorch, 4);  // outside the region
  const VttScene scene = world.Scene({11, 8, 15, 14});
  ASSERT_EQ(scene.walls.size(), 1u);
  double lo = 100, hi = 0;
  for (GridPoint p : scene.walls[0]) {
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 15);
  ASSERT_EQ(scene.lights.size(), 1u);
  ExpectPoint(scene.lights[0].position, 11.5, 11.5);
}

// Decodes standard base64 by gathering 6 bits per character and giving out a byte whenever 8 or
// more bits are waiting. It stops at the first character outside the alphabet, such as padding.
// For example, "Zg==": Z is 25 and g is 32, so the 12 bits 011001 100000 shifted right by 4 give
// 0x66, 'f'.
std::vector<std::uint8_t> Base64Decode(const std::string& text) {
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      break;  // padding
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return out;
}

// Feeds each input in pieces of 1, 2 and 7 bytes, so the sink must carry part-filled groups across
// Write calls; Finish adds the padding.
TEST(Base64Sink, MatchesTheStandardAlphabetAndPaddingWhateverTheWrites) {
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const Case& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
      MemorySink sink;
      Base64Sink base64(sink);
      for (std::size_t i = 0; i < c.in.size(); i += step)
        base64.Write(c.in.data() + i, std::min(step, c.in.size() - i));
      base64.Finish();
      EXPECT_EQ(std::string(sink.Bytes().begin(), sink.Bytes().end()), c.out)
          << c.in << " by " << step;
    }
  }
}

// Layout: a row of horizontal sections along row 3 and full walls along row 8 from column 3 to 9,
// a door at (6, 8), a torch at (5, 5), and an upper T section turned a quarter at (7, 6).
class VttFileTest : public ::testing::Test {
 protected:
  VttWorld world;
  testing::TempDir dir;
  void SetUp() override {
    for (int x = 3; x <= 9; ++x) {
      world.Put(x, 3, kWall, 2, 0, EffectMaskHorizontalSection);
      world.Put(x, 8, kWall, 2);
    }
    world.Put(6, 8, kDoor, 3);
    world.Put(5, 5, kTorch, 4);
    world.Put(7, 6, kWall, 2, 45, EffectMaskUpperTSection);
  }
};

// Region {2, 2, 11, 10} is 10 by 9 cells, so its origin is (1, 1) in grid units and the image is
// 200 by 180 at 20 pixels a cell. The portal at (6, 8) and the light at (5, 5) keep level
// coordinates: (5.5, 7.5) and (4.5, 4.5).
TEST_F(VttFileTest, HoldsEveryFieldWithItsTypeAndThePictureOfThePngExport) {
  const std::string path = dir.File("level.uvtt");
  const ExportRegion region{2, 2, 11, 10};
  VttExportOptions options;
  options.region = region;
  options.cell_size = 20;
  ExportUniversalVtt(path, world.level, world.tileset, world.roles, options);
  const std::vector<unsigned char> bytes = testing::ReadBytes(path);
  const json doc = json::parse(bytes.begin(), bytes.end());

  EXPECT_EQ(doc["format"], 0.3);
  ASSERT_TRUE(doc["resolution"].is_object());
  EXPECT_EQ(doc["resolution"]["map_origin"], json({{"x", 1}, {"y", 1}}));
  EXPECT_EQ(doc["resolution"]["map_size"], json({{"x", 10}, {"y", 9}}));
  EXPECT_EQ(doc["resolution"]["pixels_per_grid"], 20);
  for (const char* key : {"line_of_sight", "objects_line_of_sight", "portals", "lights"})
    ASSERT_TRUE(doc[key].is_array()) << key;
  ASSERT_FALSE(doc["line_of_sight"].empty());
  for (const json& line : doc["line_of_sight"]) {
    // A line that repeats its first point at the end needs at least 4 entries to enclose a
    // triangle.
    ASSERT_GE(line.size(), 4u);
    EXPECT_EQ(line.front(), line.back());  // closed
    for (const json& p : line) {
      EXPECT_TRUE(p["x"].is_number());
      EXPECT_TRUE(p["y"].is_number());
    }
  }
  ASSERT_EQ(doc["portals"].size(), 1u);
  const json& portal = doc["portals"][0];
  EXPECT_EQ(portal["position"], json({{"x", 5.5}, {"y", 7.5}}));
  EXPECT_EQ(portal["bounds"],
            json::array({json({{"x", 5}, {"y", 7.5}}), json({{"x", 6}, {"y", 7.5}})}));
  EXPECT_TRUE(portal["rotation"].is_number());
  EXPECT_EQ(portal["closed"], true);
  EXPECT_EQ(portal["freestanding"], false);
  EXPECT_EQ(doc["environment"]["baked_lighting"], false);
  EXPECT_EQ(doc["environment"]["ambient_light"], "ffffffff");
  ASSERT_EQ(doc["lights"].size(), 1u);
  const json& light = doc["lights"][0];
  EXPECT_EQ(light["position"], json({{"x", 4.5}, {"y", 4.5}}));
  EXPECT_EQ(light["range"], 6);
  EXPECT_EQ(light["intensity"], 0.75);
  EXPECT_EQ(light["color"], "ffffb040");
  EXPECT_EQ(light["shadows"], true);

  // The image is a base64 PNG, and it must match ExportRegionImage with the same region and cell
  // size byte for byte in each row.
  ASSERT_TRUE(doc["image"].is_string());
  const std::vector<std::uint8_t> png = Base64Decode(doc["image"].get<std::string>());
  MemorySource source(png);
  const PngImage image = PngImage::Load(source);
  const std::string png_path = dir.File("level.png");
  ExportRegionImage(png_path, world.level, world.tileset, region, 20);
  const PngImage expected = PngImage::LoadFile(png_path);
  ASSERT_EQ(image.Width(), 200);
  ASSERT_EQ(image.Height(), 180);
  ASSERT_EQ(image.ColorType(), expected.ColorType());
  for (int y = 0; y < image.Height(); ++y)
    ASSERT_EQ(0, std::memcmp(image.Row(y), expected.Row(y), image.RowBytes())) << "row " << y;
}

TEST_F(VttFileTest, OverlayIsThePictureWithTheSceneDrawnOverIt) {
  const std::string path = dir.File("level.dd2vtt");
  const std::string overlay = dir.File("overlay.png");
  VttExportOptions options;
  options.region = {2, 2, 11, 10};
  options.cell_size = 20;
  options.walls_overlay = overlay;
  ExportUniversalVtt(path, world.level, world.tileset, world.roles, options);
  const PngImage picture = PngImage::LoadFile(overlay);
  ASSERT_EQ(picture.Width(), 200);
  // Reads 3 bytes per pixel, as an RGB overlay.
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = picture.Row(y) + 3 * x;
    return test::Rgb{p[0], p[1], p[2]};
  };
  // The full wall row's top edge at y = 7 (6 cells below the region's top), the
  // door across the middle of its cell, the light's dot at its cell's centre.
  EXPECT_EQ(pixel(20 + 10, 6 * 20), (test::Rgb{230, 20, 20}));
  // The door at (6, 8) is region column 4, row 6, so its centre is at pixel (90, 130).
  EXPECT_EQ(pixel(4 * 20 + 10, 6 * 20 + 10), (test::Rgb{20, 200, 40}));
  // The torch at (5, 5) is region column 3, row 3, with its centre at pixel (70, 70).
  EXPECT_EQ(pixel(3 * 20 + 10, 3 * 20 + 10), (test::Rgb{250, 220, 0}));
  // Far from every line, the picture itself: the floor.
  EXPECT_EQ(pixel(8 * 20 + 10, 1 * 20 + 2), (test::Rgb{220, 210, 190}));
}

// In turn: a .json name, a cell size of 0, and a region whose end lies before its start each throw
// UserError.
TEST_F(VttFileTest, RefusesOtherNamesAndBadRegionsBeforeWritingAnything) {
  VttExportOptions options;
  EXPECT_THROW(
      ExportUniversalVtt(dir.File("a.json"), world.level, world.tileset, world.roles, options),
      UserError);
  options.cell_size = 0;
  EXPECT_THROW(
      ExportUniversalVtt(dir.File("a.uvtt"), world.level, world.tileset, world.roles, options),
      UserError);
  options.cell_size = 10;
  options.region = {5, 5, 4, 4};
  EXPECT_THROW(
      ExportUniversalVtt(dir.File("a.UVTT"), world.level, world.tileset, world.roles, options),
      UserError);
  // None of the three refused calls leaves a file behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// With every tile left at its default role, the wall and door tiles add nothing, yet the image is
// still written.
TEST(VttFile, WithoutRolesThePictureComesWithNoWallsPortalsOrLights) {
  VttWorld world;
  world.roles = TileRoles(world.tileset.TileCount());
  world.Put(4, 4, kWall, 2);
  world.Put(5, 4, kDoor, 2);
  testing::TempDir dir;
  VttExportOptions options;
  options.cell_size = 8;
  ExportUniversalVtt(dir.File("x.uvtt"), world.level, world.tileset, world.roles, options);
  const auto bytes = testing::ReadBytes(dir.File("x.uvtt"));
  const json doc = json::parse(bytes.begin(), bytes.end());
  EXPECT_EQ(doc["line_of_sight"], json::array());
  EXPECT_EQ(doc["portals"], json::array());
  EXPECT_EQ(doc["lights"], json::array());
  EXPECT_FALSE(doc["image"].get<std::string>().empty());
}

}  // namespace
}  // namespace qm
