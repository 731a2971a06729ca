#pragma once
// The tool bar and menu pictures of every window, drawn by the program itself so
// it ships no art and they stay sharp at any screen scale. The main window and the
// script IDE share one picture for each command they share.
#include <QIcon>

namespace qm {

enum class DrawnIcon {
  // Files and editing
  New,
  Open,
  Save,
  Cut,
  Copy,
  Paste,
  Undo,
  Print,
  // The map view's tools and zoom
  Select,
  Draw,
  Erase,
  Smart,
  ZoomIn,
  ZoomOut,
  // Running a script
  Play,
  Pause,
  StepOver,
  TraceInto,
  Stop
};

// The picture at the sizes menus and tool bars ask for, at 1x and 2x.
QIcon DrawIcon(DrawnIcon kind);

}  // namespace qm
