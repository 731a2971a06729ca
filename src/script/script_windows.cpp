/*
 * Connects the script host to the editor's Qt windows: dialogs over the right owner window, event
 * turns, the application title, and a map view adapter that batches cell repaints.
 * EditorScriptWindows builds these parts, hands their addresses to the host with Attach, and
 * detaches them when it goes. While a run waits in a dialog, StopRunThen stops the host, closes
 * whatever modal window holds it, and polls until the run has unwound before calling back.
 */
#include "script/script_windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "common/record_text.h"
#include "render/map_view.h"
#include "script/texteditor.h"
#include "tiles/tileselector.h"

namespace qm {

namespace {

// Script strings are 8-bit Windows-1252 text, as records are.
QString ScriptText(const std::string& text) {
  return RecordTextToQString(text);
}
std::string FromScriptText(const QString& text) {
  return QStringToRecordText(text, std::numeric_limits<std::size_t>::max());
}

// How often a run that is being stopped for the program's end looks again.
constexpr int kStopPollMs = 10;

}  // namespace

// QPointer turns null once the IDE widget is destroyed, so a destroyed or hidden IDE falls back to
// the main window.
QWidget* ScriptWindowOwner::Owner() const {
  return ide_ && ide_->isVisible() ? ide_.data() : main_window_;
}

void ScriptMessageBoxes::ShowMessage(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), ScriptText(text),
                  QMessageBox::Ok, owner_.Owner());
  // The QPointer clears itself when the box leaves scope, so CloseOpenBox never reaches a
  // destroyed box.
  open_ = &box;
  box.exec();
}

bool ScriptMessageBoxes::Confirm(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, ScriptText(caption), ScriptText(text),
                  QMessageBox::Ok | QMessageBox::Cancel, owner_.Owner());
  open_ = &box;
  return box.exec() == QMessageBox::Ok;
}

std::optional<std::string> ScriptMessageBoxes::AskText(const std::string& caption,
                                                       const std::string& prompt,
                                                       const std::string& initial) {
  QInputDialog box(owner_.Owner());
  box.setInputMode(QInputDialog::TextInput);
  box.setWindowTitle(ScriptText(caption));
  box.setLabelText(ScriptText(prompt));
  box.setTextValue(ScriptText(initial));
  open_ = &box;
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return FromScriptText(box.textValue());
}

void ScriptMessageBoxes::CloseOpenBox() {
  // Rejecting ends the box's exec: ShowMessage returns, Confirm gives false and AskText gives
  // nothing, as if the user cancelled.
  if (open_) open_->reject();
}

