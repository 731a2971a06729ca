/*
 * The script IDE window: a Scintilla editor above a pane with the message list and the console
 * output. Actions are built from one table and then placed in the menus, popup and toolbar by
 * object name. Through Serve the window acts as the host's message list, console, caption and
 * editor, and every string crossing to Qt goes through the Cp1252ToUtf8 and Utf8ToCp1252
 * conversions. File commands first settle unsaved text. Run commands compile the editor's current
 * lines and execute them; a run asked for from the Script menu while another is active waits until
 * that run has unwound. Breakpoint and execution-line colours are redrawn from scratch from the
 * engine's breakpoints and the host's line.
 */
#include "script/ide_editor.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <stdexcept>

#include "common/drawn_icons.h"
#include "common/errors.h"
#include "common/file_io.h"
#include "common/qt_dialogs.h"
#include "common/text_encoding.h"
#include "script/host/text_files.h"

namespace qm {

namespace {

// The starting client size, used by resize and by both splitters' first sizes.
constexpr int kClientWidth = 624;
constexpr int kClientHeight = 444;
constexpr int kPanelHeight = 103;
constexpr int kMessagesWidth = 310;
constexpr int kStatusWidth = 50;
// How long a run asked for from the Script menu waits between looks at whether
// the stopped run has unwound.
constexpr int kPendingRunRetryMs = 10;

// Scintilla markers: the gutter's breakpoint dot, and the three line backgrounds.
constexpr int kBreakpointDot = 0;
// Each marked line gets exactly one of these three backgrounds; RepaintEditor picks it from the
// line's colours.
constexpr int kBreakpointLine = 1;
constexpr int kExecLine = 2;
constexpr int kBreakpointExecLine = 3;
// Text-colour indicators over a marked line.
constexpr int kWhiteText = 8;
// Indicators only recolour the text. The backgrounds come from the markers above.
constexpr int kRedText = 9;

const QColor kBreakpointColor(Qt::red);
const QColor kExecColor(Qt::blue);

// The host's 8-bit strings become Qt text here; FromScriptText converts the other way.
QString ScriptText(const std::string& text) {
  return QString::fromStdString(Cp1252ToUtf8(text));
}
std::string FromScriptText(const QString& text) {
  return Utf8ToCp1252(text.toStdString());
}

}  // namespace

// Font matching with a typewriter hint may settle on a face other than the one
// asked for ("Courier New" is missing on most Linux systems). Scintilla builds
// its fonts from the family name alone, without the hint, and would then fall
// back to a proportional face that breaks a listing's indentation; so the face
// actually matched is named, or the system's fixed font where none matched.
QFont FixedPitchFont(const QString& family, int point_size) {
  QFont font(family);
  font.setPointSize(point_size);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  const QFontInfo matched(font);
  // Without a fixed-pitch match the system's fixed font is used instead, at the point size asked
  // for.
  if (!matched.fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(point_size);
  } else if (!matched.exactMatch()) {
    font.setFamily(matched.family());
  }
  return font;
}

Teditor::Teditor(script::ScriptHost& host, IdeServices services, QWidget* parent)
    // A dialog-type window owned by the main window: the window manager keeps it
    // above its owner, while the main window's own dialogs (Open, Print and the
    // rest) still open above it; a window that stayed on top of everything would
    // hide them. Not a tool window: Qt lets a tool window's parent answer keys
    // typed in it, and the main window's Ctrl+O, F9 and others would make the
    // IDE's same keys ambiguous.
    : QMainWindow(parent, Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      host_(host),
      services_(std::move(services)),
      questions_(std::make_unique<MessageBoxDialogs>(this)),
      files_(std::make_unique<FileDialogChooser>(
          this, QString::fromStdString(services_.script_directory))) {
  setObjectName("Teditor");
  setWindowTitle("Zelic Script ");
  // A sans-serif hint lets a system without this family still pick a similar face at 11 pixels.
  QFont form_font("MS Sans Serif");
  form_font.setPixelSize(11);
  form_font.setStyleHint(QFont::SansSerif);
  setFont(form_font);

  BuildEditor();
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter1");
  splitter->setHandleWidth(3);
  splitter->setChildrenCollapsible(false);
  // The editor is the splitter's first child and the only one that stretches, so it takes every
  // resize while the panel keeps its height. It starts at 444 - 103 = 341.
  splitter->addWidget(ed_);
  BuildPanes(splitter);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  splitter->setSizes({kClientHeight - kPanelHeight, kPanelHeight});
  setCentralWidget(splitter);

  // The caret position, 1-based, as line:column.
  status_ = new QLabel("1:1", this);
  status_->setObjectName("StatusPanel");
  status_->setFixedWidth(kStatusWidth);
  statusBar()->setObjectName("StatusBar1");
  statusBar()->addWidget(status_);
  statusBar()->setSizeGripEnabled(true);

  // This order is needed: the actions connect to ed_, which BuildEditor made, and BuildMenus finds
  // the actions by their object names. The popup menu is created only in BuildMenus; the
  // context-menu lambda reads it only when a menu is requested.
  BuildActions();
  BuildMenus();
  resize(kClientWidth, kClientHeight);
  // This clears any markers and draws the current breakpoints over the default text.
  RepaintEditor();
}

Teditor::~Teditor() = default;

// Only these four slots are filled; the others keep what the caller put there, and Attach replaces
// nulls with the headless windows.
void Teditor::Serve(script::ScriptWindows& windows) {
  windows.messages = this;
  windows.console = this;
  windows.form = this;
  windows.editor = this;
}

void Teditor::BuildEditor() {
  ed_ = new QsciScintilla(this);
  ed_->setObjectName("ed");
  // The editor holds UTF-8 text and writes LF line ends, which ScriptLines splits on.
  ed_->setUtf8(true);
  ed_->setEolMode(QsciScintilla::EolUnix);
  // Scintilla sizes its fonts in points: 10 points are 13 pixels on a 96-dpi screen.
  const QFont font = FixedPitchFont("Courier New", 10);
  auto* lexer = new QsciLexerPascal(ed_);
  lexer->setObjectName("pashighlighter");
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  // All three Pascal comment styles are shown in blue.
  for (int style : {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis,
                    QsciLexerPascal::CommentLine})
    lexer->setColor(Qt::blue, style);
  ed_->setLexer(lexer);

  ed_->setMarginsFont(FixedPitchFont("Terminal", 8));
  // Margin 0 shows line numbers and no markers. Margin 1 is clickable and shows only the
  // breakpoint dot; the background markers have no symbol there.
  ed_->setMarginType(0, QsciScintilla::NumberMargin);
  ed_->setMarginLineNumbers(0, true);
  ed_->setMarginType(1, QsciScintilla::SymbolMargin);
  ed_->setMarginWidth(1, 14);
  ed_->setMarginSensitivity(1, true);
  ed_->setMarginMarkerMask(1, 1 << kBreakpointDot);
  ed_->setMarginMarkerMask(0, 0);

  ed_->markerDefine(QsciScintilla::Circle, kBreakpointDot);
  ed_->setMarkerBackgroundColor(kBreakpointColor, kBreakpointDot);
  ed_->setMarkerForegroundColor(Qt::darkRed, kBreakpointDot);
  // A line with both a breakpoint and the execution point gets a white background, told apart by
  // its red text.
  const std::pair<int, QColor> backgrounds[] = {{kBreakpointLine, kBreakpointColor},
                                                {kExecLine, kExecColor},
                                                {kBreakpointExecLine, Qt::white}};
  for (const auto& [marker, color] : backgrounds) {
    ed_->markerDefine(QsciScintilla::Background, marker);
    ed_->setMarkerBackgroundColor(color, marker);
  }
  const std::pair<int, QColor> texts[] = {{kWhiteText, Qt::white}, {kRedText, Qt::red}};
  for (const auto& [indicator, color] : texts) {
    ed_->indicatorDefine(QsciScintilla::TextColorIndicator, indicator);
    ed_->setIndicatorForegroundColor(color, indicator);
  }

  // Emptying the undo buffer and clearing the modified flag keep the default text from being
  // undone away or counting as unsaved.
  ed_->setText(kDefaultText);
  ed_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  ed_->setModified(false);
  FitGutter();

  connect(ed_, &QsciScintilla::linesChanged, this, [this] { FitGutter(); });
  // Markers and indicators are rebuilt after every edit, because lines move as text is typed.
  connect(ed_, &QsciScintilla::textChanged, this, [this] { RepaintEditor(); });
  connect(ed_, &QsciScintilla::cursorPositionChanged, this, &Teditor::ShowCaret);
  connect(ed_, &QsciScintilla::marginClicked, this,
          [this](int margin, int line, Qt::KeyboardModifiers) {
            // Only the symbol margin toggles breakpoints. The caret is moved first because
            // ToggleBreakpoint works on the caret's line.
            if (margin != 1) return;
            ed_->setCursorPosition(line, 0);
            ToggleBreakpoint();
          });
  ed_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ed_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(ed_->mapToGlobal(at)); });
}

