/*
 * Builds the editor's main window and routes its commands to the session's document, tileset,
 * maplet set and script host. Every QAction is made by name into actions_, and the tool bars and
 * menus look them up by those names. That makes the constructor's order binding: actions before
 * bars and menus, the map view and layer box before the script windows. Each command runs through
 * Guarded, which turns a std::exception into an error dialog. Loading the tileset, a new map and
 * the default maplet set waits for the first activation or show, and any file named at start opens
 * after them.
 */
#include "app/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <optional>

#include "app/about.h"
#include "app/command_line.h"
#include "app/help_window.h"
#include "app/splash.h"
#include "app/tips.h"
#include "app/update_check.h"
#include "common/drawn_icons.h"
#include "common/file_io.h"
#include "common/record_text.h"
#include "common/user_folders.h"
#include "document/level_operations.h"
#include "document/levelpropedit.h"
#include "document/mapsetedit.h"
#include "editing/editing_tools.h"
#include "editing/effect_bar.h"
#include "editing/undo_clipboard.h"
#include "maplets/geoedit.h"
#include "maplets/random_level.h"
#include "render/map_view.h"
#include "render/view_zoom.h"
#include "script/ide_editor.h"
#include "script/script_windows.h"
#include "tiles/palette_layout.h"
#include "tiles/palettes.h"
#include "tiles/tile_palette.h"

