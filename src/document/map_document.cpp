/*
 * Keeps the document's level list, current index and scratch levels consistent. Every change to
 * the list goes through these methods: out-of-range indexes throw, and the list is never allowed
 * to become empty.
 */
#include "document/map_document.h"

#include <stdexcept>
#include <utility>

namespace qm {

MapDocument::MapDocument() : header_(NewMapHeader(32)) {
  levels_.push_back(std::make_unique<TMap>("Level 1"));
  buffers_[0] = std::make_unique<TMap>("UnDo");
  buffers_[1] = std::make_unique<TMap>("Edit");
  buffers_[2] = std::make_unique<TMap>("Hold");
}

void MapDocument::SetCurrentLevel(int index) {
  if (index < 0 || index >= LevelCount()) throw std::out_of_range("level index out of range");
  current_ = index;
}

void MapDocument::ReplaceLevels(std::vector<std::unique_ptr<TMap>> levels) {
  if (levels.empty()) throw std::invalid_argument("a map needs at least one level");
  levels_ = std::move(levels);
  // The old index may not exist in the new list, so the first level becomes current.
  current_ = 0;
}

void MapDocument::InsertLevel(int index, std::unique_ptr<TMap> level) {
  // Index may equal LevelCount() to append. current_ is not adjusted, so inserting before it
  // changes which level it names: with current 2, an insert at 0 leaves current_ at 2, which is
  // now the former level 1.
  if (index < 0 || index > LevelCount()) throw std::out_of_range("level index out of range");
  levels_.insert(levels_.begin() + index, std::move(level));
}

bool MapDocument::RemoveLevel(int index) {
  // Refused before the index check, so a one-level document returns false even for a bad index.
  if (LevelCount() <= 1) return false;
  if (index < 0 || index >= LevelCount()) throw std::out_of_range("level index out of range");
  levels_.erase(levels_.begin() + index);
  // Only the index past the end is clamped: deleting the last level while it is current moves
  // current_ onto the new last one.
  if (current_ >= LevelCount()) current_ = LevelCount() - 1;
  return true;
}

void MapDocument::SwapLevels(int a, int b) {
  // at() throws std::out_of_range for a bad index before anything is swapped. current_ is left
  // alone.
  std::swap(levels_.at(static_cast<std::size_t>(a)), levels_.at(static_cast<std::size_t>(b)));
}

}  // namespace qm
