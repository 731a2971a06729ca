// qmtool tileset pack, unpack and info: the outside tool that makes tilesets.
//
// An unpacked tileset is a directory with one PNG file per tile (0000.png,
// 0001.png, ...) and tiles.tsv, one tab-separated line per tile:
//   number  DefaultLayer  Hidden  SmartTool  name
// Lines starting with '#' and empty lines are ignored. Images travel byte for byte,
// so unpacking and packing again gives back the same file.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/errors.h"
#include "common/file_io.h"
#include "common/text_encoding.h"
#include "tiles/tileset.h"

namespace qm::cli {
namespace {

constexpr const char* kListName = "tiles.tsv";

// Pads the tile number to at least four digits, so tile 7 becomes "0007.png"; %04d sets only a
// minimum width, so a number from 10000 up gets five digits, and 32 bytes hold any int.
std::string TileFileName(int tile) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d.png", tile);
  return name;
}

// Used only by info; the "?" after the switch covers a value that matches none of the enumerators.
const char* ColorTypeName(PngColorType type) {
  switch (type) {
    case PngColorType::Grey:
      return "grey";
    case PngColorType::RGB:
      return "rgb";
    case PngColorType::Palette:
      return "palette";
    case PngColorType::GreyAlpha:
      return "grey+alpha";
    case PngColorType::RGBA:
      return "rgba";
  }
  return "?";
}

// The buffer is sized from the file's reported size, then shrunk to the count Read returns, so a
// file that is shorter than reported yields only the bytes actually read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  InputFile file(path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.Size()));
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  return bytes;
}

// tiles.tsv holds at most 65535 lines of five short fields; a list far beyond that
// is no tile list, and reading it whole would only fill memory.
constexpr std::uint64_t kMaxTileListBytes = 64u << 20;

// The size is checked before any buffer is made, so an oversized list fails at once; 64u << 20 is
// 67108864 bytes.
std::string ReadTileList(const std::string& path) {
  InputFile file(path);  // refuses a pipe or device planted as the list
  if (file.Size() > kMaxTileListBytes) {
    throw UserError(CannotOpenMessage(path, "A tile list of " + std::to_string(file.Size()) +
                                                " bytes is too long (at most 64 MiB)"));
  }
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  text.resize(file.Read(text.data(), text.size()));
  return text;
}

// A failed stol (no digits, or beyond the range of long) counts as zero characters used. Requiring
// used to equal the size rejects trailing text such as "12x". Example: "300" with the range 0 to
// 255 fails, naming the field and the list line.
long ParseField(const std::string& text, long low, long high, const std::string& what, int line) {
  std::size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || value < low || value > high) {
    throw CliError{std::string(kListName) + " line " + std::to_string(line) + ": " + what +
                   " must be a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not \"" + text + "\""};
  }
  return value;
}

// Splits at no more than four tabs: once four fields exist, the rest of the line is the fifth. So
// "3\t0\t1\t0\tred\tdoor" gives the name "red\tdoor". Empty fields are kept, and a line with no
// tab gives one field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    if (tab == std::string::npos || fields.size() == 4) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