namespace qm {

namespace {

QString ToQ(std::string_view text) {
  // Passes the view's length, so the text need not end in a null character.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The default tileset's file name, used for the first load and for the empty name that the Default
// command passes.
constexpr const char* kDefaultTilesetName = "default.qts";

// The status bar's pointer field: the cell as the script routines count it (1 to
// 72), the level's place in the level list and the zoom.
QString PointerFieldText(std::optional<GridCell> cell, int level, int levels, int cell_size) {
  // Cells and levels count from 0 and show from 1. Cell {71, 71} on level 98 of 99 at 192 px reads
  // "Column 72, Row 72  |  Level 99 of 99  |  192 px".
  QString text = QString("Level %1 of %2  |  %3 px").arg(level + 1).arg(levels).arg(cell_size);
  // Without a pointer cell, only the level and the zoom show.
  if (!cell) return text;
  return QString("Column %1, Row %2  |  ").arg(cell->column + 1).arg(cell->row + 1) + text;
}

QString MissingTilesMessage(int highest, int count) {
  return QString("This level uses tiles up to %1; the loaded tileset has %2.")
      .arg(highest)
      .arg(count);
}

std::optional<QString> RunTilesetDialog(QWidget* parent, const QStringList& folders) {
  TPaletteForm dialog(parent);
  dialog.SetDirectories(folders);
  // A cancelled dialog gives nullopt, and TilesetCustomExecute then loads nothing.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.SelectedPath();
}

}  // namespace

// documents_, maplet_commands_ and dialogs_ bind references to services_ and the own_ helpers
// while being built. Those members therefore have to come earlier in the class's declaration
// order, since members are built in that order and not in the order of this list.
Twinviewform::Twinviewform(EditorSession& session, MainWindowServices services, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      message_boxes_(this),
      own_map_files_(this, ToQString(session.folders.MapsFolder())),
      own_maplet_files_(this, ToQString(session.folders.MapletsFolder())),
      own_picture_files_(this, ToQString(session.program_directory)),
      services_(std::move(services)),
      dialogs_(services_.dialogs ? *services_.dialogs : message_boxes_),
      documents_(session.document,
                 DocumentHost{dialogs_, services_.map_files ? *services_.map_files : own_map_files_,
                              *this}),
      maplet_commands_(
          session.maplets,
          MapletSetHost{dialogs_,
                        services_.maplet_files ? *services_.maplet_files : own_maplet_files_, *this,
                        *this}) {
  setObjectName("winviewform");
  // Each default is filled in only when the caller gave no function, so a supplied one is kept.
  if (!services_.show_whats_new) {
    services_.show_whats_new = [this] {
      TSplashForm::ShowModal(this, ToQString(session_.program_directory));
    };
  }
  if (!services_.choose_tileset) {
    services_.choose_tileset = [this](const QStringList& folders) {
      return RunTilesetDialog(this, folders);
    };
  }
  resize(784, 544);
  // BuildActions comes first, because BuildToolBars and BuildMenus look the actions up by name.
  // BuildCentralArea then makes map_view_, symbol_grid_ and progress_bar_, which the lines below
  // use.
  BuildActions();
  BuildCentralArea();
  // The other windows, made once and hidden until a command shows them.
  geo_edit_ = new TGeoEditForm(session_.maplets, session_.tileset, maplet_commands_, this);
  level_properties_ = new TLevelProperties(this);
  map_properties_ = new TMapSetProperties(this);
  help_ = new HelpWindow(ToQString(session_.program_directory), this);
  // Made after BuildCentralArea, because progress_bar_ is handed over here. The selection lambda
  // reads map_view_ only when an export runs.
  exports_ = std::make_unique<ExportCommands>(
      this, session_.document, session_.tileset, *this, [this] { return map_view_->Selection(); },
      progress_bar_, services_.picture_files ? *services_.picture_files : own_picture_files_,
      dialogs_);
  exports_->SetVttStartDirectory(ToQString(session_.folders.MapsFolder()));
  prints_ = std::make_unique<PrintCommands>(
      this, session_.document, session_.tileset, *this, [this] { return map_view_->Selection(); },
      dialogs_);
  // Print and PrintSetup are made here, once prints_ exists and before BuildToolBars and
  // BuildMenus look them up.
  MakeAction("Print", kPrintCaption, kPrintHint, QKeySequence("Ctrl+P"), [this] {
    prints_->PrintExecute();
  })->setIcon(DrawIcon(DrawnIcon::Print));
  MakeAction("PrintSetup", kPrintSetupCaption, kPrintSetupHint, {},
             [this] { prints_->PrintSetupExecute(); });
  BuildToolBars();
  BuildMenus();
  // Takes *map_view_ and *layer_, so it has to follow BuildCentralArea and BuildToolBars.
  // BuildScriptMenu needs it in turn.
  script_windows_ = std::make_unique<EditorScriptWindows>(
      session_.script_host, session_.tileset,
      EditorScriptParts{this, *this, *map_view_, *layer_, [this] { TilesetLoaded(); }, dialogs_,
                        services_.map_files ? *services_.map_files : own_map_files_});
  BuildScriptMenu();
  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar");
  setStatusBar(status);
  connect(map_view_, &MapView::RenderFailed, this,
          [status](const QString& message) { status->showMessage(message, 10000); });
  // Where the pointer is, permanently at the right; the hints keep the rest.
  pointer_field_ = new QLabel(status);
  pointer_field_->setObjectName("PointerField");
  // Sized once for the text of column and row 72 on level 99 of 99 at 192 px, so the field does
  // not jump as the pointer moves.
  pointer_field_->setMinimumWidth(pointer_field_->fontMetrics().horizontalAdvance(
      PointerFieldText(GridCell{71, 71}, 98, 99, 192)));
  status->addPermanentWidget(pointer_field_);
  connect(map_view_, &MapView::PointerCellChanged, this, [this] { UpdatePointerField(); });
  connect(map_view_, &MapView::ZoomRequested, this, &Twinviewform::ZoomAt);
  // Starts with one entry, the current level's title; the document's own commands refill the list
  // as levels change.
  RefillLevelList({session_.document.Current().Title()}, 0);
  map_view_->SetCellSize(32);
  // The Generate Random Map command starts enabled or not according to the maplet commands.
  EnableGenerateRandomMap(maplet_commands_.GenerateRandomMapEnabled());
}

Twinviewform::~Twinviewform() = default;

QAction* Twinviewform::Action(const QString& name) const {
  // Gives null for a name never made.
  return actions_.value(name, nullptr);
}

QAction* Twinviewform::MakeAction(const QString& name, const QString& caption, const QString& hint,
                                  const QKeySequence& shortcut, std::function<void()> run) {
  // The status tip keeps the hint's leading space as written; the tool tip trims it.
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  action->setStatusTip(hint);
  action->setToolTip(hint.trimmed());
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  // An action made without a function does nothing when triggered. Each run goes through Guarded,
  // so no exception from a command leaves the event loop.
  if (run) connect(action, &QAction::triggered, this, [this, run] { Guarded(run); });
  // Stored by name, so a second action with the same name would replace the first in actions_.
  actions_.insert(name, action);
  return action;
}

void Twinviewform::Guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& failure) {
    dialogs_.ShowError(failure.what());
  }
}

void Twinviewform::BuildActions() {
  // File
  MakeAction("FileNew1", "New", " Create A New Map.", {}, [this] {
    documents_.NewCommand();
  })->setIcon(DrawIcon(DrawnIcon::New));
  MakeAction("FileOpen1", "Open...", " Open An Existing Map.", {}, [this] {
    // Missing tiles are reported only when OpenMap reports true; an open that was cancelled or
    // failed leaves the status bar alone.
    if (documents_.OpenMap("")) ReportMissingTiles();
  })->setIcon(DrawIcon(DrawnIcon::Open));
  MakeAction("FileSave1", "Save", " Save The Current Map.", QKeySequence("Ctrl+S"), [this] {
    documents_.SaveCommand();
  })->setIcon(DrawIcon(DrawnIcon::Save));
  MakeAction("FileSaveAs1", "Save As...", " Save The Current Map Under A New Name.", {},
             [this] { documents_.SaveAsCommand(); });
  MakeAction("GenerateRandomMap1", "Generate Random Map",
             " Generate A Random Map Level Using The Currently Loaded Maplet Set.",
             QKeySequence("Ctrl+R"), [this] { GenerateRandomMapExecute(); });
  MakeAction("Geoset1", "Maplets...", " Create/Edit Maplets.", {}, [this] { Geoset1Click(); });
  MakeAction("ExportDisk", kExportDiskCaption, kExportDiskHint, {},
             [this] { exports_->ExportDiskExecute(); });
  MakeAction("ExportDiskTiled", kExportDiskTiledCaption, kExportDiskTiledHint, {},
             [this] { exports_->ExportDiskTiledExecute(); });
  MakeAction("ExportClipboard", kExportClipboardCaption, kExportClipboardHint, {},
             [this] { exports_->ExportClipboardExecute(); });
  MakeAction("ExportUniversalVtt", kExportVttCaption, kExportVttHint, {},
             [this] { exports_->ExportUniversalVttExecute(); });
  MakeAction("Properties2", "Properties...", " Edit The Names Of The Map's Layers.", {},
             [this] { Properties2Click(); });
  MakeAction("FileExit1", "E&xit", " Exit Quillmarch.", {}, [this] { close(); });

  // Edit, and Set Background of the Level menu
  const std::optional<DrawnIcon> edit_icons[] = {DrawnIcon::Cut, DrawnIcon::Copy, DrawnIcon::Paste,
                                                 DrawnIcon::Undo, std::nullopt};
  // edit_icons is indexed by the command's enum value, so its entries have to stay in the order of
  // EditCommand's values, with nullopt where a command has no icon.
  for (const EditAction& entry : EditActions()) {
    const EditCommand command = entry.command;
    QAction* action =
        MakeAction(ToQ(entry.name), ToQ(entry.caption), ToQ(entry.hint),
                   QKeySequence(ToQ(entry.shortcut)), [this, command] { EditExecute(command); });
    if (const auto icon = edit_icons[static_cast<int>(command)]) action->setIcon(DrawIcon(*icon));
  }
  MakeAction("InsertRandomMaplet", "Insert Random Maplet",
             " Insert A Random Maplet At The Current Map Location.", QKeySequence("Ctrl+M"),
             [this] { InsertRandomMapletExecute(); });

  // Level
  auto& doc = session_.document;
  MakeAction("PreviousLevel1", "&Up One Level", " Show The Level Above.", QKeySequence("Ctrl+U"),
             [this, &doc] { PreviousLevel(doc, *this); });
  MakeAction("NextLevel1", "&Down One Level", " Show The Level Below.", QKeySequence("Ctrl+D"),
             [this, &doc] { NextLevel(doc, *this); });
  MakeAction("Add1", "&Add", " Add A New Level At The End Of The Map.", QKeySequence("Ctrl+A"),
             [this, &doc] { AddLevel(doc, *this); });
  MakeAction("Insert1", "Insert", " Insert A New Level Before The Current Level.", {},
             [this, &doc] { InsertLevel(doc, *this); });
  // Delete alone is handed the dialogs, as DeleteLevel takes them.
  MakeAction("Remove1", "&Delete", " Delete The Current Level.", QKeySequence(Qt::Key_Delete),
             [this, &doc] { DeleteLevel(doc, *this, &dialogs_); });
  MakeAction("MoveUp", "Move Up", " Move The Current Level Up One Place.",
             QKeySequence("Ctrl+Alt+U"), [this, &doc] { MoveLevelUp(doc, *this); });
  MakeAction("MoveDown", "Move Down", " Move The Current Level Down One Place.",
             QKeySequence("Ctrl+Alt+D"), [this, &doc] { MoveLevelDown(doc, *this); });
  MakeAction("Properties1", "P&roperties", " Edit The Title And Visible Layers Of The Level.", {},
             [this] { Properties1Click(); });

  // Help
  MakeAction("HelpContents", "Help Index", " Show The Help.", QKeySequence(Qt::Key_F1),
             [this] { help_->ShowContents(); });
  MakeAction("WhatsNew1", "Whats New", " Show What Is New In This Version.", {},
             [this] { services_.show_whats_new(); });
  MakeAction("Update", "Check For Updates", " Check For Updates", {},
             [this] { UpdateCheckDialog::ShowModal(this); });
  // Tips has no menu item; its shortcut works on the window itself.
  addAction(MakeAction("ips1", "&Tips", " Show Tips And Tricks.", QKeySequence("Ctrl+T"),
                       [this] { Tips::ShowModal(this); }));
  MakeAction("HelpAbout1", "&About...", " About Quillmarch.", {},
             [this] { TcfAboutBox::ShowModal(this); });

  // Tiles
  MakeAction("TilesetZoomIn", "Zoom In", " Show Larger Tiles In The Palette.",
             QKeySequence("Ctrl+Alt+I"),
             [this] { symbol_grid_->SetCellSize(PaletteZoomIn(symbol_grid_->CellSize())); });
  MakeAction("TilesetZoomOut", "Zoom Out", " Show Smaller Tiles In The Palette.",
             QKeySequence("Ctrl+Alt+O"),
             [this] { symbol_grid_->SetCellSize(PaletteZoomOut(symbol_grid_->CellSize())); });
  MakeAction("TilesetDefault", "Default", " Load The Default Tileset. (default.qts)", {},
             [this] { LoadTilesetFile(""); });
  MakeAction("TilesetCustom", "Load Custom...", " Load Another Tileset.", {},
             [this] { TilesetCustomExecute(); });

  // View
  MakeAction("ZoomIn", "Zoom In", " View Map At Increased Detail.", QKeySequence("Ctrl+I"),
             [this, &doc] { ZoomView(doc, *this, ZoomDirection::In); })
      ->setIcon(DrawIcon(DrawnIcon::ZoomIn));
  MakeAction("ZoomOut", "Zoom Out", " View Map At Decreased Detail.", QKeySequence("Ctrl+O"),
             [this, &doc] { ZoomView(doc, *this, ZoomDirection::Out); })
      ->setIcon(DrawIcon(DrawnIcon::ZoomOut));
  MakeAction("RefreshView", "Refresh", " Redraw The Map View. ", {},
             [this] { map_view_->InvalidateAll(); });

  // The four tools: a group of which exactly one is down.
  tool_group_ = new QActionGroup(this);
  tool_group_->setExclusive(true);
  const DrawnIcon tool_icons[] = {DrawnIcon::Select, DrawnIcon::Draw, DrawnIcon::Erase,
                                  DrawnIcon::Smart};
  int index = 0;
  for (const ToolButtonText& entry : ToolButtonTexts()) {
    const Tool tool = entry.tool;
    // tool_icons is indexed in the order ToolButtonTexts returns its entries, so it must hold one
    // icon per entry in that same order.
    QAction* action = MakeAction(ToQ(entry.name), ToQ(entry.caption), ToQ(entry.hint), {},
                                 [this, tool] { tools_.SetActiveTool(tool); });
    action->setCheckable(true);
    action->setIcon(DrawIcon(tool_icons[index++]));
    tool_group_->addAction(action);
  }
  // Checks the button of the tool that tools_ starts with; the exclusive group unchecks the rest.
  SyncToolButtons();
}

void Twinviewform::BuildToolBars() {
  auto* bar = new QToolBar("Tools", this);
  bar->setObjectName("ToolBar5");
  bar->setMovable(false);
  bar->setIconSize(QSize(20, 20));
  addToolBar(Qt::TopToolBarArea, bar);
  // Adds the action and gives its button the action's object name, so the button can be found by
  // that name.
  auto add = [&](const char* name) {
    QAction* action = Action(name);
    bar->addAction(action);
    if (QWidget* button = bar->widgetForAction(action)) button->setObjectName(name);
  };
  add("FileNew1");
  add("FileOpen1");
  add("FileSave1");
  bar->addSeparator();
  // The temporary QByteArray lives to the end of the full expression, so the pointer stays valid
  // for the whole add call.
  for (const ToolButtonText& entry : ToolButtonTexts()) add(ToQ(entry.name).toUtf8().constData());
  bar->addSeparator();

  layer_ = new QComboBox(bar);
  layer_->setObjectName("Layer");
  layer_->setStatusTip(ToQ(kLayerChoiceHint));
  layer_->setToolTip(ToQ(kLayerChoiceHint).trimmed());
  layer_->setMaxVisibleItems(kLayerChoiceDropDownCount);
  // The window is built before the first New writes the map's layer names, so the
  // entries are the plain layer numbers; only Map Properties puts names here.
  for (int layer = 0; layer < kLayerCount; ++layer)
    layer_->addItem(QString("Layer %1").arg(layer + 1));
  layer_->addItem(ToQ(kAutoLayeringItem));
  // Set before the connect below, so this starting index is not sent to tools_. The combo's index
  // is what SetLayerChoice receives, so the entries' order is the choice's numbering.
  layer_->setCurrentIndex(kAutoLayering);
  layer_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  connect(layer_, &QComboBox::currentIndexChanged, this,
          [this](int index) { tools_.SetLayerChoice(index); });
  bar->addWidget(layer_);
  bar->addSeparator();
  add("Cut");
  add("Copy");
  add("Paste");
  add("Undo");
  bar->addSeparator();
  add("ZoomIn");
  add("ZoomOut");
  // The tool bar buttons carry their own, longer hints.
  bar->widgetForAction(Action("ZoomIn"))
      ->setStatusTip("  Zoom In To View A Smaller Map Area At Increased Detail.");
  bar->widgetForAction(Action("ZoomOut"))
      ->setStatusTip(" Zoom Out To View A Larger Map Area At Reduced Detail.");
  bar->addSeparator();
  add("Print");
  bar->widgetForAction(Action("Print"))->setStatusTip(kPrintButtonHint);
  bar->addSeparator();

  sel_level_ = new QComboBox(bar);
  sel_level_->setObjectName("SelLevel");
  sel_level_->setMaxVisibleItems(20);
  sel_level_->setMinimumContentsLength(16);
  sel_level_->setStatusTip(" Select The Level To View And Edit.");
  // activated fires only on a user's choice and not when RefillLevelList sets the index, so only
  // the user switches levels through this box.
  connect(sel_level_, &QComboBox::activated, this, &Twinviewform::SelLevelChange);
  bar->addWidget(sel_level_);

  // The effect bar under it: the rotation track bar, then the effect buttons.
  addToolBarBreak(Qt::TopToolBarArea);
  auto* effects = new QToolBar("Effects", this);
  effects->setObjectName("EffectPalette");
  effects->setMovable(false);
  addToolBar(Qt::TopToolBarArea, effects);
  auto* rotation = new QWidget(effects);
  auto* rotation_layout = new QVBoxLayout(rotation);
  rotation_layout->setContentsMargins(4, 0, 8, 0);
  rotation_layout->setSpacing(0);
  auto* label = new QLabel(ToQ(kAngleLabel), rotation);
  rotation_layout->addWidget(label);
  angle_ = new QSlider(Qt::Horizontal, rotation);
  angle_->setObjectName("Angle");
  angle_->setRange(0, kMaxAngle);
  angle_->setPageStep(kAnglePageSize);
  angle_->setSingleStep(1);
  angle_->setTickInterval(kAngleTickStep);
  angle_->setTickPosition(QSlider::TicksBelow);
  angle_->setFixedWidth(160);
  angle_->setStatusTip(ToQ(kAngleHint));
  angle_->setToolTip(ToQ(kAngleHint).trimmed());
  // valueChanged fires for any change of value, so setting the slider from code also applies the
  // angle to the selection.
  connect(angle_, &QSlider::valueChanged, this, &Twinviewform::AngleChanged);
  rotation_layout->addWidget(angle_);
  rotation->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  effects->addWidget(rotation);
  effects->addSeparator();
  effect_bar_ = new EffectBar(effects);
  // A chosen effect goes only to tools_; the bar itself is set back from tools_ in TileChosen.
  connect(effect_bar_, &EffectBar::EffectChosen, this,
          [this](int code) { tools_.SetCurrentEffect(code); });
  effects->addWidget(effect_bar_);
}

void Twinviewform::BuildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("&File");
  file->setObjectName("File1");
  file->addAction(Action("FileNew1"));
  file->addAction(Action("FileOpen1"));
  file->addAction(Action("FileSave1"));
  file->addAction(Action("FileSaveAs1"));
  file->addSeparator();
  file->addAction(Action("PrintSetup"));
  file->addAction(Action("Print"));
  file->addSeparator();
  file->addAction(Action("Geoset1"));
  file->addAction(Action("GenerateRandomMap1"));
  file->addSeparator();
  QMenu* exports = file->addMenu(kExportMenuCaption);
  exports->setObjectName("Export1");
  exports->addAction(Action("ExportDisk"));
  exports->addAction(Action("ExportDiskTiled"));
  exports->addAction(Action("ExportUniversalVtt"));
  file->addAction(Action("Properties2"));
  file->addSeparator();
  file->addAction(Action("FileExit1"));

