// qmtool export: a level, or a region of it, as a BMP, JPEG or PNG picture, as
// the four quarter pictures of "Tiled Map Images...", or as a Universal VTT file
// with the walls, doors and lights its tiles' roles give.
#include <unistd.h>

#include <charconv>
#include <iostream>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/errors.h"
#include "common/file_io.h"
#include "common/user_folders.h"
#include "document/map_file.h"
#include "output/image_export.h"
#include "output/uvtt_export.h"
#include "tiles/tile_roles.h"
#include "tiles/tileset.h"

namespace qm::cli {
namespace {

constexpr const char* kUsage =
    "export MAP OUT [--level N] [--cell-size S] [--region C0,R0,C1,R1] [--tileset NAME] "
    "[--quarters] [--walls-overlay OVERLAY.png] [--force]";

// A tabletop file's default: a common size for virtual tabletops' grids.
constexpr int kVttCellSize = 100;

// Pictures this big take long enough that a silent terminal looks hung.
constexpr long long kProgressPixels = 16ll << 20;

// Reads exactly four integers with single commas between them and nothing after the fourth, e.g.
// "2,3,40,50". from_chars accepts a leading minus, so negative numbers parse and are then refused
// by the bounds check below; columns and rows are 1-based and inclusive.
ExportRegion ParseRegion(const std::string& text) {
  int values[4] = {};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    const auto [next, ec] = std::from_chars(at, end, values[i]);
    const bool last = i == 3;
    // Every number but the last must be followed by a comma and more text; the last must end the
    // string.
    if (ec != std::errc() || (last ? next != end : (next == end || *next != ','))) {
      throw CliError{"--region must be four numbers C0,R0,C1,R1"};
    }
    at = last ? next : next + 1;
  }
  const ExportRegion region{values[0], values[1], values[2], values[3]};
  const bool inside = region.first_column >= 1 && region.first_row >= 1 &&
                      region.last_column <= MapSize && region.last_row <= MapSize &&
                      region.first_column <= region.last_column &&
                      region.first_row <= region.last_row;
  if (!inside) {
    throw CliError{"--region must give columns and rows from 1 to " + std::to_string(MapSize) +
                   " with C0 <= C1 and R0 <= R1"};
  }
  return region;
}

// One line on stderr that counts up in tenths; redrawn in place on a terminal.
class ProgressLine {
 public:
  ProgressLine(std::string label, bool show) : label_(std::move(label)), show_(show) {
    // Whether stderr is a terminal decides between redrawing one line with a carriage return and
    // printing a new line per step.
    tty_ = ::isatty(STDERR_FILENO) != 0;
  }
  // Returns an empty callback when progress is hidden. The lambda captures this, so the
  // ProgressLine must outlive every call through it.
  ExportProgress Callback() {
    if (!show_) return {};
    return [this](int done, int total) {
      // Integer tenths: done 37 of total 100 gives 3, printed as 30%. A repeated tenth prints
      // nothing, and tenth 0 never prints because last_ starts at 0.
      const int tenth = done * 10 / total;
      if (tenth == last_) return;
      last_ = tenth;
      // On a terminal the line is ended only once done reaches total, so the cursor is left on a
      // fresh line after 100%.
      std::cerr << (tty_ ? "\r" : "") << label_ << ": " << tenth * 10 << "%"
                << (tty_ && done < total ? "" : "\n") << std::flush;
    };
  }

 private:
  std::string label_;
  bool show_;
  bool tty_ = false;
  int last_ = 0;  // tenths shown; 0% is not worth a line
};

// Reads the tileset's tile roles, prints any problems and warns when no tile has a role, then
// exports the region at the given cell size. It reports the picture size and the counts from the
// returned scene. The overlay path comes from the same Arguments; RunExport has already checked
// that it ends in .png.
int WriteVtt(const std::string& out, const TMap& level, const Tileset& tileset, ExportRegion region,
             int cell_size, const Arguments& args) {
  std::vector<std::string> problems;
  const TileRoles roles = ReadTileRoles(tileset, &problems);
  for (const std::string& problem : problems) std::cerr << "qmtool: " << problem << "\n";
  if (!roles.Any()) {
    std::cerr << "qmtool: no tile of the tileset \"" << tileset.TilesetFileName()
              << "\" has a role, so the file holds the picture without walls, doors, windows "
                 "or lights (give tiles roles with \"qmtool tileset roles\")\n";
  }
  VttExportOptions options;
  options.region = region;
  options.cell_size = cell_size;
  options.walls_overlay = args.Value("walls-overlay").value_or("");
  // Counted in long long to avoid int overflow: 50 x 50 cells at cell size 100 is 25,000,000
  // pixels, above the 16,777,216 threshold, so progress is shown.
  const long long pixels = 1ll * region.Columns() * region.Rows() * cell_size * cell_size;
  ProgressLine progress(out, pixels >= kProgressPixels);
  const VttScene scene =
      ExportUniversalVtt(out, level, tileset, roles, options, progress.Callback());
  std::cout << "wrote " << out << " (" << region.Columns() * cell_size << " x "
            << region.Rows() * cell_size << ", " << scene.walls.size() << " wall outlines, "
            << scene.portals.size() << " doors and windows, " << scene.lights.size()
            << " lights)\n";
  if (!options.walls_overlay.empty()) std::cout << "wrote " << options.walls_overlay << "\n";
  return 0;
}

}  // namespace