void QtEventPump::ProcessPending() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventPump::WaitForEvent() {
  // Blocks until at least one event arrives, instead of returning at once when the queue is empty.
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

std::string QtScriptApplication::Title() const {
  return FromScriptText(QGuiApplication::applicationDisplayName());
}

void QtScriptApplication::SetTitle(const std::string& title) {
  QGuiApplication::setApplicationDisplayName(ScriptText(title));
}

ScriptMapViewAdapter::ScriptMapViewAdapter(MapViewHost& window, MapView& view, QComboBox& layer_box,
                                           std::function<void()> tileset_changed, QObject* parent)
    : QObject(parent),
      window_(window),
      view_(view),
      layer_box_(layer_box),
      tileset_changed_(std::move(tileset_changed)) {
  flush_.setSingleShot(true);
  flush_.setInterval(kCellRepaintDelayMs);
  connect(&flush_, &QTimer::timeout, this, &ScriptMapViewAdapter::FlushCells);
}

void ScriptMapViewAdapter::RepaintMap() {
  // A whole repaint covers the gathered cells, so the pending flush is dropped.
  dirty_ = false;
  flush_.stop();
  window_.RepaintMap();
}

// The timer starts only with the first cell and is not restarted, so the flush comes
// kCellRepaintDelayMs after it; cells (3,5) then (7,2) give the box left 3, top 2, right 7, bottom
// 5.
void ScriptMapViewAdapter::InvalidateCell(GridCell cell) {
  if (!dirty_) {
    dirty_ = true;
    dirty_cells_ = GridSelection::SingleCell(cell.column, cell.row);
    flush_.start();
    return;
  }
  dirty_cells_.left = std::min(dirty_cells_.left, cell.column);
  dirty_cells_.top = std::min(dirty_cells_.top, cell.row);
  dirty_cells_.right = std::max(dirty_cells_.right, cell.column);
  dirty_cells_.bottom = std::max(dirty_cells_.bottom, cell.row);
}

void ScriptMapViewAdapter::FlushCells() {
  if (!dirty_) return;
  dirty_ = false;
  const QRect area = view_.CellRect({dirty_cells_.left, dirty_cells_.top})
                         .united(view_.CellRect({dirty_cells_.right, dirty_cells_.bottom}));
  view_.viewport()->update(area);
}

GridSelection ScriptMapViewAdapter::Selection() const {
  return view_.Selection();
}

class EditorScriptWindows::TileChooser : public script::TileChooser {
 public:
  TileChooser(TTileSelect& window, const ScriptWindowOwner& owner)
      : window_(window), owner_(owner) {}
  int ChooseTile(const std::string& caption) override {
    QWidget* owner = owner_.Owner();
    // Passing the current flags keeps the selector a separate window when it moves between the IDE
    // and the main window.
    if (window_.parentWidget() != owner) window_.setParent(owner, window_.windowFlags());
    return window_.Execute(ScriptText(caption));
  }

 private:
  TTileSelect& window_;
  const ScriptWindowOwner& owner_;
};

// The initialisers run in the members' declared order, which matters: boxes_ keeps a reference to
// owner_, application_ to pump_, and chooser_ to tiles_ and owner_.
EditorScriptWindows::EditorScriptWindows(script::ScriptHost& host, const Tileset& tileset,
                                         EditorScriptParts parts)
    : host_(host),
      text_(new TTextEditForm(parts.parent)),
      tiles_(new TTileSelect(tileset, parts.parent)),
      owner_(parts.parent),
      boxes_(owner_),
      application_(pump_),
      view_(std::make_unique<ScriptMapViewAdapter>(parts.window, parts.view, parts.layer_box,
                                                   std::move(parts.tileset_changed))),
      chooser_(std::make_unique<TileChooser>(*tiles_, owner_)) {
  script::ScriptWindows windows;
  windows.dialogs = &boxes_;
  windows.text = text_;
  windows.tiles = chooser_.get();
  windows.view = view_.get();
  windows.events = &pump_;
  windows.questions = &parts.questions;
  windows.map_files = &parts.map_files;
  windows.application = &application_;
  host_.Attach(windows);
}

EditorScriptWindows::~EditorScriptWindows() {
  // The host stops pointing at these parts before they are destroyed.
  host_.Attach({});
  // The timer has no parent, so one still polling is deleted here.
  if (waiting_) waiting_->deleteLater();
}

// Stops at once, then checks every kStopPollMs; each tick that still finds the run going stops it
// again and closes any box opened since. A second call while one waits is ignored and its callback
// dropped; waiting_ clears when the timer is deleted, allowing a later call.
void EditorScriptWindows::StopRunThen(std::function<void()> then) {
  if (waiting_) return;  // already on its way out
  auto* timer = new QTimer;
  waiting_ = timer;
  timer->setInterval(kStopPollMs);
  QObject::connect(timer, &QTimer::timeout, timer, [this, timer, then = std::move(then)] {
    if (host_.Running()) {
      // Whatever holds the run up (a script's dialog, the text window, the Tile
      // Selector, a question of MapOpen) is closed as by its close box.
      host_.Stop();
      boxes_.CloseOpenBox();
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      return;
    }
    timer->stop();
    timer->deleteLater();
    then();
  });
  host_.Stop();
  boxes_.CloseOpenBox();
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  timer->start();
}

}  // namespace qm