  QMenu* edit = bar->addMenu("Edit");
  edit->setObjectName("Edit1");
  for (const EditAction& entry : EditActions()) {
    // EditActions names each command's menu, so only those marked "Edit" go here and Set
    // Background goes under Level below.
    if (entry.menu == "Edit") edit->addAction(Action(ToQ(entry.name)));
  }
  edit->addSeparator();
  edit->addAction(Action("ExportClipboard"));
  edit->addAction(Action("InsertRandomMaplet"));

  QMenu* level = bar->addMenu("Level");
  level->setObjectName("Level1");
  for (const char* name : {"PreviousLevel1", "NextLevel1"}) level->addAction(Action(name));
  level->addSeparator();
  for (const char* name : {"Add1", "Insert1", "Remove1"}) level->addAction(Action(name));
  level->addSeparator();
  for (const char* name : {"MoveUp", "MoveDown"}) level->addAction(Action(name));
  level->addSeparator();
  for (const EditAction& entry : EditActions()) {
    if (entry.menu == "Level") level->addAction(Action(ToQ(entry.name)));
  }
  level->addAction(Action("Properties1"));

  QMenu* tiles = bar->addMenu("Tiles");
  tiles->setObjectName("Tiles1");
  for (const char* name : {"TilesetZoomIn", "TilesetZoomOut"}) tiles->addAction(Action(name));
  tiles->addSeparator();
  for (const char* name : {"TilesetDefault", "TilesetCustom"}) tiles->addAction(Action(name));