void Teditor::BuildPanes(QSplitter* splitter) {
  auto* panel = new QSplitter(Qt::Horizontal, splitter);
  panel->setObjectName("Panel1");
  panel->setChildrenCollapsible(false);
  messages_ = new QListWidget(panel);
  messages_->setObjectName("messages");
  output_ = new QPlainTextEdit(panel);
  output_->setObjectName("output");
  output_->setReadOnly(true);
  output_->setLineWrapMode(QPlainTextEdit::NoWrap);
  output_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  output_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  panel->addWidget(messages_);
  panel->addWidget(output_);
  panel->setSizes({kMessagesWidth, kClientWidth - kMessagesWidth});
  panel->setStretchFactor(0, 0);
  panel->setStretchFactor(1, 1);
  splitter->addWidget(panel);
}

void Teditor::BuildActions() {
  // A null slot means the action is connected to the editor further down. An absent icon leaves
  // the action without one.
  struct Row {
    const char* name;
    const char* caption;
    const char* hint;
    QKeySequence shortcut;
    void (Teditor::*slot)();
    std::optional<DrawnIcon> icon;
  };
  const Row rows[] = {
      {"ZelicNew", "New", "New", QKeySequence("Ctrl+N"), &Teditor::New, DrawnIcon::New},
      {"ZelicOpen", "Open", "Open", QKeySequence("Ctrl+O"), &Teditor::Open, DrawnIcon::Open},
      {"ZelicSave", "Save", "Save", QKeySequence("Ctrl+S"), &Teditor::Save, DrawnIcon::Save},
      {"ZelicSaveAs", "Save As", "Save As", QKeySequence(), &Teditor::SaveAs, std::nullopt},
      {"ZelicCut", "Cut", "Cut", QKeySequence("Ctrl+X"), nullptr, DrawnIcon::Cut},
      {"ZelicCopy", "Copy", "Copy", QKeySequence("Ctrl+C"), nullptr, DrawnIcon::Copy},
      {"ZelicPaste", "Paste", "Paste", QKeySequence("Ctrl+V"), nullptr, DrawnIcon::Paste},
      {"ZelicUndo", "Undo", "Undo", QKeySequence("Ctrl+Z"), nullptr, DrawnIcon::Undo},
      {"ZelicRun", "Play", "Play", QKeySequence("F9"), &Teditor::Play, DrawnIcon::Play},
      {"ZelicPause", "Pause", "Pause", QKeySequence(), &Teditor::PauseRun, DrawnIcon::Pause},
      {"ZelicStep", "Step Over", "Step Over", QKeySequence("F8"), &Teditor::StepOver,
       DrawnIcon::StepOver},
      {"ZelicTrace", "&Trace Into", "Trace Into", QKeySequence("F7"), &Teditor::TraceInto,
       DrawnIcon::TraceInto},
      {"ZelicReset", "Stop", "Stop", QKeySequence("Ctrl+F2"), &Teditor::StopRun, DrawnIcon::Stop},
      {"ZelicCompile", "Compile", "Compile", QKeySequence("Ctrl+F9"), &Teditor::Compile,
       std::nullopt},
      {"ZelicBreakpoint", "Set/Clear Breakpoint", "Set/Clear Breakpoint", QKeySequence("F5"),
       &Teditor::ToggleBreakpoint, std::nullopt},
      {"ZelicBreakpointClear", "Clear All Breakpoints", "Clear All Breakpoints",
       QKeySequence("Ctrl+F5"), &Teditor::ClearBreakpoints, std::nullopt},
  };
  for (const Row& row : rows) {
    QAction* action = new QAction(row.caption, this);
    action->setObjectName(row.name);
    action->setToolTip(row.hint);
    action->setStatusTip(row.hint);
    action->setShortcut(row.shortcut);
    if (row.icon) action->setIcon(DrawIcon(*row.icon));
    if (row.slot) connect(action, &QAction::triggered, this, row.slot);
    // Added to the window so its shortcut works anywhere in the IDE, and so Action can find it by
    // name.
    addAction(action);
  }
  // The edit commands are the editor's own.
  connect(Action("ZelicCut"), &QAction::triggered, ed_, &QsciScintilla::cut);
  connect(Action("ZelicCopy"), &QAction::triggered, ed_, &QsciScintilla::copy);
  connect(Action("ZelicPaste"), &QAction::triggered, ed_, &QsciScintilla::paste);
  connect(Action("ZelicUndo"), &QAction::triggered, ed_, &QsciScintilla::undo);

  auto* exit = new QAction("E&xit", this);
  exit->setObjectName("Exit1");
  connect(exit, &QAction::triggered, this, &QWidget::close);
  addAction(exit);
  auto* redo = new QAction("Redo", this);
  redo->setObjectName("Redo1");
  redo->setShortcut(QKeySequence("Ctrl+Shift+Z"));
  connect(redo, &QAction::triggered, ed_, &QsciScintilla::redo);
  addAction(redo);
  auto* select_all = new QAction("Select All", this);
  select_all->setObjectName("SelectAll");
  select_all->setShortcut(QKeySequence("Ctrl+A"));
  // selectAll(true) selects the whole text.
  connect(select_all, &QAction::triggered, ed_, [this] { ed_->selectAll(true); });
  addAction(select_all);
  // F1 anywhere in the IDE gives the help on the IDE; the editor's context help,
  // Ctrl+F1, the help on the routine, variable or type at the caret.
  auto* help = new QAction("Help", this);
  help->setObjectName("ZelicHelp");
  help->setShortcut(QKeySequence(Qt::Key_F1));
  connect(help, &QAction::triggered, this, [this] {
    // show_help is optional. An empty topic asks for the help on the IDE itself.
    if (services_.show_help) services_.show_help({});
  });
  addAction(help);
  auto* context_help = new QAction("Context Help", this);
  context_help->setObjectName("ZelicContextHelp");
  context_help->setShortcut(QKeySequence("Ctrl+F1"));
  connect(context_help, &QAction::triggered, this, [this] {
    int line = 0, index = 0;
    ed_->getCursorPosition(&line, &index);
    // The topic is the word at the caret, or whatever wordAtLineIndex gives between words.
    if (services_.show_help) services_.show_help(ed_->wordAtLineIndex(line, index));
  });
  addAction(context_help);
}

