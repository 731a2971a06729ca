// qmtool tileset roles, and the roles file of an unpacked tileset.
//
// The roles file, roles.txt beside tiles.tsv, has one line per tile that has a
// role: the tile's file name, then its role and the role's values, separated by
// spaces or tabs:
//   0014.png  wall
//   0023.png  door
//   0061.png  light 4 ffb040
// Lines starting with '#' and empty lines are ignored; tiles not listed keep the
// role their PNG file carries.
#include "cli/cmd_tileset_roles.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/errors.h"
#include "common/file_io.h"
#include "tiles/tile_roles.h"

namespace qm::cli {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace

void ApplyRolesFile(const std::string& dir, std::vector<RawTile>& tiles,
                    const std::function<std::string(int)>& file_name_of) {
  const std::string path = JoinPath(dir, kRolesFileName);
  std::ifstream file(path);
  if (!file) return;  // no roles file: the tiles keep what they carry
  std::string line;
  int line_number = 0;
  while (std::getline(file, line)) {
    ++line_number;
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string where = std::string(kRolesFileName) + " line " + std::to_string(line_number);
    int tile = -1;
    for (int t = 0; t < static_cast<int>(tiles.size()); ++t) {
      if (file_name_of(t) == words[0]) tile = t;
    }
    if (tile < 0) throw CliError{where + ": no tile file \"" + words[0] + "\" in the tileset"};
    TileRole role;
    try {
      role = ParseTileRole({words.begin() + 1, words.end()});
    } catch (const UserError& error) {
      throw CliError{where + ": " + error.what()};
    }
    RawTile& raw = tiles[static_cast<std::size_t>(tile)];
    raw.png = WithTileRole(raw.png, role);
  }
}

std::string RolesFileText(const std::vector<RawTile>& tiles,
                          const std::function<std::string(int)>& file_name_of) {
  std::ostringstream out;
  out << "# tile file\trole and its values\n";
  for (int t = 0; t < static_cast<int>(tiles.size()); ++t) {
    const std::string text = TileRoleText(tiles[static_cast<std::size_t>(t)].png);
    if (!text.empty()) out << file_name_of(t) << '\t' << text << '\n';
  }
  return out.str();
}

int RunTilesetRoles(const std::vector<std::string>& raw) {
  constexpr const char* kUsage = "tileset roles QTS TILE ROLE [VALUES]";
  if (raw.size() < 3) throw CliError{std::string("usage: qmtool ") + kUsage};
  const std::string& path = raw[0];
  int tile = -1;
  try {
    std::size_t used = 0;
    tile = std::stoi(raw[1], &used);
    if (used != raw[1].size()) tile = -1;
  } catch (const std::exception&) {
    tile = -1;
  }
  TileRole role;
  try {
    role = ParseTileRole({raw.begin() + 2, raw.end()});
  } catch (const UserError& error) {
    throw CliError{error.what()};
  }

  std::array<std::uint8_t, kTilesetHeaderBytes> header{};
  std::vector<RawTile> tiles;
  {
    InputFile in(path);
    tiles = ReadRawTiles(in, header);
  }
  if (tile < 0 || tile >= static_cast<int>(tiles.size())) {
    throw CliError{"TILE must be a tile number from 0 to " + std::to_string(tiles.size() - 1) +
                   ", not \"" + raw[1] + "\""};
  }
  RawTile& changed = tiles[static_cast<std::size_t>(tile)];
  changed.png = WithTileRole(changed.png, role);
  // Every other tile travels byte for byte; the file is replaced only once whole.
  AtomicFileWriter out(path);
  WriteRawTiles(header, tiles, out);
  out.Commit();
  std::cout << "tile " << tile << ": " << FormatTileRole(role) << "\n";
  return 0;
}

void PrintTileRoles(const Tileset& tileset, std::ostream& out) {
  std::vector<std::string> problems;
  const TileRoles roles = ReadTileRoles(tileset, &problems);
  int count = 0;
  std::ostringstream lines;
  for (int t = 0; t < tileset.TileCount(); ++t) {
    const TileRole& role = roles.Of(t);
    if (role.kind == TileRoleKind::None) continue;
    ++count;
    lines << "role\t" << t << '\t' << FormatTileRole(role) << '\n';
  }
  out << "roles: " << count << "\n" << lines.str();
  for (const std::string& problem : problems) std::cerr << "qmtool: " << problem << "\n";
}

}  // namespace qm::cli
