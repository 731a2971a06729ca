/*
 * Carries out the Level menu's commands on the open document and then brings the view up to date.
 * Each command changes the document's level list or current index, refills the level combo box
 * from the titles, repaints where the picture may change, and sets Modified where saved content
 * changed. New levels come from one helper that checks the level limit first and then takes the
 * next level ID from the header.
 */
#include "document/level_operations.h"

#include <algorithm>
#include <vector>

#include "common/errors.h"

namespace qm {
namespace {

// Checks the limit before it touches the header, so a refused Add or Insert leaves LastLevelID as
// it was. Example: with LastLevelID 7 the new level gets ID 8 and the title LevelTitleFor(8).
std::unique_ptr<TMap> NextNewLevel(MapDocument& document) {
  if (document.LevelCount() >= document.LevelLimit())
    throw UserError(LevelLimitMessage(document.LevelLimit()));
  // LastLevelID is a 16-bit counter and wraps after 65535.
  const auto id = static_cast<std::uint16_t>(document.Header().LastLevelID() + 1);
  document.Header().SetLastLevelID(id);
  auto level = std::make_unique<TMap>(LevelTitleFor(id));
  // New levels start with hidden tiles shown.
  level->SetShowHidden(1);
  level->SetLevelID(id);
  return level;
}

}  // namespace

std::string LevelLimitMessage(int limit) {
  return "This map already has " + std::to_string(limit) + " levels, the most a map may have";
}

// Titles are collected in LevelList order, so an entry's position in the combo box is its level
// index and `selected` names the same level in both.
void RefillLevelList(const MapDocument& document, MapViewHost& view, int selected) {
  std::vector<std::string> titles;
  titles.reserve(document.LevelList().size());
  for (const auto& level : document.LevelList()) titles.push_back(level->Title());
  view.RefillLevelList(titles, selected);
}

void SelectLevel(MapDocument& document, MapViewHost& view, int index) {
  // An index out of range is ignored here instead of reaching SetCurrentLevel, which would throw.
  if (index < 0 || index >= document.LevelCount()) return;
  document.SetCurrentLevel(index);
  view.RepaintMap();
}

void PreviousLevel(MapDocument& document, MapViewHost& view) {
  // At the uppermost level there is nothing before it, so nothing changes and nothing is
  // repainted.
  if (document.CurrentLevel() == 0) return;
  document.SetCurrentLevel(document.CurrentLevel() - 1);
  RefillLevelList(document, view, document.CurrentLevel());
  view.RepaintMap();
}

void NextLevel(MapDocument& document, MapViewHost& view) {
  if (document.CurrentLevel() >= document.LevelCount() - 1) return;
  document.SetCurrentLevel(document.CurrentLevel() + 1);
  RefillLevelList(document, view, document.CurrentLevel());
  view.RepaintMap();
}

void AddLevel(MapDocument& document, MapViewHost& view) {
  // Inserting at LevelCount() appends. The new level is made before the insert, so a UserError
  // from the limit check leaves the list unchanged.
  document.InsertLevel(document.LevelCount(), NextNewLevel(document));
  document.SetCurrentLevel(document.LevelCount() - 1);
  RefillLevelList(document, view, document.CurrentLevel());
  view.RepaintMap();
  document.SetModified(true);
}

void InsertLevel(MapDocument& document, MapViewHost& view) {
  // The new level takes the current index and the old current level moves down one. The current
  // index is not changed, so the new level becomes current.
  document.InsertLevel(document.CurrentLevel(), NextNewLevel(document));
  RefillLevelList(document, view, document.CurrentLevel());
  view.RepaintMap();
  document.SetModified(true);
}

bool DeleteLevel(MapDocument& document, MapViewHost& view, UserDialogs* ask) {
  // The single remaining level is never deleted, so the question is not even asked then.
  if (document.LevelCount() <= 1) return false;
  if (ask && !ask->AskYesNo(kDeleteLevelQuestion)) return false;
  document.RemoveLevel(document.CurrentLevel());
  // RemoveLevel only clamps the index. Setting it to the last level makes the result the same
  // whichever level was deleted.
  document.SetCurrentLevel(document.LevelCount() - 1);
  RefillLevelList(document, view, document.CurrentLevel());
  view.RepaintMap();
  document.SetModified(true);
  return true;
}

void MoveLevelUp(MapDocument& document, MapViewHost& view) {
  const int current = document.CurrentLevel();
  if (current == 0) return;
  // The current level moves together with the index, so the same level stays current. The map
  // shows the same level, and only the list needs refilling.
  document.SwapLevels(current, current - 1);
  document.SetCurrentLevel(current - 1);
  RefillLevelList(document, view, current - 1);
  document.SetModified(true);
}

void MoveLevelDown(MapDocument& document, MapViewHost& view) {
  const int current = document.CurrentLevel();
  if (current >= document.LevelCount() - 1) return;
  document.SwapLevels(current, current + 1);
  document.SetCurrentLevel(current + 1);
  RefillLevelList(document, view, current + 1);
  document.SetModified(true);
}

LevelProperties ReadLevelProperties(const TMap& level) {
  LevelProperties values;
  values.title = level.Title();
  for (int layer = 0; layer < kLayerCount; ++layer) values.layer_visible[layer] = level.LayerVisible(layer);
  values.show_hidden = level.ShowHidden() != 0;
  return values;
}

void ApplyLevelProperties(MapDocument& document, MapViewHost& view, const LevelProperties& values) {
  TMap& level = document.Current();
  level.SetTitle(values.title);
  level.SetShowHidden(values.show_hidden ? 1 : 0);
  for (int layer = 0; layer < kLayerCount; ++layer) level.SetLayerVisible(layer, values.layer_visible[layer]);
  RefillLevelList(document, view, document.CurrentLevel());
  view.RepaintMap();
  document.SetModified(true);
}

int HighestTileNumber(const TMap& level) {
  // Starts from the background tile, so a level with empty cells still reports it. Cells are read
  // 1-based, 1..MapSize in both directions, across every layer slot.
  int highest = level.BackgroundTile();
  for (int x = 1; x <= MapSize; ++x) {
    for (int y = 1; y <= MapSize; ++y) {
      for (int layer = 0; layer < kLayerCount; ++layer)
        highest = std::max(highest, int{level.TileIndex(x, y, layer)});
    }
  }
  return highest;
}

void ApplyLayerNames(MapDocument& document, const std::array<std::string, kLayerCount>& names) {
  // The names are saved with the map, so a change to them is unsaved work like any
  // other: without Modified, New, Open and closing would drop it without asking.
  const MapHeader before = document.Header();
  // The names are set first and the stored names are then compared with the copy taken above. A
  // name that stores the same as before therefore leaves Modified unset.
  for (int layer = 0; layer < kLayerCount; ++layer) document.Header().SetLayerName(layer, names[layer]);
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (document.Header().LayerName(layer) != before.LayerName(layer)) {
      document.SetModified(true);
      return;
    }
  }
}

}  // namespace qm