  QMenu* view = bar->addMenu("View");
  view->setObjectName("View1");
  for (const char* name : {"ZoomIn", "ZoomOut", "RefreshView"}) view->addAction(Action(name));

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("Help1");
  for (const char* name : {"HelpContents", "WhatsNew1", "Update"}) help->addAction(Action(name));
  help->addSeparator();
  help->addAction(Action("HelpAbout1"));
}

void Twinviewform::BuildScriptMenu() {
  // The IDE takes over the host's message list, console and `Self` from the plain
  // panes; the other windows stay as the host's window set made them.
  ide_ = new Teditor(session_.script_host,
                     IdeServices{JoinPath(session_.program_directory, "Scripts"),
                                 [this] { script_windows_->MapViewAdapter().RepaintMap(); },
                                 [this](const QString& word) { help_->ShowScriptTopic(word); }},
                     this);
  // A local copy of the host's window set. Serve puts the IDE's panes into it, and Attach then
  // hands it back to the host, so the order of these calls matters.
  script::ScriptWindows windows = session_.script_host.Windows();
  ide_->Serve(windows);
  script_windows_->SetIde(ide_);
  session_.script_host.Attach(windows);

  // Both run commands go to the IDE, which keeps the last script it ran.
  MakeAction("Run2", "Run...", " Run A Zelic Script Applet.", {},
             [this] { ide_->RunScriptFile(); });
  MakeAction("RunLast1", "Run Last...", " Run The Current Zelic Script Applet Again.",
             QKeySequence(Qt::Key_F9), [this] { ide_->RerunScript(); });
  MakeAction("ZelicIDE1", "Zelic Script IDE",
             " Open The Zelic Script IDE (Integrated Development Environment)",
             QKeySequence(Qt::Key_F4), [this] {
               ide_->show();
               ide_->raise();
               ide_->activateWindow();
             });
  auto* script = new QMenu("Script", this);
  script->setObjectName("Script2");
  script->addAction(Action("Run2"));
  script->addAction(Action("RunLast1"));
  script->addSeparator();
  script->addAction(Action("ZelicIDE1"));
  // Between View and Help.
  QMenu* help = menuBar()->findChild<QMenu*>("Help1");
  // findChild searches all descendants by object name. Without Help1, a null position appends the
  // Script menu at the end.
  menuBar()->insertMenu(help ? help->menuAction() : nullptr, script);
}

