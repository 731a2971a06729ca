#pragma once
// What a tile stands for when a map leaves the editor for a virtual tabletop: a
// wall that blocks sight, a door or window in a wall, a light source, or nothing.
// The role travels inside the tile's own PNG as a text chunk, so a tileset stays
// one file and every other PNG reader passes over it.
//
// Role texts, as the text chunk, the pack list and `qmtool tileset roles` write
// them:
//   wall
//   door
//   window
//   light RANGE COLOUR [INTENSITY]   range in cells, colour RRGGBB or AARRGGBB hex
//   none
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qm {

class Tileset;

// The keyword of the PNG text chunk that holds a tile's role.
inline constexpr const char* kTileRoleKeyword = "Quillmarch role";

enum class TileRoleKind : std::uint8_t { None, Wall, Door, Window, Light };

struct TileRole {
  TileRoleKind kind = TileRoleKind::None;
  // Lights only.
  double range = 0;                   // cells
  std::uint32_t color = 0xffffffffu;  // ARGB
  double intensity = 1;               // 0 to 1
  bool operator==(const TileRole&) const = default;
};

inline constexpr double kMaxLightRange = 1000;

// The role text, "none" for TileRoleKind::None.
std::string FormatTileRole(const TileRole& role);
// Reads a role from its words ("light", "6", "ffb040"). Throws UserError saying
// what is wrong for an unknown role, missing or extra words, a range that is not
// a number from 0 to kMaxLightRange, an intensity outside 0 to 1, or a colour
// that is not 6 or 8 hex digits.
TileRole ParseTileRole(const std::vector<std::string>& words);
// The same for a text of words separated by spaces or tabs.
TileRole ParseTileRoleText(const std::string& text);

// The colour as the tabletop files write it: eight lower-case hex digits, ARGB.
std::string ArgbHex(std::uint32_t argb);

// One role per tile number; tiles beyond the list have none.
class TileRoles {
 public:
  TileRoles() = default;
  explicit TileRoles(int tile_count) : roles_(static_cast<std::size_t>(tile_count)) {}

  int Count() const { return static_cast<int>(roles_.size()); }
  const TileRole& Of(int tile) const;
  void Set(int tile, const TileRole& role);
  // True when some tile has a role other than none.
  bool Any() const;

 private:
  std::vector<TileRole> roles_;
};

// The roles of a loaded tileset, read from its images' text chunks. A role text
// that cannot be read counts as none and is described in `problems` (when given),
// one line per tile.
TileRoles ReadTileRoles(const Tileset& tileset, std::vector<std::string>* problems = nullptr);

// The PNG datastream `datastream` with its role text chunk replaced by `role`
// (removed for none), every other chunk kept byte for byte. The chunk goes right
// before IEND. Throws UserError for bytes that are not a whole PNG datastream.
std::vector<std::uint8_t> WithTileRole(std::span<const std::uint8_t> datastream,
                                       const TileRole& role);
// The role text a datastream carries, empty when none: what WithTileRole wrote.
std::string TileRoleText(std::span<const std::uint8_t> datastream);

}  // namespace qm
