#pragma once
// The editor's side of the script host: the message and input boxes, the text
// window, the Tile Selector, the map view and layer box of the main window, and
// the event turns that keep every window answering while a script runs. The
// message list, console and `Self` are the script IDE's (Teditor::Serve).
#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "document/map_view_host.h"
#include "script/host/script_host.h"

namespace qm {

class MapView;
class TTextEditForm;
class TTileSelect;
class Tileset;

// Message boxes and input boxes over a parent window. The box open at the moment
// can be closed from outside (a run being stopped).
// The window a script's boxes and the Tile Selector belong to: the IDE while it is
// shown, so that they open over the window the user works in; otherwise the main
// window.
class ScriptWindowOwner {
 public:
  explicit ScriptWindowOwner(QWidget* main_window) : main_window_(main_window) {}
  void SetIde(QWidget* window) { ide_ = window; }
  QWidget* Owner() const;

 private:
  QWidget* main_window_;
  QPointer<QWidget> ide_;
};

class ScriptMessageBoxes : public script::ScriptDialogs {
 public:
  explicit ScriptMessageBoxes(const ScriptWindowOwner& owner) : owner_(owner) {}
  void ShowMessage(const std::string& text) override;
  bool Confirm(const std::string& caption, const std::string& text) override;
  std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;
  void CloseOpenBox();

 private:
  const ScriptWindowOwner& owner_;
  QPointer<QDialog> open_;
};

// Every pending event at each turn; one at a time while a run is paused.
class QtEventPump : public script::EventPump {
 public:
  void ProcessPending() override;
  void WaitForEvent() override;
};

class QtScriptApplication : public script::ScriptApplication {
 public:
  explicit QtScriptApplication(script::EventPump& events) : events_(events) {}
  std::string Title() const override;
  void SetTitle(const std::string& title) override;
  void ProcessMessages() override { events_.ProcessPending(); }

 private:
  script::EventPump& events_;
};

// The main window's map view, level box and layer box as the routines reach them.
// Repaints of single cells are gathered and handed to the view in one piece at
// most every kCellRepaintDelayMs, so a script writing thousands of cells paints a
// few times, not thousands.
class ScriptMapViewAdapter : public QObject, public script::ScriptMapView {
  Q_OBJECT

 public:
  static constexpr int kCellRepaintDelayMs = 20;

  ScriptMapViewAdapter(MapViewHost& window, MapView& view, QComboBox& layer_box,
                       std::function<void()> tileset_changed, QObject* parent = nullptr);

  void SetCaption(const std::string& caption) override { window_.SetCaption(caption); }
  void RefillLevelList(const std::vector<std::string>& titles, int selected) override {
    window_.RefillLevelList(titles, selected);
  }
  void RepaintMap() override;
  int ViewCellSize() const override { return window_.ViewCellSize(); }
  void SetViewCellSize(int size) override { window_.SetViewCellSize(size); }
  void InvalidateCell(GridCell cell) override;
  GridSelection Selection() const override;
  int LayerChoice() const override { return layer_box_.currentIndex(); }
  void SetLayerChoice(int choice) override { layer_box_.setCurrentIndex(choice); }
  void TilesetChanged() override { tileset_changed_(); }

  // Hands the gathered cells to the view now.
  void FlushCells();

 private:
  MapViewHost& window_;
  MapView& view_;
  QComboBox& layer_box_;
  std::function<void()> tileset_changed_;
  QTimer flush_;
  bool dirty_ = false;
  GridSelection dirty_cells_{};
};

// The parts the main window makes for the host: windows hidden until a script
// shows them. Widgets are children of `parent`; this object must go before the
// host is left pointing at them (Detach).
struct EditorScriptParts {
  QWidget* parent;
  MapViewHost& window;
  MapView& view;
  QComboBox& layer_box;
  std::function<void()> tileset_changed;
  UserDialogs& questions;
  FileChooser& map_files;
};

class EditorScriptWindows {
 public:
  EditorScriptWindows(script::ScriptHost& host, const Tileset& tileset, EditorScriptParts parts);
  ~EditorScriptWindows();
  EditorScriptWindows(const EditorScriptWindows&) = delete;
  EditorScriptWindows& operator=(const EditorScriptWindows&) = delete;

  TTextEditForm* TextWindow() const { return text_; }
  TTileSelect* TileSelector() const { return tiles_; }
  ScriptMapViewAdapter& MapViewAdapter() { return *view_; }

  // Closing the program while a script runs: stops the run, closes the dialogs
  // that hold it, and calls `then` once the run has unwound.
  void StopRunThen(std::function<void()> then);

  // The IDE: while it is shown, the boxes and the Tile Selector open over it.
  void SetIde(QWidget* window) { owner_.SetIde(window); }

 private:
  class TileChooser;
  script::ScriptHost& host_;
  TTextEditForm* text_;
  TTileSelect* tiles_;
  ScriptWindowOwner owner_;
  ScriptMessageBoxes boxes_;
  QtEventPump pump_;
  QtScriptApplication application_;
  std::unique_ptr<ScriptMapViewAdapter> view_;
  std::unique_ptr<TileChooser> chooser_;
  QPointer<QTimer> waiting_;
};

}  // namespace qm
