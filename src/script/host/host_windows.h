#pragma once
// What the script host needs of the windows around it, each as a small interface
// named by what it does. The editor implements them with Qt widgets, qmtool with
// the terminal, tests with fakes; HeadlessWindows (headless_windows.h) keeps them
// in memory until something better is attached.
#include <optional>
#include <string>
#include <vector>

#include "common/user_interaction.h"
#include "document/grid_selection.h"
#include "document/map_view_host.h"
#include "script/engine/classes.h"

namespace qm::script {

// The message list: compiler messages, the run's result line, routine error lines.
class MessageList {
 public:
  virtual ~MessageList() = default;
  virtual void ClearMessages() = 0;
  virtual void AddMessage(const std::string& line) = 0;
};

// The console the script writes to with Writeln.
class ScriptConsole {
 public:
  virtual ~ScriptConsole() = default;
  virtual void ClearConsole() = 0;
  virtual void WriteLine(const std::string& line) = 0;
};

// The modal message and input boxes of the console routines.
class ScriptDialogs {
 public:
  virtual ~ScriptDialogs() = default;
  // A message box with the application's title and an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // OK and Cancel, no icon: true for OK only.
  virtual bool Confirm(const std::string& caption, const std::string& text) = 0;
  // An input box filled with `initial`: the field's text for OK, nothing otherwise.
  virtual std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                             const std::string& initial) = 0;
  // readln: in a window an input box captioned "Script" with nothing in it; a
  // terminal reads a line without a prompt.
  virtual std::optional<std::string> ReadLine() { return AskText("Script", "", ""); }
};

// The text window: lines of 8-bit text that the user may edit while it is shown.
// A window that holds nothing has no lines; one empty line is text.
class TextWindow {
 public:
  virtual ~TextWindow() = default;
  virtual std::vector<std::string> Lines() const = 0;
  virtual void SetLines(const std::vector<std::string>& lines) = 0;
  virtual void AddLine(const std::string& line) = 0;
  virtual void SetTextCaption(const std::string& caption) = 0;
  virtual bool TextVisible() const = 0;
  // Shows the window and returns when the user has closed it.
  virtual void ShowTextModal() = 0;
  virtual void ShowText() = 0;
  virtual void HideText() = 0;
};

// The Tile Selector: the tile the user picked with OK, 0 when closed otherwise.
class TileChooser {
 public:
  virtual ~TileChooser() = default;
  virtual int ChooseTile(const std::string& caption) = 0;
};

// The map view and the main window's controls the routines reach: the caption,
// the level box, repainting and the zoom through MapViewHost, and here one cell's
// repaint, the selection, the layer choice and a changed tileset.
class ScriptMapView : public MapViewHost {
 public:
  // The grid cell (0-based) needs painting; painting itself waits for the events.
  virtual void InvalidateCell(GridCell cell) = 0;
  virtual GridSelection Selection() const = 0;
  // 0..7, or 8 for auto layering.
  virtual int LayerChoice() const = 0;
  virtual void SetLayerChoice(int choice) = 0;
  // The tiles were replaced (also partly, by a load that failed half way).
  virtual void TilesetChanged() = 0;
};

// Lets the application's other work happen while a script runs.
class EventPump {
 public:
  virtual ~EventPump() = default;
  // Handles every pending event and returns; called every so many statements.
  virtual void ProcessPending() = 0;
  // Handles one event, waiting for one if none is queued (a paused run).
  virtual void WaitForEvent() = 0;
  // A stop asked for from outside the events (a signal): the host then stops the
  // run before the next routine call does anything.
  virtual bool StopWanted() const { return false; }
};

// The script editor, as far as a run shows where it is.
class ScriptEditorView {
 public:
  virtual ~ScriptEditorView() = default;
  virtual void ShowExecLine(int line) = 0;
  virtual void RepaintEditor() = 0;
};

// The windows a host talks through. A member left null is served by the host's
// own headless stand-in, so a host is usable before (and after) any window exists.
struct ScriptWindows {
  MessageList* messages = nullptr;
  ScriptConsole* console = nullptr;
  ScriptDialogs* dialogs = nullptr;
  TextWindow* text = nullptr;
  TileChooser* tiles = nullptr;
  ScriptMapView* view = nullptr;
  EventPump* events = nullptr;
  ScriptEditorView* editor = nullptr;
  // The questions and file dialogs of MapNew, MapOpen and MapSave.
  UserDialogs* questions = nullptr;
  FileChooser* map_files = nullptr;
  // The script's `Self` (the IDE window) and `Application`.
  ScriptForm* form = nullptr;
  ScriptApplication* application = nullptr;
};

}  // namespace qm::script