void Twinviewform::BuildCentralArea() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName("Splitter1");
  splitter_->setChildrenCollapsible(false);

  symbol_panel_ = new QFrame(splitter_);
  symbol_panel_->setObjectName("SymbolPanel");
  symbol_panel_->setFrameShape(QFrame::StyledPanel);
  auto* panel_layout = new QVBoxLayout(symbol_panel_);
  panel_layout->setContentsMargins(4, 4, 4, 4);
  symbol_grid_ = new SymbolGrid(session_.tileset, symbol_panel_);
  panel_layout->addWidget(symbol_grid_);
  connect(symbol_grid_, &SymbolGrid::TileChosen, this, &Twinviewform::TileChosen);

  pages_ = new QTabWidget(splitter_);
  pages_->setObjectName("PageControl1");
  auto* page = new QWidget(pages_);
  auto* page_layout = new QVBoxLayout(page);
  page_layout->setContentsMargins(0, 0, 0, 0);
  page_layout->setSpacing(0);
  map_view_ = new MapView(session_.document, session_.tileset, page);
  page_layout->addWidget(map_view_);
  progress_bar_ = new QProgressBar(page);
  progress_bar_->setObjectName("ProgressBar");
  progress_bar_->hide();
  page_layout->addWidget(progress_bar_);
  pages_->addTab(page, "Map");
  connect(map_view_, &MapView::CellsReleased, this, &Twinviewform::DrawGrid1MouseUp);

  splitter_->addWidget(symbol_panel_);
  splitter_->addWidget(pages_);
  splitter_->setStretchFactor(1, 1);
  // The map page gets the rest of the 784-pixel starting width set in the constructor.
  splitter_->setSizes({kPalettePanelWidthAtStart, 784 - kPalettePanelWidthAtStart});
  connect(splitter_, &QSplitter::splitterMoved, this,
          [this](int position, int) { Splitter1CanResize(position); });
  setCentralWidget(splitter_);
}

