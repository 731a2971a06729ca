#pragma once
// Universal VTT files (.uvtt, also read as .dd2vtt): one JSON document holding a
// level's picture and, in grid units, the walls that block sight, the doors and
// windows in them and the lights, so that a virtual tabletop has dynamic
// lighting and fog of war at once. Walls, doors, windows and lights come from the
// roles of the tiles (tiles/tile_roles.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/image_export.h"
#include "output/wall_tracing.h"
#include "tiles/tile_roles.h"

namespace qm {

struct VttPortal {
  int x = 0;  // the cell, 1-based
  int y = 0;
  GridPoint position;   // the cell's centre
  GridPoint bounds[2];  // across the cell along the wall line
  double rotation = 0;  // radians, clockwise from the x axis
  bool closed = true;   // doors; windows are open portals
  bool window = false;
};

struct VttLight {
  GridPoint position;
  double range = 0;
  double intensity = 1;
  std::uint32_t color = 0xffffffffu;
};

// What a tabletop needs of a level besides its picture. Points are in the level's
// grid units, (0, 0) its top-left corner.
struct VttScene {
  ExportRegion region;
  std::vector<WallOutline> walls;
  // Lines that stop movement but not sight: the windows.
  std::vector<std::vector<GridPoint>> object_walls;
  std::vector<VttPortal> portals;
  std::vector<VttLight> lights;
};

// A cell holding a shown door or window tile is the opening it stands in: its
// walls are left out of the outlines and the portal spans it, horizontally when
// the cells left and right of it are wall (or another door), vertically when those
// above and below are, otherwise along the door tile as turned. Lights sit at
// their cells' centres.
VttScene BuildVttScene(const TMap& level, const Tileset& tileset, const TileRoles& roles,
                       ExportRegion region);

// The file's JSON without the picture: every field but "image", which
// WriteUniversalVtt streams after them.
std::string VttJsonWithoutImage(const VttScene& scene, int cell_size);

struct VttExportOptions {
  ExportRegion region = kWholeLevel;
  int cell_size = 100;
  // The exported picture with walls in red, doors and windows in green and lights
  // in yellow drawn over it, written as PNG; empty for none.
  std::string walls_overlay;
};

// Writes the .uvtt (or .dd2vtt) file: the scene's JSON with the picture as base64
// PNG, rendered and encoded one band at a time straight into the file, so the
// picture is never held whole. Both files go through temporary files that replace
// their targets only once complete. Throws UserError as ExportRegionImage does.
// Returns the scene it wrote.
VttScene ExportUniversalVtt(const std::string& file_name, const TMap& level, const Tileset& tileset,
                        const TileRoles& roles, const VttExportOptions& options,
                        const ExportProgress& progress = {});

// True for names ending in .uvtt or .dd2vtt, in any letter case.
bool IsUniversalVttName(const std::string& path);

// Base64 of bytes as they come, for streaming a picture into a JSON string.
class Base64Sink : public ByteSink {
 public:
  explicit Base64Sink(ByteSink& out) : out_(out) {}
  void Write(const void* data, std::size_t size) override;
  // Writes what is pending with its padding; nothing may be written after.
  void Finish();

 private:
  void Flush();
  ByteSink& out_;
  std::uint8_t pending_[3] = {};
  int pending_count_ = 0;
  std::string buffer_;
};

}  // namespace qm
