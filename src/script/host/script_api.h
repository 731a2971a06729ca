#pragma once
// The routines and variables every script sees, in the order they are registered:
// console and dialogs, the text window, levels, layers, the view, cells, files,
// tiles and dice. Each routine looks up the document, level and tileset at every
// call, because a command entered while the script ran may have replaced them.
#include <string>
#include <vector>

#include "script/engine/engine.h"

namespace qm::script {

class ScriptHost;

// The error line prefixes of the routines.
inline constexpr const char* kIndexOutOfRange = "Index Out Of Range In Line ";
inline constexpr const char* kInvalidLevelIndex = "Invalid Level Index In Line ";
inline constexpr const char* kFileNotFound = "File Not Found In Line ";
inline constexpr const char* kErrorSavingFile = "Error Saving File In Line ";
// "Tileset (" + name + ") Not Found In Line "
std::string TilesetNotFoundPrefix(const std::string& name);

// A global variable of every script: its name, type name and the value it has at
// the start of every run (objects are bound instead).
struct ScriptVariable {
  const char* name;
  const char* type;
  int value;
};
const std::vector<ScriptVariable>& ScriptVariables();

// The declaration texts of the routines, in registration order.
std::vector<std::string> ScriptRoutineDeclarations();

class ScriptApi {
 public:
  explicit ScriptApi(ScriptHost& host) : host_(host) {}
  // Registers every routine, then every variable (called at each compilation).
  void Register(Engine& engine);
  // Gives every variable its start value and binds the objects (at each run).
  void Initialise(Engine& engine);

  // Console and dialogs
  void Writeln(HostCall& c);
  void Readln(HostCall& c);
  void Clr(HostCall& c);
  void ShowMessage(HostCall& c);
  void Confirm(HostCall& c);
  void InputBox(HostCall& c);
  void InputQuery(HostCall& c);
  // Text window
  void TextEdit(HostCall& c);
  void TextSetCaption(HostCall& c);
  void TextWriteln(HostCall& c);
  void TextOpen(HostCall& c);
  void TextSave(HostCall& c);
  void TextClr(HostCall& c);
  void TextShow(HostCall& c);
  void TextHide(HostCall& c);
  // Levels
  void LevelIndex(HostCall& c);
  void LevelCount(HostCall& c);
  void LevelClr(HostCall& c);
  void LevelSet(HostCall& c);
  void LevelID(HostCall& c);
  void LevelAdd(HostCall& c);
  void LevelInsert(HostCall& c);
  void LevelDelete(HostCall& c);
  void LevelRandom(HostCall& c);
  // Layers
  void LayerIndex(HostCall& c);
  void LayerSet(HostCall& c);
  void LayerHide(HostCall& c);
  void LayerShow(HostCall& c);
  void LayerVisible(HostCall& c);
  // View
  void ViewRefresh(HostCall& c);
  void ViewZoomMin(HostCall& c);
  void ViewZoomMax(HostCall& c);
  void SelectionLeft(HostCall& c);
  void SelectionTop(HostCall& c);
  void SelectionRight(HostCall& c);
  void SelectionBottom(HostCall& c);
  // Cells
  void MapSet(HostCall& c);
  void Map(HostCall& c);
  // Files
  void MapName(HostCall& c);
  void MapPath(HostCall& c);
  void MapOpen(HostCall& c);
  void MapSave(HostCall& c);
  void MapNew(HostCall& c);
  // Tiles
  void Tilecount(HostCall& c);
  void TileSelect(HostCall& c);
  void TileDefaultTileset(HostCall& c);
  void TileCustomTileset(HostCall& c);
  // Dice
  void Random(HostCall& c);
  void Randomize(HostCall& c);
  void Dice(HostCall& c);

 private:
  void LoadTiles(const std::string& file_name);
  ScriptHost& host_;
};

}  // namespace qm::script