// Each line that is neither empty nor a comment makes the next tile. The matching PNG must load,
// and all tiles are written after a header that starts all zero.
int RunPack(const std::vector<std::string>& raw) {
  Arguments args(raw, {}, {});
  args.ExpectPositional(2, "tileset pack DIR OUT.qts");
  const std::string dir = args.Positional()[0];
  const std::string list_path = JoinPath(dir, kListName);
  std::istringstream list(ReadTileList(list_path));

  std::vector<RawTile> tiles;
  std::string line;
  int line_number = 0;
  while (std::getline(list, line)) {
    ++line_number;
    // Lists saved with CRLF line endings would otherwise leave '\r' at the end of the name field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto fields = SplitTabs(line);
    if (fields.size() < 4) {
      throw CliError{std::string(kListName) + " line " + std::to_string(line_number) +
                     ": expected number, DefaultLayer, Hidden, SmartTool and a name, "
                     "separated by tabs"};
    }
    // The upper bound 65534 allows at most 65535 tiles.
    const long number = ParseField(fields[0], 0, 65534, "the tile number", line_number);
    // Tiles must be listed in order from 0 with no gaps. A list whose first line is tile 1 fails
    // with "tile 0 expected, not 1".
    if (number != static_cast<long>(tiles.size())) {
      throw CliError{std::string(kListName) + " line " + std::to_string(line_number) + ": tile " +
                     std::to_string(tiles.size()) + " expected, not " + std::to_string(number)};
    }
    RawTile tile;
    tile.properties.SetDefaultLayer(static_cast<std::int32_t>(
        ParseField(fields[1], INT32_MIN, INT32_MAX, "DefaultLayer", line_number)));
    tile.properties.SetHidden(
        static_cast<std::uint8_t>(ParseField(fields[2], 0, 255, "Hidden", line_number)));
    tile.properties.SetSmartTool(
        static_cast<std::uint8_t>(ParseField(fields[3], 0, 255, "SmartTool", line_number)));
    // The name is optional: a line with exactly four fields gives an empty name. The name is
    // converted from UTF-8 to CP1252 before its length is checked.
    const std::string name = fields.size() > 4 ? Utf8ToCp1252(fields[4]) : std::string();
    // Only a warning; packing goes on.
    if (name.size() > kTileNameCapacity) {
      std::cerr << "qmtool: tile " << number << ": name cut to " << kTileNameCapacity
                << " characters\n";
    }
    tile.properties.SetTileName(name);

    const std::string png_path = JoinPath(dir, TileFileName(static_cast<int>(number)));
    // Loading the image only checks that it is valid and its result is dropped. Afterwards the
    // source's position marks where the PNG datastream ended.
    const auto bytes = ReadWholeFile(png_path);
    MemorySource source(bytes);
    try {
      PngImage::Load(source);
    } catch (const UserError& error) {
      throw UserError(png_path + ": " + error.what());
    }
    // Only the datastream goes in: anything a file holds after IEND would be
    // taken for the tile's properties.
    tile.png.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(source.Position()));
    tiles.push_back(std::move(tile));
  }
  // The header bytes start all zero, which is why unpack warns when it finds reserved bytes that
  // are not zero.
  std::array<std::uint8_t, kTilesetHeaderBytes> header{};
  AtomicFileWriter out(args.Positional()[1]);
  WriteRawTiles(header, tiles, out);
  out.Commit();
  // Say where the editor and `export --tileset` look, so the new file can be put
  // where they find it by name.
  std::cout << "wrote " << args.Positional()[1] << " (" << tiles.size()
            << " tiles); tilesets load by name from "
            << TilesetFolderList(ProgramFolders::Discover(ProgramDirectory())) << "\n";
  return 0;
}