// A linear search over the window's actions by object name; an unknown name gives nullptr.
QAction* Teditor::Action(const char* name) const {
  for (QAction* action : actions())
    if (action->objectName() == QLatin1String(name)) return action;
  return nullptr;
}

void Teditor::BuildMenus() {
  auto add = [this](QWidget* menu, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      // Names starting with '-' are separators; menus and toolbars add them through different
      // classes.
      if (name[0] == '-') {
        if (auto* m = qobject_cast<QMenu*>(menu)) m->addSeparator();
        if (auto* t = qobject_cast<QToolBar*>(menu)) t->addSeparator();
      } else {
        menu->addAction(Action(name));
      }
    }
  };
  menuBar()->setObjectName("MainMenu1");
  QMenu* file = menuBar()->addMenu("&File");
  add(file, {"ZelicNew", "-", "ZelicOpen", "ZelicSave", "ZelicSaveAs", "-", "Exit1"});
  QMenu* edit = menuBar()->addMenu("Edit");
  add(edit, {"ZelicUndo", "Redo1", "-", "ZelicCut", "ZelicCopy", "ZelicPaste", "SelectAll"});
  QMenu* script = menuBar()->addMenu("&Script");
  add(script, {"ZelicRun", "-", "ZelicPause", "ZelicStep", "ZelicTrace", "ZelicReset", "-",
               "ZelicCompile", "-", "ZelicBreakpoint", "ZelicBreakpointClear"});

  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  add(popup_, {"ZelicUndo", "-", "ZelicCut", "ZelicCopy", "ZelicPaste", "-", "ZelicBreakpoint"});

  toolbar_ = addToolBar("ToolBar1");
  toolbar_->setObjectName("ToolBar1");
  toolbar_->setMovable(false);
  toolbar_->setIconSize(QSize(20, 20));
  add(toolbar_,
      {"-", "ZelicNew", "ZelicOpen", "ZelicSave", "-", "ZelicCut", "ZelicCopy", "ZelicPaste",
       "ZelicUndo", "-", "ZelicRun", "ZelicPause", "ZelicStep", "ZelicTrace", "ZelicReset"});
}

