// qmtool info and qmtool resave.
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/errors.h"
#include "common/text_encoding.h"
#include "document/document_commands.h"
#include "document/map_file.h"

namespace qm::cli {
namespace {

// Counts nonzero tile indices over every cell from 1 to MapSize in both directions and over every
// layer, so one cell with tiles on three layers counts three.
int UsedSlots(const TMap& level) {
  int used = 0;
  for (int x = 1; x <= MapSize; ++x) {
    for (int y = 1; y <= MapSize; ++y) {
      for (int layer = 0; layer < kLayerCount; ++layer) used += level.TileIndex(x, y, layer) != 0;
    }
  }
  return used;
}

// Layer numbers are shown 1-based and comma-separated: layers 0 and 2 visible give "1,3", and no
// visible layer gives "none".
std::string VisibleLayers(const TMap& level) {
  std::string out;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (!level.LayerVisible(layer)) continue;
    if (!out.empty()) out += ",";
    out += std::to_string(layer + 1);
  }
  return out.empty() ? "none" : out;
}

}  // namespace

// Prints the same facts two ways. The ordered JSON keeps the key order written here, and the text
// form passes names through Printable after the Cp1252 to UTF-8 conversion.
int RunInfo(const std::vector<std::string>& raw) {
  Arguments args(raw, {}, {"json", "force"});
  args.ExpectPositional(1, "info [--json] MAP [--force]");
  // The header a map is read over is that of a new map, as in the editor after
  // start-up, so a short file shows the new map's values where it has none.
  const auto read = LoadMapFile(args.Positional()[0], NewMapHeader(32),
                                OpenIncompleteMapsOnlyIf(args.Flag("force")));
  if (!read) return 1;
  const LoadedMap& map = *read;
  const MapHeader& header = map.header;

  if (args.Flag("json")) {
    nlohmann::ordered_json out;
    out["levelCount"] = map.levels.size();
    out["cellSize"] = header.CellSize();
    out["lastLevelId"] = header.LastLevelID();
    auto names = nlohmann::ordered_json::array();
    for (int layer = 0; layer < kLayerCount; ++layer)
      names.push_back(Cp1252ToUtf8(header.LayerName(layer)));
    out["layerNames"] = names;
    auto levels = nlohmann::ordered_json::array();
    for (const auto& level : map.levels) {
      nlohmann::ordered_json entry;
      entry["title"] = Cp1252ToUtf8(level->Title());
      entry["levelId"] = level->LevelID();
      entry["backgroundTile"] = level->BackgroundTile();
      auto visible = nlohmann::ordered_json::array();
      for (int layer = 0; layer < kLayerCount; ++layer)
        visible.push_back(level->LayerVisible(layer));
      entry["layerVisible"] = visible;
      // ShowHidden is compared with zero so the JSON carries a boolean.
      entry["showHidden"] = level->ShowHidden() != 0;
      entry["usedSlots"] = UsedSlots(*level);
      levels.push_back(entry);
    }
    out["levels"] = levels;
    std::cout << out.dump(2) << "\n";
    return 0;
  }

  // int{} makes the cell size print as a number even if CellSize returns a character type.
  std::cout << "levels: " << map.levels.size() << "\n"
            << "cell size: " << int{header.CellSize()} << "\n"
            << "last level ID: " << header.LastLevelID() << "\n"
            << "layer names:";
  for (int layer = 0; layer < kLayerCount; ++layer) {
    // A space goes before the first name and a comma and space before each of the rest.
    std::cout << (layer ? ", " : " ") << '"' << Printable(Cp1252ToUtf8(header.LayerName(layer)))
              << '"';
  }
  std::cout << "\n";
  for (std::size_t i = 0; i < map.levels.size(); ++i) {
    const TMap& level = *map.levels[i];
    std::cout << i << ": \"" << Printable(Cp1252ToUtf8(level.Title())) << "\" id " << level.LevelID()
              << ", background " << level.BackgroundTile() << ", visible layers "
              << VisibleLayers(level) << ", show hidden " << (level.ShowHidden() ? "yes" : "no")
              << ", " << UsedSlots(level) << " used slots\n";
  }
  return 0;
}

// Goes through DocumentCommands with terminal dialogs and a headless view at 32-pixel cells, the
// same path the editor uses. A failed open or a failed save each gives exit status 1.
int RunResave(const std::vector<std::string>& raw) {
  Arguments args(raw, {}, {"force"});
  args.ExpectPositional(2, "resave IN OUT [--force]");
  MapDocument document;
  TerminalDialogs dialogs;
  HeadlessView view(32);
  DocumentCommands commands(document, {dialogs, dialogs, view});
  // The incomplete-map decision depends only on --force and must be set before OpenMap.
  commands.DecideIncompleteMapsBy(OpenIncompleteMapsOnlyIf(args.Flag("force")));
  // As in the editor after start-up: a short file is read over a new map's header.
  commands.NewMap();
  if (!commands.OpenMap(args.Positional()[0])) return 1;
  if (!commands.SaveMap(args.Positional()[1])) return 1;
  return 0;
}

}  // namespace qm::cli
