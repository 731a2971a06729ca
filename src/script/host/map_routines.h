#pragma once
// The arithmetic of the cell, level and dice routines, apart from the engine: the
// range checks, which field a data-type selector names, and what a script sees of
// file names. Arguments arrive as the script's integers, unchecked.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/map_document.h"
#include "maplets/random_source.h"

namespace qm::script {

// The data-type selectors of Map, MapSet and LevelClr.
inline constexpr int kSelectTileIndex = 0;
inline constexpr int kSelectTileRotation = 1;
inline constexpr int kSelectTileEffect = 2;
inline constexpr int kSelectTileAll = 3;

// The view's smallest and largest cell sizes (ViewZoomMin, ViewZoomMax).
inline constexpr int kScriptZoomMin = 8;
inline constexpr int kScriptZoomMax = 192;

// True when z names a level, x and y a cell (1..72) and layer one of the eight.
bool SlotInRange(const MapDocument& document, std::int64_t x, std::int64_t y, std::int64_t z,
                 std::int64_t layer);

// Map: the field of the slot; rotations in degrees. Nothing for an argument out
// of range, the data type included.
std::optional<int> ReadSlotField(const MapDocument& document, std::int64_t x, std::int64_t y,
                                 std::int64_t z, std::int64_t layer, std::int64_t datatype);

// What MapSet did.
enum class SlotWrite {
  kWritten,
  kIgnored,      // a rotation or effect outside its range: no error line
  kBadDataType,  // an error line, and the cell is still repainted
  kOutOfRange,   // an error line, nothing repainted
};
// Tiles must lie in 0..tile_count-1, rotations in 0..360 degrees (stored halved),
// effects in 0..255.
SlotWrite WriteSlotField(MapDocument& document, int tile_count, std::int64_t x, std::int64_t y,
                         std::int64_t z, std::int64_t layer, std::int64_t datatype,
                         std::int64_t value);

// LevelClr: empties the chosen field of every slot of level z; other data types
// change nothing. False when z is not a level.
bool ClearLevelField(MapDocument& document, std::int64_t z, std::int64_t datatype);

// MapName: the file name's part before its first "." ("" without a file or a dot).
std::string ScriptMapName(const std::string& document_file_name);
// MapPath: the directory with its trailing separator ("" without a directory).
std::string ScriptMapPath(const std::string& document_file_name);

// Random(range): 0..range-1, and 0 for a range below 1.
int RandomBelow(RandomSource& random, std::int64_t range);
// Dice: the modifier plus count throws of 1..sides, wrapped like the script's
// 32-bit integers. `keep_going` is asked now and then during long rolls; when it
// says no, the roll ends with what it has.
int RollDice(RandomSource& random, std::int64_t count, std::int64_t sides, std::int64_t modifier,
             const std::function<bool()>& keep_going = {});

}  // namespace qm::script