// The whole tileset is read and the input closed before anything is written. Each tile's PNG is
// written unchanged, and tiles.tsv is written last, in the same five fields that pack reads.
int RunUnpack(const std::vector<std::string>& raw) {
  Arguments args(raw, {}, {});
  args.ExpectPositional(2, "tileset unpack IN.qts DIR");
  std::array<std::uint8_t, kTilesetHeaderBytes> header{};
  std::vector<RawTile> tiles;
  {
    InputFile in(args.Positional()[0]);
    tiles = ReadRawTiles(in, header);
  }
  const std::string dir = args.Positional()[1];
  std::error_code error;
  // With an error_code, an already existing directory is no error; only a real failure throws.
  std::filesystem::create_directories(dir, error);
  if (error) throw UserError(CannotCreateMessage(dir, error.message()));

  // Skips the two bytes at kTileCountOffset, which hold the tile count. Any other non-zero byte is
  // reported, because pack rebuilds the header from zeros.
  bool header_reserved = false;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (i != kTileCountOffset && i != kTileCountOffset + 1 && header[i] != 0)
      header_reserved = true;
  }
  if (header_reserved)
    std::cerr << "qmtool: the header's reserved bytes are not zero; they are not kept\n";

  std::ostringstream list;
  list << "# number\tDefaultLayer\tHidden\tSmartTool\tname\n";
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const RawTile& tile = tiles[i];
    const TTileProperties& p = tile.properties;
    // tiles.tsv has no column for these bytes, so packing the directory again writes them as zero.
    if (!p.ReservedBytesZero()) {
      std::cerr << "qmtool: tile " << i
                << ": reserved property bytes are not zero; they are not kept\n";
    }
    AtomicFileWriter png(JoinPath(dir, TileFileName(static_cast<int>(i))));
    png.Write(tile.png.data(), tile.png.size());
    png.Commit();
    // Hidden and SmartTool are widened to int so they print as numbers and not as characters.
    list << i << '\t' << p.DefaultLayer() << '\t' << int(p.HiddenByte()) << '\t'
         << int(p.SmartToolByte()) << '\t' << Cp1252ToUtf8(p.TileName()) << '\n';
  }
  AtomicFileWriter out(JoinPath(dir, kListName));
  const std::string text = list.str();
  out.Write(text.data(), text.size());
  out.Commit();
  return 0;
}

// Unlike unpack, this decodes every tile through ReadTileset, so it reports each image's size and
// colour type. After the table it lists the smart-tool groups.
int PrintTilesetInfo(const std::vector<std::string>& raw) {
  Arguments args(raw, {}, {});
  args.ExpectPositional(1, "tileset info QTS");
  Tileset tileset;
  {
    InputFile in(args.Positional()[0]);
    ReadTileset(in, tileset);
  }
  std::cout << "tiles: " << tileset.TileCount() << "\n";
  std::cout << "tile\tsize\ttype\tDefaultLayer\tHidden\tSmartTool\tname\n";
  for (int tile = 0; tile < tileset.TileCount(); ++tile) {
    const PngImage& image = tileset.Image(tile);
    const TTileProperties& p = tileset.Properties(tile);
    std::cout << tile << '\t' << image.Width() << 'x' << image.Height() << '\t'
              << ColorTypeName(image.ColorType()) << '\t' << p.DefaultLayer() << '\t'
              << int(p.HiddenByte()) << '\t' << int(p.SmartToolByte()) << '\t'
              << Cp1252ToUtf8(p.TileName()) << '\n';
  }
  // A smart-tool group is its base tile and the 15 pieces after it.
  int groups = 0;
  // The group lines are collected first because their count is printed before them.
  std::ostringstream lines;
  for (int tile = 0; tile < tileset.TileCount(); ++tile) {
    // The 15 pieces after a base tile are not skipped, so a piece that has SmartTool set is also
    // counted as a group of its own.
    if (!tileset.Properties(tile).SmartTool()) continue;
    ++groups;
    // Example: with 100 tiles, base 90 gives last 105, which is at least 100, so the group is
    // incomplete. Base 250 in a large tileset gives last 265, which is past 255.
    const int last = tile + 15;
    lines << "group\t" << tile << '-' << last << '\t'
          << Cp1252ToUtf8(tileset.Properties(tile).TileName());
    if (last >= tileset.TileCount())
      lines << "\t(incomplete: the tileset ends at tile " << tileset.TileCount() - 1 << ")";
    else if (last > 255)
      lines << "\t(beyond tile 255: the smart tool cannot place it)";
    lines << '\n';
  }
  std::cout << "smart-tool groups: " << groups << "\n" << lines.str();
  return 0;
}

}  // namespace

// These public entry points only forward to the file's internal routines.
int RunTilesetPack(const std::vector<std::string>& args) {
  return RunPack(args);
}
int RunTilesetUnpack(const std::vector<std::string>& args) {
  return RunUnpack(args);
}
int RunTilesetInfo(const std::vector<std::string>& args) {
  return PrintTilesetInfo(args);
}

}  // namespace qm::cli
