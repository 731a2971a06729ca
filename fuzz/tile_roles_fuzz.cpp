// Tile roles from outside bytes: role texts as a tileset's PNG text chunk or a
// roles file holds them, and PNG datastreams whose role chunk is read and
// rewritten. A role read back from what was written must be the same role.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/errors.h"
#include "tiles/tile_roles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const qm::TileRole role = qm::ParseTileRoleText(text);
    if (qm::ParseTileRoleText(qm::FormatTileRole(role)) != role) std::abort();
  } catch (const qm::UserError&) {
  }

  const std::span<const std::uint8_t> bytes(data, size);
  try {
    qm::TileRoleText(bytes);
    const qm::TileRole wall{qm::TileRoleKind::Wall};
    const std::vector<std::uint8_t> with = qm::WithTileRole(bytes, wall);
    if (qm::TileRoleText(with) != "wall") std::abort();
    const std::vector<std::uint8_t> without = qm::WithTileRole(with, {});
    if (!qm::TileRoleText(without).empty()) std::abort();
    if (qm::WithTileRole(without, wall) != with) std::abort();
  } catch (const qm::UserError&) {
  }
  return 0;
}
