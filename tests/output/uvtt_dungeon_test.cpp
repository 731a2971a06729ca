// Random dungeons from the default maplet set, with the default tileset's roles,
// as a tabletop receives them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "common/file_io.h"
#include "document/map_document.h"
#include "maplets/maplet_set.h"
#include "maplets/random_level.h"
#include "maplets/random_source.h"
#include "output/uvtt_export.h"
#include "tiles/tile_roles.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

class DefaultDungeonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new MapletSet;
    tiles_ = new Tileset;
    roles_ = new TileRoles;
    const std::string bin = QM_BIN_DIR;
    ASSERT_TRUE(std::filesystem::exists(bin + "/Maplets/default.set"))
        << "build the qm_runtime_files target";
    ReadMapletSetFile(bin + "/Maplets/default.set", *set_);
    {
      InputFile in(bin + "/Tilesets/default.qts");
      ReadTileset(in, *tiles_);
    }
    // The roles as the file carries them, chunk by chunk.
    InputFile in(bin + "/Tilesets/default.qts");
    std::array<std::uint8_t, kTilesetHeaderBytes> header{};
    const std::vector<RawTile> raw = ReadRawTiles(in, header);
    *roles_ = TileRoles(static_cast<int>(raw.size()));
    for (std::size_t t = 0; t < raw.size(); ++t) {
      const std::string text = TileRoleText(raw[t].png);
      if (!text.empty()) roles_->Set(static_cast<int>(t), ParseTileRoleText(text));
    }
  }
  static void TearDownTestSuite() {
    delete set_;
    delete tiles_;
    delete roles_;
  }

  static MapletSet* set_;
  static Tileset* tiles_;
  static TileRoles* roles_;
};

MapletSet* DefaultDungeonTest::set_ = nullptr;
Tileset* DefaultDungeonTest::tiles_ = nullptr;
TileRoles* DefaultDungeonTest::roles_ = nullptr;

double Area(const WallOutline& o) {
  double sum = 0;
  for (std::size_t i = 0; i < o.size(); ++i) {
    const GridPoint p = o[i], q = o[(i + 1) % o.size()];
    sum += p.x * q.y - q.x * p.y;
  }
  return sum / 2;
}

// Whether p lies on one of the outline's edges.
bool OnOutline(GridPoint p, const WallOutline& o) {
  for (std::size_t i = 0; i < o.size(); ++i) {
    const GridPoint a = o[i], b = o[(i + 1) % o.size()];
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const double dot = (p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y);
    const double length2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    if (std::abs(cross) < 1e-9 && dot >= -1e-9 && dot <= length2 + 1e-9) return true;
  }
  return false;
}

TEST_F(DefaultDungeonTest, TheDefaultTilesetGivesWallsDoorsAndLightsRoles) {
  int walls = 0, doors = 0, lights = 0;
  for (int t = 0; t < tiles_->TileCount(); ++t) {
    const TileRoleKind kind = roles_->Of(t).kind;
    walls += kind == TileRoleKind::Wall;
    doors += kind == TileRoleKind::Door;
    lights += kind == TileRoleKind::Light;
    const std::string name = tiles_->Properties(t).TileName();
    TileRoleKind expected = kind;
    if (name == "Stone block wall" || name == "Cave wall") expected = TileRoleKind::Wall;
    if (name == "Wooden door" || name == "Secret door") expected = TileRoleKind::Door;
    if (name == "Brazier") expected = TileRoleKind::Light;
    if (name == "Flagstone" || name == "Table") expected = TileRoleKind::None;
    EXPECT_EQ(kind, expected) << name;
  }
  EXPECT_GE(walls, 3);
  EXPECT_GE(doors, 3);
  EXPECT_GE(lights, 2);
  // The loader's images carry the same roles as the file's chunks.
  const TileRoles loaded = ReadTileRoles(*tiles_);
  for (int t = 0; t < tiles_->TileCount(); ++t) EXPECT_EQ(loaded.Of(t), roles_->Of(t)) << t;
}

TEST_F(DefaultDungeonTest, RoomsCloseAndEveryDoorIsAPortalBetweenWalls) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MapDocument document;
    RandomSource random(seed);
    GenerateRandomLevel(document, *set_, random);
    const TMap& level = document.Current();
    const VttScene scene = BuildVttScene(level, *tiles_, *roles_, kWholeLevel);

    // One portal for every cell showing a door, and nothing else.
    int door_cells = 0, wall_cells = 0;
    for (int x = 1; x <= MapSize; ++x) {
      for (int y = 1; y <= MapSize; ++y) {
        bool door = false;
        for (int s = 0; s < kLayerCount; ++s) {
          const LayerSlot slot = level.Slot(x, y, s);
          const TileRoleKind kind = roles_->Of(slot.TileIndex).kind;
          if ((kind == TileRoleKind::Door || kind == TileRoleKind::Window) &&
              SlotShown(level, *tiles_, slot, s))
            door = true;
        }
        door_cells += door;
        if (!door && !WallPartsOfCell(level, *tiles_, *roles_, x, y).empty()) ++wall_cells;
      }
    }
    ASSERT_GT(door_cells, 0);
    EXPECT_EQ(static_cast<int>(scene.portals.size()), door_cells);

    // Each end of a door meets a wall, or the next leaf of a double door.
    for (const VttPortal& portal : scene.portals) {
      for (const GridPoint end : portal.bounds) {
        bool met = false;
        for (const WallOutline& o : scene.walls) met = met || OnOutline(end, o);
        for (const VttPortal& other : scene.portals) {
          if (&other == &portal) continue;
          for (const GridPoint e : other.bounds)
            met = met || (std::abs(e.x - end.x) < 1e-9 && std::abs(e.y - end.y) < 1e-9);
        }
        EXPECT_TRUE(met) << "door at " << portal.x << "," << portal.y << " end " << end.x << ","
                         << end.y;
      }
    }

    // The outlines close around exactly the wall cells: their areas, rooms
    // counting against the rock around them, add up to the walled cells.
    double area = 0;
    int holes = 0;
    // The largest outline is the rock's outer edge along the level's border.
    double largest = 0;
    for (const WallOutline& o : scene.walls)
      if (std::abs(Area(o)) > std::abs(largest)) largest = Area(o);
    const double outer_sign = largest >= 0 ? 1 : -1;
    for (const WallOutline& o : scene.walls) {
      area += Area(o) * outer_sign;
      holes += Area(o) * outer_sign < 0;
    }
    EXPECT_NEAR(area, wall_cells, 1e-6);
    // Rooms and corridors are holes in the rock, joined through their doorways.
    EXPECT_GE(holes, 1);
  }
}

}  // namespace
}  // namespace qm