int Twinviewform::Splitter1CanResize(int proposed_width) {
  // Snaps the proposed palette width to one suited to the grid's cell size, then gives the rest of
  // the current total to the map page. A width larger than the total leaves the map page at 0.
  const int width = SnapPalettePanelWidth(proposed_width, symbol_grid_->CellSize());
  const QList<int> sizes = splitter_->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  splitter_->setSizes({width, std::max(0, total - width)});
  return width;
}

void Twinviewform::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // FormShow
  if (!first_activation_) return;
  setWindowTitle(kCaption);
  // Without a window manager a window is never activated; the first-activation
  // steps must run all the same, so they also follow the first show.
  QMetaObject::invokeMethod(this, &Twinviewform::FormActivate, Qt::QueuedConnection);
}

void Twinviewform::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Activation can come before or after the first show, and both may queue FormActivate; its own
  // check runs the steps once.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && first_activation_) {
    // Run after the activation has been handled, so the dialogs the steps may
    // show do not nest inside the window system's event.
    QMetaObject::invokeMethod(this, &Twinviewform::FormActivate, Qt::QueuedConnection);
  }
}

void Twinviewform::FormActivate() {
  if (!first_activation_) return;
  // Cleared before any step, so a second queued call returns at once, even when a step shows a
  // dialog.
  first_activation_ = false;
  const ProgramFolders& folders = session_.folders;
  // Each step has its own Guarded, so a tileset that fails to load still leaves a new map and the
  // maplet set to follow.
  Guarded([&] {
    LoadTileset(session_.tileset, "", folders.RootHolding(kTilesetsFolder, kDefaultTilesetName),
                dialogs_, [this] { TilesetLoaded(); });
  });
  Guarded([&] { documents_.NewMap(); });
  Guarded([&] {
    maplet_commands_.LoadDefaultMapletSet(folders.RootHolding(kMapletsFolder, "default.set"));
  });
  // An installed copy keeps the user's files in their own folders, made here on the
  // first start so that the dialogs open in them; the program directory's folders
  // are left as they are.
  if (folders.UsesUserFolders()) {
    for (const std::string& folder :
         {folders.MapsFolder(), folders.ScriptsFolder(), folders.MapletsFolder()})
      EnsureFolder(folder);
  }
  // The helpers point at the folders again now that they exist. own_picture_files_ started in the
  // program directory and moves to the maps folder here.
  own_map_files_.SetDirectory(ToQString(folders.MapsFolder()));
  own_maplet_files_.SetDirectory(ToQString(folders.MapletsFolder()));
  own_picture_files_.SetDirectory(ToQString(folders.MapsFolder()));
  exports_->SetVttStartDirectory(ToQString(folders.MapsFolder()));
  map_view_->InvalidateAll();
  // Maximised before What's New and the start file, so their dialogs open over the full window.
  showMaximized();
  services_.show_whats_new();
  OpenStartFile();
}

