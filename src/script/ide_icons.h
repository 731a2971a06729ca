#pragma once
// The pictures of the script IDE's tool bar and menus, drawn rather than loaded so
// they stay sharp at any screen scale.
#include <QIcon>

namespace qm {

enum class IdeIcon {
  New,
  Open,
  Save,
  Cut,
  Copy,
  Paste,
  Undo,
  Play,
  Pause,
  StepOver,
  TraceInto,
  Stop
};

QIcon DrawIdeIcon(IdeIcon kind);

}  // namespace qm
