/*
 * Implements the range checks and field access behind the script's cell, level, file-name and dice
 * routines. Arguments come in as the script's 64-bit integers and are narrowed to int only after a
 * check has passed. ReadSlotField and WriteSlotField both go through SlotInRange first;
 * ClearLevelField checks only the level. The two name helpers cut the document path at its last
 * '/'. RandomBelow is the one bounded draw, and RollDice adds up its results and then wraps the
 * total to 32 bits.
 */
#include "script/host/map_routines.h"

namespace qm::script {

namespace {

// Both ends are inclusive. An empty range such as 0..-1 accepts nothing.
bool InRange(std::int64_t value, std::int64_t low, std::int64_t high) {
  return value >= low && value <= high;
}

// Keeps the low 32 bits as a signed int: 2^32 + 5 gives 5, and 2^31 gives -2147483648.
int Wrap32(std::int64_t value) {
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

bool SlotInRange(const MapDocument& document, std::int64_t x, std::int64_t y, std::int64_t z,
                 std::int64_t layer) {
  // z is 0-based, while x and y are 1-based up to MapSize. A document with no levels fails every
  // check.
  return InRange(z, 0, document.LevelCount() - 1) && InRange(x, 1, MapSize) &&
         InRange(y, 1, MapSize) && InRange(layer, 0, kLayerCount - 1);
}

std::optional<int> ReadSlotField(const MapDocument& document, std::int64_t x, std::int64_t y,
                                 std::int64_t z, std::int64_t layer, std::int64_t datatype) {
  // Once the check has passed, every value fits in an int, so the casts below cannot truncate.
  if (!SlotInRange(document, x, y, z, layer)) return std::nullopt;
  const LayerSlot slot =
      document.Level(static_cast<int>(z))
          .Slot(static_cast<int>(x), static_cast<int>(y), static_cast<int>(layer));
  switch (datatype) {
    case kSelectTileIndex:
      return slot.TileIndex;
    case kSelectTileRotation:
      return RotationToDegrees(slot.TileRotation);
    case kSelectTileEffect:
      return slot.TileEffect;
    // kSelectTileAll lands here too, because Map reads one field at a time.
    default:
      return std::nullopt;
  }
}

SlotWrite WriteSlotField(MapDocument& document, int tile_count, std::int64_t x, std::int64_t y,
                         std::int64_t z, std::int64_t layer, std::int64_t datatype,
                         std::int64_t value) {
  // The cell is checked before the data type, so a bad cell together with a bad type gives
  // kOutOfRange, and the caller repaints nothing.
  if (!SlotInRange(document, x, y, z, layer)) return SlotWrite::kOutOfRange;
  TMap& level = document.Level(static_cast<int>(z));
  const int cx = static_cast<int>(x), cy = static_cast<int>(y), cl = static_cast<int>(layer);
  switch (datatype) {
    case kSelectTileIndex:
      // A negative tile number would be stored as a large one that no tileset
      // draws; it is as much out of range as one past the last tile.
      if (!InRange(value, 0, tile_count - 1)) return SlotWrite::kOutOfRange;
      // With a tile count of 0 the range is 0..-1, so every tile number is refused.
      level.SetTileIndex(cx, cy, cl, static_cast<std::uint16_t>(value));
      return SlotWrite::kWritten;
    case kSelectTileRotation:
      // 360 itself is accepted. Values outside the range are dropped quietly instead of being
      // reported.
      if (!InRange(value, 0, 360)) return SlotWrite::kIgnored;
      level.SetTileRotation(cx, cy, cl, RotationFromDegrees(static_cast<int>(value)));
      return SlotWrite::kWritten;
    case kSelectTileEffect:
      if (!InRange(value, 0, 255)) return SlotWrite::kIgnored;
      level.SetTileEffect(cx, cy, cl, static_cast<std::uint8_t>(value));
      return SlotWrite::kWritten;
    default:
      // Also reached for kSelectTileAll (3), which MapSet cannot write.
      return SlotWrite::kBadDataType;
  }
}

bool ClearLevelField(MapDocument& document, std::int64_t z, std::int64_t datatype) {
  // The level is checked first, so a bad z gives false even when the data type is unknown.
  if (!InRange(z, 0, document.LevelCount() - 1)) return false;
  // An unknown selector, say 7, counts as success and leaves the level untouched.
  if (!InRange(datatype, kSelectTileIndex, kSelectTileAll)) return true;
  TMap& level = document.Level(static_cast<int>(z));
  for (int x = 1; x <= MapSize; ++x) {
    for (int y = 1; y <= MapSize; ++y) {
      for (int layer = 0; layer < kLayerCount; ++layer) {
        // The whole slot is read and written back, so the fields that were not chosen keep their
        // values.
        LayerSlot slot = level.Slot(x, y, layer);
        if (datatype == kSelectTileIndex || datatype == kSelectTileAll) slot.TileIndex = 0;
        if (datatype == kSelectTileRotation || datatype == kSelectTileAll) slot.TileRotation = 0;
        if (datatype == kSelectTileEffect || datatype == kSelectTileAll) slot.TileEffect = 0;
        level.SetSlot(x, y, layer, slot);
      }
    }
  }
  return true;
}

std::string ScriptMapName(const std::string& document_file_name) {
  // Only '/' counts as a separator. For "/maps/town.v1.map" the name is "town.v1.map", its first
  // dot is at 4, and the result is "town". "/maps/README" gives "".
  const auto slash = document_file_name.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? document_file_name : document_file_name.substr(slash + 1);
  const auto dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

std::string ScriptMapPath(const std::string& document_file_name) {
  const auto slash = document_file_name.find_last_of('/');
  // "/maps/town.map" gives "/maps/", and "town.map" gives "".
  return slash == std::string::npos ? std::string() : document_file_name.substr(0, slash + 1);
}

int RandomBelow(RandomSource& random, std::int64_t range) {
  // A range of 0 or below returns without drawing. The cap keeps range-1 within an int, so range 6
  // draws from 0..5.
  if (range < 1) return 0;
  return random.Uniform(0, static_cast<int>(std::min<std::int64_t>(range, INT32_MAX) - 1));
}

int RollDice(RandomSource& random, std::int64_t count, std::int64_t sides, std::int64_t modifier,
             const std::function<bool()>& keep_going) {
  // The sum is kept in 64 bits so that it cannot overflow before the final wrap. A count of 0 or
  // below returns just the modifier, and sides below 1 make each die a 1.
  std::int64_t sum = modifier;
  for (std::int64_t n = 0; n < count; ++n) {
    // A roll of millions of dice is a long statement: let the caller look around.
    if (keep_going && (n & 0xFFFFF) == 0xFFFFF && !keep_going()) break;
    sum += RandomBelow(random, sides) + 1;
  }
  return Wrap32(sum);
}

}  // namespace qm::script