void Twinviewform::SetStartFile(const QString& path) {
  start_file_ = path;
}

void Twinviewform::OpenStartFile() {
  if (start_file_.isEmpty()) return;
  const std::string path = ToStdString(start_file_);
  // Cleared before opening, so the file is tried once even when opening it fails.
  start_file_.clear();
  if (KindOfStartFile(path) == StartFileKind::MapletSet) {
    bool opened = false;
    Guarded([&] { opened = maplet_commands_.LoadMapletSet(path); });
    // The maplet editor opens only when the set loaded.
    if (opened) Geoset1Click();
    return;
  }
  if (KindOfStartFile(path) == StartFileKind::Script) {
    // A script goes to the IDE and is not run, so nothing in it executes at start.
    ide_->OpenScriptFile(path);
    return;
  }
  // A file that cannot be read has been reported; the new map stays.
  Guarded([&] {
    if (documents_.OpenMap(path)) ReportMissingTiles();
  });
}

void Twinviewform::closeEvent(QCloseEvent* event) {
  if (session_.script_host.Running()) {
    // A run is a loop inside the command that started it: stop it, let it
    // unwind, and close only then.
    script_windows_->StopRunThen([this] { close(); });
    // The close is ignored for now. StopRunThen calls close() again once the run has ended, and
    // that call reaches the unsaved-work questions below.
    event->ignore();
    return;
  }
  // Unsaved work is not thrown away without asking: Yes saves first, No closes,
  // Cancel (or a save that did not happen) keeps the program running.
  bool may_close = true;
  Guarded([&] { may_close = documents_.SettleUnsavedChanges(); });
  // The maplet set's edits are as much work as the map's, and as easily lost.
  if (may_close) Guarded([&] { may_close = maplet_commands_.SettleUnsavedChanges(); });
  if (may_close)
    event->accept();
  else
    event->ignore();
}

void Twinviewform::SetCaption(const std::string& caption) {
  setWindowTitle(ToQString(caption));
}

void Twinviewform::RefillLevelList(const std::vector<std::string>& titles, int selected) {
  // The combo sends no signals while it is cleared and refilled, so no level change follows from
  // filling it.
  const QSignalBlocker quiet(sel_level_);
  sel_level_->clear();
  for (const std::string& title : titles) sel_level_->addItem(RecordTextToQString(title));
  sel_level_->setCurrentIndex(selected);
  UpdatePointerField();
}

void Twinviewform::RepaintMap() {
  map_view_->InvalidateAll();
  UpdatePointerField();
}

int Twinviewform::ViewCellSize() const {
  return map_view_->CellSize();
}

void Twinviewform::SetViewCellSize(int size) {
  // While ZoomAt runs, the cell size changes about zoom_anchor_; otherwise the anchor is empty.
  map_view_->SetCellSize(size, zoom_anchor_);
  UpdatePointerField();
}

// steps 3 zooms in three times and -2 zooms out twice, each through ZoomView, which comes back
// through SetViewCellSize. A steps of 0 changes nothing.
void Twinviewform::ZoomAt(int steps, QPointF at) {
  zoom_anchor_ = at;
  for (int i = 0; i < std::abs(steps); ++i) {
    Guarded([&] {
      ZoomView(session_.document, *this, steps > 0 ? ZoomDirection::In : ZoomDirection::Out);
    });
  }
  // Cleared afterwards, so menu and key zooms are not anchored to an old pointer position.
  zoom_anchor_.reset();
}

void Twinviewform::UpdatePointerField() {
  // Runs while the window is still being built, before the status bar exists.
  if (!pointer_field_) return;
  const MapDocument& doc = session_.document;
  // Rereads the document and view each time, so any caller can refresh the field after a change.
  pointer_field_->setText(PointerFieldText(map_view_->PointerCell(), doc.CurrentLevel(),
                                           doc.LevelCount(), map_view_->CellSize()));
}

void Twinviewform::ReportMissingTiles() {
  const int count = session_.tileset.TileCount();
  const int highest = HighestTileNumber(session_.document.Current());
  // A highest of 0 means no tiles are used. A level whose highest tile is 199 fits a tileset of
  // 200 tiles; tile 200 with 200 loaded is reported.
  if (highest == 0 || highest < count) return;
  statusBar()->showMessage(MissingTilesMessage(highest, count));
}

std::string Twinviewform::LoadedTilesetName() const {
  return FileNameOf(session_.tileset.TilesetFileName());
}

void Twinviewform::LoadTilesetNamed(const std::string& name) {
  LoadTilesetFile(name);
}

void Twinviewform::LoadTilesetFile(const std::string& name) {
  // Guarded catches a failed load, so the wait cursor is restored after a failure too.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Guarded([&] {
    // An empty name is the default tileset, which a user may have a copy of too.
    const std::string root =
        session_.folders.RootFor(kTilesetsFolder, name.empty() ? kDefaultTilesetName : name);
    LoadTileset(session_.tileset, name, root, dialogs_, [this] { TilesetLoaded(); });
  });
  QApplication::restoreOverrideCursor();
}

