#pragma once
// Tile roles in qmtool: the roles file of an unpacked tileset and the role
// listing of `tileset info`.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "tiles/tileset.h"

namespace qm::cli {

inline constexpr const char* kRolesFileName = "roles.txt";

// Gives the tiles the roles that `dir`'s roles file lists (nothing when there is
// none). `file_name_of(tile)` is the tile's file name in the folder. Throws
// CliError naming the line for an unknown file or a bad role.
void ApplyRolesFile(const std::string& dir, std::vector<RawTile>& tiles,
                    const std::function<std::string(int)>& file_name_of);
// The roles file for the tiles that carry a role.
std::string RolesFileText(const std::vector<RawTile>& tiles,
                          const std::function<std::string(int)>& file_name_of);
// "roles: N" and a "role<TAB>tile<TAB>text" line for each tile with one; roles
// that cannot be read are reported on stderr.
void PrintTileRoles(const Tileset& tileset, std::ostream& out);

}  // namespace qm::cli