// Checks every option combination before any file is read. It then loads the map and tileset and
// takes one of three paths: a VTT file (chosen by the output name), four quarter pictures, or one
// picture of the region.
int RunExport(const std::vector<std::string>& raw) {
  Arguments args(raw, {"level", "cell-size", "region", "tileset", "walls-overlay"},
                 {"quarters", "force"});
  args.ExpectPositional(2, kUsage);
  const std::string& map_path = args.Positional()[0];
  const std::string& out = args.Positional()[1];
  const bool quarters = args.Flag("quarters");
  if (quarters && args.Value("region")) {
    throw CliError{"--quarters always writes the whole level; leave out --region"};
  }
  const bool vtt = IsUniversalVttName(out);
  if (vtt && quarters) throw CliError{"--quarters makes pictures, not Universal VTT files"};
  if (!vtt && args.Value("walls-overlay")) {
    throw CliError{"--walls-overlay goes with a Universal VTT file (.uvtt or .dd2vtt)"};
  }
  if (const auto overlay = args.Value("walls-overlay");
      overlay && PictureFormatFor(*overlay) != PictureFormat::Png) {
    throw CliError{"--walls-overlay writes a PNG picture: its name must end in .png"};
  }
  // Refuse a bad name before the map and tileset are read.
  if (!vtt) RequirePictureFormat(out);

  // A failed load gives exit status 1 without a CliError.
  const auto read =
      LoadMapFile(map_path, NewMapHeader(32), OpenIncompleteMapsOnlyIf(args.Flag("force")));
  if (!read) return 1;
  const LoadedMap& map = *read;
  const int level_count = static_cast<int>(map.levels.size());
  // Levels are 0-based here: --level takes 0 to level_count - 1, and the default is the first
  // level.
  const int level = static_cast<int>(args.IntValue("level", 0, 0, level_count - 1));
  const int cell_size = static_cast<int>(
      args.IntValue("cell-size", vtt ? kVttCellSize : OpeningCellSize(map.header.CellSize()), 1,
                    kMaxExportCellSize));
  const ExportRegion region =
      args.Value("region") ? ParseRegion(*args.Value("region")) : kWholeLevel;

  const std::string tileset_name = args.Value("tileset").value_or("default.qts");
  // An installed qmtool finds the user's own tilesets first, as the editor does.
  const ProgramFolders folders = ProgramFolders::Discover(ProgramDirectory());
  Tileset tileset;
  TerminalDialogs dialogs;
  if (!LoadTileset(tileset, tileset_name, folders.RootFor(kTilesetsFolder, tileset_name),
                   dialogs)) {
    // LoadTileset may fail after showing its own error through the dialogs; only a silent failure
    // is reported as not found, listing every folder searched.
    if (dialogs.LastError()) return 1;  // already on stderr
    throw CliError{"tileset \"" + FileNameOf(tileset_name) + "\" not found in " +
                   TilesetFolderList(folders)};
  }

  // IntValue has already bounded level to the loaded levels.
  const TMap& source = *map.levels[static_cast<std::size_t>(level)];
  if (vtt) return WriteVtt(out, source, tileset, region, cell_size, args);
  if (quarters) {
    // QuarterFiles derives the four file names and regions from out; each quarter gets its own
    // pixel check and progress line.
    for (const QuarterFile& q : QuarterFiles(out, 0)) {
      const long long pixels = 1ll * q.region.Columns() * q.region.Rows() * cell_size * cell_size;
      ProgressLine progress(q.file_name, pixels >= kProgressPixels);
      ExportQuarterImage(q.file_name, source, tileset, q.region, cell_size, progress.Callback());
      std::cout << "wrote " << q.file_name << " (" << q.region.Columns() * cell_size << " x "
                << q.region.Rows() * cell_size << ")\n";
    }
    return 0;
  }
  const long long pixels = 1ll * region.Columns() * region.Rows() * cell_size * cell_size;
  ProgressLine progress(out, pixels >= kProgressPixels);
  ExportRegionImage(out, source, tileset, region, cell_size, progress.Callback());
  std::cout << "wrote " << out << " (" << region.Columns() * cell_size << " x "
            << region.Rows() * cell_size << ")\n";
  return 0;
}

}  // namespace qm::cli
