#pragma once
// What the editing commands hand back so the view repaints only what it must.
#include <vector>

#include "document/grid_selection.h"

namespace qm {

struct EditOutcome {
  // Redraw every visible cell; otherwise only `cells` (none: nothing to redraw).
  bool whole_view = false;
  // The cells written, in the order they were written, each once.
  std::vector<GridCell> cells;
};

}  // namespace qm