void Twinviewform::TilesetLoaded() {
  // Every view that draws tiles is told; geo_edit_ is null until the constructor has made it.
  symbol_grid_->TilesetChanged();
  map_view_->TilesetChanged();
  if (geo_edit_) geo_edit_->TilesetChanged();
  ReportMissingTiles();
}

void Twinviewform::EnableGenerateRandomMap(bool enabled) {
  // Only the action is disabled; its menu entry and Ctrl+R follow it.
  Action("GenerateRandomMap1")->setEnabled(enabled);
}

void Twinviewform::SelectEditorMaplet(int position, int section, std::optional<int> layer) {
  if (geo_edit_) geo_edit_->SelectEditorMaplet(position, section, layer);
}

void Twinviewform::RepaintMapletEditor() {
  if (geo_edit_) geo_edit_->RepaintMapletEditor();
}

void Twinviewform::Properties1Click() {
  level_properties_->Execute(session_.document, *this);
}

void Twinviewform::Properties2Click() {
  // The layer box is rebuilt from the header's layer names only when Execute reports true.
  if (map_properties_->Execute(session_.document))
    RebuildLayerChoice(*layer_, session_.document.Header());
}

void Twinviewform::Geoset1Click() {
  geo_edit_->exec();
}

void Twinviewform::SyncToolButtons() {
  for (const ToolButtonText& entry : ToolButtonTexts()) {
    // Checks only the active tool's button; the exclusive group unchecks the others.
    if (entry.tool == tools_.ActiveTool()) Action(ToQ(entry.name))->setChecked(true);
  }
}

void Twinviewform::ApplyOutcome(const EditOutcome& outcome) {
  // A whole-view outcome redraws everything; otherwise only the listed cells are redrawn.
  if (outcome.whole_view)
    map_view_->InvalidateAll();
  else
    map_view_->InvalidateCells(outcome.cells);
}

void Twinviewform::DrawGrid1MouseUp(Qt::MouseButton button) {
  // Any button other than right or middle counts as left.
  const MouseButton which = button == Qt::RightButton    ? MouseButton::Right
                            : button == Qt::MiddleButton ? MouseButton::Middle
                                                         : MouseButton::Left;
  Guarded([&] {
    ApplyOutcome(qm::DrawGrid1MouseUp(session_.document, session_.tileset, tools_,
                                      map_view_->Selection(), which));
  });
}

void Twinviewform::AngleChanged(int position) {
  Guarded([&] {
    ApplyOutcome(AngleOldChange(session_.document, tools_, map_view_->Selection(), position));
  });
}

void Twinviewform::TileChosen(int tile) {
  // When ChooseTile reports false, the effect bar and the tool buttons stay as they are. Otherwise
  // they follow tools_, which choosing a tile may have changed.
  if (!ChooseTile(tools_, session_.tileset, tile)) return;
  effect_bar_->SetCurrentEffect(tools_.CurrentEffect());
  SyncToolButtons();
}

void Twinviewform::EditExecute(EditCommand command) {
  MapDocument& doc = session_.document;
  const GridSelection selection = map_view_->Selection();
  // Called through its action, so an exception from any command here reaches Guarded.
  switch (command) {
    case EditCommand::Cut:
      ApplyOutcome(Cut(doc, tools_, selection));
      break;
    case EditCommand::Copy:
      ApplyOutcome(Copy(doc, tools_, selection));
      break;
    case EditCommand::Paste:
      ApplyOutcome(Paste(doc, tools_, selection));
      break;
    case EditCommand::Undo:
      ApplyOutcome(Undo(doc));
      break;
    case EditCommand::SetBackground:
      ApplyOutcome(SetBackground(doc, tools_));
      break;
  }
}

void Twinviewform::GenerateRandomMapExecute() {
  // A whole level is replaced by one key press next to others: keep the level it
  // replaces for Undo and count the new one as unsaved work. GenerateRandomLevel
  // itself does neither, as the script routine that shares it expects.
  TakeUndoCopy(session_.document);
  GenerateRandomLevel(session_.document, session_.maplets, session_.random);
  session_.document.SetModified(true);
  map_view_->InvalidateAll();
}

void Twinviewform::InsertRandomMapletExecute() {
  const GridSelection selection = map_view_->Selection();
  // The maplet goes in at the selection's top-left cell.
  InsertMaplet(session_.document, session_.maplets, session_.random, selection.left, selection.top);
  map_view_->InvalidateAll();
}

void Twinviewform::TilesetCustomExecute() {
  QStringList folders;
  // The dialog gets every folder that is searched for tilesets, so it can show the user's copies
  // as well as the program's own.
  for (const std::string& folder : session_.folders.LookupFolders(kTilesetsFolder))
    folders << ToQString(folder);
  const auto chosen = services_.choose_tileset(folders);
  if (!chosen) return;
  LoadTilesetFile(ToStdString(*chosen));
}

void Twinviewform::SelLevelChange(int index) {
  // The index comes from the combo and matches the order in which RefillLevelList added the
  // titles.
  Guarded([&] { SelectLevel(session_.document, *this, index); });
}

}  // namespace qm