void Teditor::FitGutter() {
  // Room for the widest line number and one digit more, so it does not jump at 9 -> 10.
  ed_->setMarginWidth(0, QString(QString::number(ed_->lines()).size() + 1, '9'));
}

void Teditor::ShowCaret(int line, int index) {
  // Scintilla reports line and column from 0; the status shows them from 1.
  status_->setText(QString("%1:%2").arg(line + 1).arg(index + 1));
}

void Teditor::showEvent(QShowEvent* event) {
  // The window is centred only on its first show, over the owner's screen or the primary one;
  // later shows keep wherever the user moved it.
  if (!placed_) {
    placed_ = true;
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QApplication::primaryScreen();
    if (screen) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QMainWindow::showEvent(event);
}

// --- Text and files ---------------------------------------------------------------

std::vector<std::string> Teditor::ScriptLines() const {
  std::vector<std::string> lines;
  // Splitting on LF keeps one entry per editor line, so the host's line numbers match the gutter;
  // a trailing LF gives a final empty line.
  const QStringList parts = ed_->text().split('\n');
  lines.reserve(static_cast<std::size_t>(parts.size()));
  for (const QString& part : parts) lines.push_back(FromScriptText(part));
  return lines;
}

void Teditor::SetScriptLines(const std::vector<std::string>& lines) {
  QStringList parts;
  for (const std::string& line : lines) parts << ScriptText(line);
  ed_->setText(parts.join('\n'));
}

bool Teditor::Modified() const {
  return ed_->isModified();
}

bool Teditor::ConfirmScriptSaved() {
  if (!ed_->isModified()) return true;
  // After Yes the answer is true only when a file name now exists and the text is unmodified, so a
  // cancelled Save As or a failed write keeps the current action from going on.
  switch (questions_->AskYesNoCancel(kUnsavedQuestion)) {
    case Answer::Yes:
      Save();
      return !host_.ScriptFileName().empty() && !ed_->isModified();
    case Answer::No:
      return true;
    case Answer::Cancel:
      break;
  }
  return false;
}

std::optional<std::vector<std::string>> Teditor::ReadScript(const std::string& path) {
  try {
    // A read error is shown in a dialog, and nullopt tells the caller to leave the editor as it
    // is.
    return script::ReadTextLines(path);
  } catch (const std::exception& e) {
    questions_->ShowError(e.what());
  }
  return std::nullopt;
}

bool Teditor::WriteScript(const std::string& path) {
  try {
    // A write error is shown in a dialog, and false leaves the modified flag and the file name
    // unchanged.
    script::WriteTextLines(path, ScriptLines());
    return true;
  } catch (const std::exception& e) {
    questions_->ShowError(e.what());
  }
  return false;
}

void Teditor::LoadScript(const std::string& path, const std::vector<std::string>& lines) {
  SetScriptLines(lines);
  // After a load the undo buffer is emptied, so Undo cannot bring back the previous script, and
  // the text counts as saved.
  ed_->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
  ed_->setModified(false);
  host_.SetScriptFile(path);
  // A file opened while a run goes on keeps the caption's running mark.
  host_.UpdateIdeCaption(host_.Running());
  RepaintEditor();
}

void Teditor::New() {
  if (!ConfirmScriptSaved()) return;
  // The new script has no file name, so its first Save goes to Save As.
  LoadScript("", {"Program Applet;", "begin", "end."});
}

void Teditor::Open() {
  if (!ConfirmScriptSaved()) return;
  const auto path = files_->ChooseFileToOpen({kScriptFilter, "run"});
  if (!path) return;
  // Read first: a file that cannot be read leaves the editor as it was.
  const auto lines = ReadScript(*path);
  if (lines) LoadScript(*path, *lines);
}

bool Teditor::OpenScriptFile(const std::string& path) {
  // The IDE is shown first, so the unsaved-text question appears with it in view. False means the
  // user cancelled or the file could not be read.
  show();
  raise();
  if (!ConfirmScriptSaved()) return false;
  const auto lines = ReadScript(path);
  if (lines) LoadScript(path, *lines);
  return lines.has_value();
}

void Teditor::Save() {
  // The modified flag is cleared only after a successful write.
  if (host_.ScriptFileName().empty()) {
    SaveAs();
    return;
  }
  if (WriteScript(host_.ScriptFileName())) ed_->setModified(false);
}

void Teditor::SaveAs() {
  const auto path = files_->ChooseFileToSave({kScriptFilter, "run", host_.ScriptFileName()});
  if (!path) return;
  // The new name is taken only once the file is written, so a failed Save As
  // does not point the next Save at a place that cannot be written.
  if (!WriteScript(*path)) return;
  host_.SetScriptFile(*path);
  ed_->setModified(false);
  host_.UpdateIdeCaption(host_.Running());
}

// --- Runs -------------------------------------------------------------------------

bool Teditor::CompileEditor() {
  try {
    // This compiles the editor's current lines, not the file on disk. While a run is active the
    // host refuses and returns false.
    return host_.CompileScript(ScriptLines());
  } catch (const std::exception& e) {
    // An include file that cannot be read abandons the compilation before the
    // message list is touched.
    questions_->ShowError(e.what());
  }
  return false;
}

void Teditor::Execute() {
  // runs_on_stack_ counts calls of Execute in progress; ExecuteScript returns only when the run
  // ends.
  ++runs_on_stack_;
  host_.ExecuteScript();
  --runs_on_stack_;
  // A run left pending is started by a zero timer, not directly, so it begins once this call has
  // returned.
  if (pending_run_) QTimer::singleShot(0, this, &Teditor::StartPendingRun);
}

void Teditor::Play() {
  // While a run is active, Play only asks the idle hook to resume; otherwise it compiles and runs
  // to the end before the map is repainted.
  if (host_.Running()) {
    host_.RequestResume();
  } else if (CompileEditor()) {
    Execute();
  }
  if (services_.repaint_map) services_.repaint_map();
}

void Teditor::StepOver() {
  if (host_.Running()) {
    // A run is started with the engine set to StepInto before Execute begins it, for both step
    // commands.
    host_.ScriptEngine().StepOver();
  } else if (CompileEditor()) {
    host_.ScriptEngine().StepInto();
    Execute();
  }
}

void Teditor::TraceInto() {
  if (host_.Running()) {
    host_.ScriptEngine().StepInto();
  } else if (CompileEditor()) {
    host_.ScriptEngine().StepInto();
    Execute();
  }
}

void Teditor::PauseRun() {
  // Only a freely running script can pause; in the stepping and paused states nothing happens.
  if (host_.ScriptEngine().State() == script::RunState::kRunning) host_.ScriptEngine().Pause();
}

void Teditor::StopRun() {
  host_.Stop();
}

void Teditor::Compile() {
  // Ignored while running, with no message.
  if (!host_.Running()) CompileEditor();
}

void Teditor::ToggleBreakpoint() {
  script::Engine& engine = host_.ScriptEngine();
  int line = 0, index = 0;
  ed_->getCursorPosition(&line, &index);
  // Breakpoints live in the engine, keyed by the main file's name and a 1-based row, so they can
  // be set only on the main script's lines.
  const int row = line + 1;
  if (engine.HasBreakpoint(engine.MainFileName(), row))
    engine.ClearBreakpoint(engine.MainFileName(), row);
  else
    engine.SetBreakpoint(engine.MainFileName(), row);
  RepaintEditor();
}

void Teditor::ClearBreakpoints() {
  host_.ScriptEngine().ClearBreakpoints();
  RepaintEditor();
}

void Teditor::RunScriptFile() {
  if (!ConfirmScriptSaved()) return;
  const auto path = files_->ChooseFileToOpen({kScriptFilter, "run"});
  if (!path) return;
  const auto lines = ReadScript(*path);
  if (!lines) return;  // the editor keeps its text and nothing runs
  LoadScript(*path, *lines);
  StartFromMenu();
}

void Teditor::RerunScript() {
  StartFromMenu();
}

void Teditor::StartFromMenu() {
  if (host_.Running()) {
    // Compiling replaces the program the running script executes: stop it, and
    // start once it has unwound.
    host_.Stop();
    // The run then starts from a retry every kPendingRunRetryMs, or from the timer Execute sets as
    // the stopped run returns.
    pending_run_ = true;
    QTimer::singleShot(kPendingRunRetryMs, this, &Teditor::StartPendingRun);
    return;
  }
  if (CompileEditor()) {
    Execute();
  } else {
    // When compiling fails, the IDE is brought forward so its messages are seen.
    show();
    raise();
    activateWindow();
  }
}

void Teditor::StartPendingRun() {
  // Both the retry timer and the one Execute starts can fire; the flag makes every call after the
  // first return at once.
  if (!pending_run_) return;
  if (host_.Running()) {
    QTimer::singleShot(kPendingRunRetryMs, this, &Teditor::StartPendingRun);
    return;
  }
  // The flag is cleared before StartFromMenu, which then compiles and runs, since no run is active
  // now.
  pending_run_ = false;
  StartFromMenu();
}

// --- What the host shows here -----------------------------------------------------

void Teditor::ClearMessages() {
  messages_->clear();
}

void Teditor::AddMessage(const std::string& line) {
  messages_->addItem(ScriptText(line));
  // Keeps the newest message in view.
  messages_->scrollToBottom();
}

void Teditor::ClearConsole() {
  output_->clear();
}

void Teditor::WriteLine(const std::string& line) {
  output_->appendPlainText(ScriptText(line));
}

std::string Teditor::Caption() const {
  return FromScriptText(windowTitle());
}

void Teditor::SetCaption(const std::string& caption) {
  setWindowTitle(ScriptText(caption));
}

std::optional<LineColors> Teditor::SpecialLineColors(int line) const {
  const script::Engine& engine = host_.ScriptEngine();
  const bool breakpoint = engine.HasBreakpoint(engine.MainFileName(), line);
  const bool exec = line != 0 && host_.ExecLine() == line;
  if (breakpoint && exec) return LineColors{Qt::red, Qt::white};
  if (breakpoint) return LineColors{Qt::white, Qt::red};
  if (exec) return LineColors{Qt::white, Qt::blue};
  return std::nullopt;
}

void Teditor::ShowExecLine(int line) {
  const int visible = static_cast<int>(ed_->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
  const int top = ed_->firstVisibleLine() + 1;
  if (line < top + 2 || line > top + visible - 2)
    ed_->setFirstVisibleLine(std::max(0, line - visible / 2 - 1));
  // The caret goes to the start of the line; Scintilla counts lines from 0.
  if (line > 0) ed_->setCursorPosition(line - 1, 0);
  RepaintEditor();
}

void Teditor::RepaintEditor() {
  // Everything is cleared and then rebuilt line by line, so no stale colour survives an edit, a
  // removed breakpoint or the end of a run.
  for (int marker : {kBreakpointDot, kBreakpointLine, kExecLine, kBreakpointExecLine})
    ed_->markerDeleteAll(marker);
  const int lines = ed_->lines();
  // The clearing range ends at the end of the last line, so it covers the whole text.
  const int last_length = static_cast<int>(ed_->text(lines - 1).size());
  for (int indicator : {kWhiteText, kRedText})
    ed_->clearIndicatorRange(0, 0, lines - 1, last_length, indicator);
  for (int n = 0; n < lines; ++n) {
    const auto colors = SpecialLineColors(n + 1);
    if (!colors) continue;
    const bool breakpoint =
        host_.ScriptEngine().HasBreakpoint(host_.ScriptEngine().MainFileName(), n + 1);
    // Only breakpoint lines get the gutter dot; a line that is only the execution point gets just
    // its background.
    if (breakpoint) ed_->markerAdd(n, kBreakpointDot);
    const int background = colors->background == Qt::white ? kBreakpointExecLine
                           : colors->background == Qt::red ? kBreakpointLine
                                                           : kExecLine;
    ed_->markerAdd(n, background);
    ed_->fillIndicatorRange(n, 0, n, static_cast<int>(ed_->text(n).size()),
                            colors->text == Qt::red ? kRedText : kWhiteText);
  }
  // The viewport is updated so the new markers and indicators show at once.
  ed_->viewport()->update();
}

}  // namespace qm
