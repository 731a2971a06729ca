// The script IDE through its widgets: actions, menus, files, run controls,
// breakpoints and line colours, and the main window's Script menu commands.
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/map_document.h"
#include "maplets/maplet_set.h"
#include "maplets/random_source.h"
#include "render/map_view.h"
#include "script/host/script_host.h"
#include "script/host/text_files.h"
#include "script/ide_editor.h"
#include "testing/modal_dialog.h"
#include "testing/temp_dir.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

using ::qm::testing::ModalAction;
using ::qm::testing::OnNextModal;
using ::qm::testing::TempDir;

// The editor's event turns, counted: every turn the run hands to the windows.
class CountingPump : public script::EventPump {
 public:
  // Counts every turn the run hands to the windows, then handles all pending events without
  // waiting.
  void ProcessPending() override {
    ++turns;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  // Blocks until an event arrives and is not counted as a turn.
  void WaitForEvent() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  long turns = 0;
};

// Runs one step each time the run stands paused, and remembers the line it
// paused on. Steps run inside the paused run's event turns.
class WhilePaused {
 public:
  // A 1 ms timer polls the engine. It acts only when the run is paused and no resume is already
  // pending, so one pause never fires two steps. It records the paused line before running the
  // next step. Steps beyond the list are ignored, leaving a later pause untouched.
  WhilePaused(script::ScriptHost& host, std::vector<std::function<void()>> steps)
      : host_(host), steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (host_.ScriptEngine().State() != script::RunState::kPaused || host_.ResumeRequested())
        return;
      if (next_ >= steps_.size()) return;
      lines.push_back(host_.ExecLine());
      steps_[next_++]();
    });
    timer_.start(1);
  }
  bool AllDone() const { return next_ == steps_.size(); }
  std::vector<int> lines;

 private:
  script::ScriptHost& host_;
  std::vector<std::function<void()>> steps_;
  std::size_t next_ = 0;
  QTimer timer_;
};

// Returns the list's item texts in order.
std::vector<std::string> Items(const QListWidget* list) {
  std::vector<std::string> items;
  for (int n = 0; n < list->count(); ++n) items.push_back(list->item(n)->text().toStdString());
  return items;
}

// Texts of a menu's or tool bar's entries, separators as "-".
std::vector<std::string> Entries(const QList<QAction*>& actions) {
  // Uses object names, not captions, so the expected lists name the actions.
  std::vector<std::string> texts;
  for (const QAction* action : actions)
    texts.push_back(action->isSeparator() ? "-" : action->objectName().toStdString());
  return texts;
}

// Writes bytes unchanged in binary mode, so CRLF endings land on disk as given.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the file as raw bytes, so CRLF endings can be compared exactly.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Types a name into the open file dialog and accepts it.
void TypeAndAccept(QFileDialog* dialog, const QString& name) {
  // Finds the file name line edit by the object name that Qt's own, non-native dialog gives it. If
  // it is missing, the assertion stops this helper without accepting.
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
  static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept, as its button
}

// Clicks the box's standard button, which closes it with that answer.
void Press(QMessageBox* box, QMessageBox::StandardButton button) {
  box->button(button)->click();
}

constexpr const char* kLoop = "program Loop;\nbegin\n  while true do ;\nend.";

class IdeTest : public ::testing::Test {
 protected:
  // The IDE gets the temporary directory and two callbacks: one counts map repaints and one
  // records help words. Serve fills in the host's windows from the IDE; the counting pump is set
  // afterwards so it becomes the event source before Attach.
  IdeTest() {
    ide = std::make_unique<Teditor>(
        host, IdeServices{dir.Path(), [this] { ++map_repaints; },
                          [this](const QString& word) { help_words.push_back(word); }});
    script::ScriptWindows windows;
    ide->Serve(windows);
    windows.events = &pump;
    host.Attach(windows);
  }
  // Detaching here, before the members are destroyed, stops the host from holding on to the IDE
  // and the pump, which are destroyed before it.
  ~IdeTest() override { host.Attach({}); }

  void Trigger(const char* action) { ide->Action(action)->trigger(); }
  void SetText(const std::string& text) { ide->Editor()->setText(QString::fromStdString(text)); }
  std::string Text() const { return ide->Editor()->text().toStdString(); }
  std::string Caption() const { return ide->windowTitle().toStdString(); }
  // Rows are 1-based here, while the editor counts lines from 0.
  void CaretTo(int row) { ide->Editor()->setCursorPosition(row - 1, 0); }
  // Breakpoints are keyed by the engine's main file name and a 1-based row.
  bool HasBreakpoint(int row) {
    return host.ScriptEngine().HasBreakpoint(host.ScriptEngine().MainFileName(), row);
  }
  std::string Console() const { return ide->Output()->toPlainText().toStdString(); }
  std::string LastMessage() const {
    const auto items = Items(ide->Messages());
    return items.empty() ? "" : items.back();
  }

  TempDir dir;
  MapDocument document;
  Tileset tileset;
  MapletSet maplets;
  RandomSource random{77};
  // The host works on the fixture's document, tileset, maplets and random source (seeded 77), in
  // the temporary directory.
  script::ScriptHost host{{document, tileset, maplets, random, dir.Path()}};
  CountingPump pump;
  int map_repaints = 0;
  std::vector<QString> help_words;
  std::unique_ptr<Teditor> ide;
};

// --- The window as it opens ---------------------------------------------------------

TEST_F(IdeTest, EveryActionHasItsCaptionHintAndShortcut) {
  struct Row {
    const char *name, *caption, *hint, *shortcut;
  };
  const Row rows[] = {
      {"ZelicNew", "New", "New", "Ctrl+N"},
      {"ZelicOpen", "Open", "Open", "Ctrl+O"},
      {"ZelicSave", "Save", "Save", "Ctrl+S"},
      {"ZelicSaveAs", "Save As", "Save As", ""},
      {"ZelicCut", "Cut", "Cut", "Ctrl+X"},
      {"ZelicCopy", "Copy", "Copy", "Ctrl+C"},
      {"ZelicPaste", "Paste", "Paste", "Ctrl+V"},
      {"ZelicUndo", "Undo", "Undo", "Ctrl+Z"},
      {"ZelicRun", "Play", "Play", "F9"},
      {"ZelicPause", "Pause", "Pause", ""},
      {"ZelicStep", "Step Over", "Step Over", "F8"},
      {"ZelicTrace", "&Trace Into", "Trace Into", "F7"},
      {"ZelicReset", "Stop", "Stop", "Ctrl+F2"},
      {"ZelicCompile", "Compile", "Compile", "Ctrl+F9"},
      {"ZelicBreakpoint", "Set/Clear Breakpoint", "Set/Clear Breakpoint", "F5"},
      {"ZelicBreakpointClear", "Clear All Breakpoints", "Clear All Breakpoints", "Ctrl+F5"},
      {"Exit1", "E&xit", "", ""},
      {"Redo1", "Redo", "", "Ctrl+Shift+Z"},
      {"SelectAll", "Select All", "", "Ctrl+A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QAction* action = ide->Action(row.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().toStdString(), row.caption);
    // An empty hint means the tooltip is not checked. An empty shortcut still has to match,
    // meaning no shortcut.
    if (*row.hint) {
      EXPECT_EQ(action->toolTip().toStdString(), row.hint);
    }
    EXPECT_EQ(action->shortcut(), QKeySequence(row.shortcut));
  }
}

// The menu bar holds exactly three menus, and each menu, the popup and the tool bar list their
// actions in this order.
TEST_F(IdeTest, MenusPopupAndToolBarHoldTheActionsInOrder) {
  const QList<QAction*> menus = ide->menuBar()->actions();
  ASSERT_EQ(menus.size(), 3);
  EXPECT_EQ(menus[0]->text(), "&File");
  EXPECT_EQ(menus[1]->text(), "Edit");
  EXPECT_EQ(menus[2]->text(), "&Script");
  using V = std::vector<std::string>;
  EXPECT_EQ(Entries(menus[0]->menu()->actions()),
            (V{"ZelicNew", "-", "ZelicOpen", "ZelicSave", "ZelicSaveAs", "-", "Exit1"}));
  EXPECT_EQ(Entries(menus[1]->menu()->actions()),
            (V{"ZelicUndo", "Redo1", "-", "ZelicCut", "ZelicCopy", "ZelicPaste", "SelectAll"}));
  EXPECT_EQ(Entries(menus[2]->menu()->actions()),
            (V{"ZelicRun", "-", "ZelicPause", "ZelicStep", "ZelicTrace", "ZelicReset", "-",
               "ZelicCompile", "-", "ZelicBreakpoint", "ZelicBreakpointClear"}));
  EXPECT_EQ(Entries(ide->PopupMenu()->actions()),
            (V{"ZelicUndo", "-", "ZelicCut", "ZelicCopy", "ZelicPaste", "-", "ZelicBreakpoint"}));
  EXPECT_EQ(
      Entries(ide->ToolBar()->actions()),
      (V{"-", "ZelicNew", "ZelicOpen", "ZelicSave", "-", "ZelicCut", "ZelicCopy", "ZelicPaste",
         "ZelicUndo", "-", "ZelicRun", "ZelicPause", "ZelicStep", "ZelicTrace", "ZelicReset"}));
  // Every tool bar entry except the separators has an icon.
  for (QAction* action : ide->ToolBar()->actions())
    if (!action->isSeparator()) {
      EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    }
}

// "Courier New" is often missing (most Linux systems). Whatever face stands in
// must be fixed pitch when named by its family alone, which is all the editor's
// drawing takes from it, or a script's indentation goes crooked.
TEST(IdeFont, FixedPitchFontNamesAFixedPitchFamilyAtTheAskedSize) {
  // An unknown family and an empty one must still give a fixed-pitch font at 10 points, both as
  // returned and when rebuilt from its family name alone.
  for (const char* family : {"Courier New", "Terminal", "No Such Family Qm", ""}) {
    SCOPED_TRACE(family);
    const QFont font = FixedPitchFont(family, 10);
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
    QFont by_name_only(font.family());
    by_name_only.setPointSize(10);
    EXPECT_TRUE(QFontInfo(by_name_only).fixedPitch()) << font.family().toStdString();
  }
}

// Measured as the editor draws: every style of the Pascal listing, text and gutter.
TEST_F(IdeTest, EveryStyleOfTheListingIsDrawnFixedPitch) {
  QsciScintilla* ed = ide->Editor();
  QsciLexer* lexer = ed->lexer();
  ASSERT_NE(lexer, nullptr);
  // SCI_TEXTWIDTH returns the drawn width of the text in a style. Eight narrow and eight wide
  // letters only match when the face is fixed pitch.
  const auto width = [ed](int style, const char* text) {
    return ed->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, style, text);
  };
  // The styles checked are the line number gutter plus every lexer style below STYLE_DEFAULT that
  // has a description.
  std::vector<int> styles{QsciScintillaBase::STYLE_LINENUMBER};
  for (int style = 0; style < QsciScintillaBase::STYLE_DEFAULT; ++style) {
    if (!lexer->description(style).isEmpty()) styles.push_back(style);
  }
  for (int style : styles) {
    SCOPED_TRACE(style);
    EXPECT_TRUE(QFontInfo(lexer->font(style)).fixedPitch());
    EXPECT_GT(width(style, "iiiiiiii"), 0);
    EXPECT_EQ(width(style, "iiiiiiii"), width(style, "WWWWWWWW"));
  }
}

// The IDE stays over the main window, whose menus use many of the same keys
// (Ctrl+O zooms the map out, F9 runs the last script). Typed in the IDE, a key
// must reach the IDE's own command: with both windows answering it, the key is
// ambiguous and does nothing at all.
TEST_F(IdeTest, KeysTypedInTheIdeReachItsCommandsNotTheMainWindows) {
  // The IDE is reparented with its own window flags so it stays a dialog over main. Reparented is
  // declared after main, so it is destroyed first and detaches the IDE; otherwise destroying main
  // would also delete the IDE that the fixture still owns.
  QMainWindow main;
  struct Reparented {
    Teditor* ide;
    ~Reparented() { ide->setParent(nullptr, ide->windowFlags()); }
  } reparented{ide.get()};
  ide->setParent(&main, ide->windowFlags());
  EXPECT_EQ(ide->windowType(), Qt::Dialog);
  // The editor itself takes its editing keys (undo, copy, select all) before any
  // window command; those must still not reach the main window.
  struct Row {
    const char* action;
    const char* keys;
    bool editor_key;
  };
  // For editor_key rows the editor handles the key itself, so only the main window's count is
  // checked.
  const Row rows[] = {
      {"ZelicBreakpoint", "F5", false},      {"ZelicBreakpointClear", "Ctrl+F5", false},
      {"ZelicCompile", "Ctrl+F9", false},    {"ZelicRun", "F9", false},
      {"ZelicUndo", "Ctrl+Z", true},         {"ZelicCopy", "Ctrl+C", true},
      {"SelectAll", "Ctrl+A", true},         {"ZelicHelp", "F1", false},
      {"ZelicContextHelp", "Ctrl+F1", false}};
  std::map<std::string, int> main_hits, ide_hits;
  for (const Row& row : rows) {
    // Each row gets a main window action with the same shortcut, counting its triggers.
    auto* other = new QAction(row.action, &main);
    other->setShortcut(QKeySequence(row.keys));
    main.addAction(other);
    QObject::connect(other, &QAction::triggered, [&main_hits, row] { ++main_hits[row.action]; });
    QObject::connect(ide->Action(row.action), &QAction::triggered,
                     [&ide_hits, row] { ++ide_hits[row.action]; });
  }
  main.show();
  ide->show();
  ide->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ide.get()));
  ide->Editor()->setFocus();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.keys);
    const QKeySequence keys(row.keys);
    // Sends the first key combination of the sequence, with its modifiers, to the editor.
    QTest::keyClick(ide->Editor(), keys[0].key(), keys[0].keyboardModifiers());
    if (!row.editor_key) {
      EXPECT_EQ(ide_hits[row.action], 1);
    }
    EXPECT_EQ(main_hits[row.action], 0);
  }
}

// F1 asks for the help on the IDE; Ctrl+F1 for the word at the caret, wherever
// in the word the caret stands.
TEST_F(IdeTest, HelpKeysAskForTheIdeOrTheWordAtTheCaret) {
  // Lines and indexes are 0-based. On "  LevelAdd;" indexes 2, 6 and 10 are the word's start,
  // middle and end. Index 0 lies in the indent and gives an empty word. F1 always asks with an
  // empty word.
  SetText("begin\n  LevelAdd;\nend.");
  const struct {
    int line, index;
    const char* action;
    const char* word;
  } cases[] = {{1, 2, "ZelicContextHelp", "LevelAdd"},  {1, 6, "ZelicContextHelp", "LevelAdd"},
               {1, 10, "ZelicContextHelp", "LevelAdd"}, {0, 0, "ZelicContextHelp", "begin"},
               {1, 0, "ZelicContextHelp", ""},          {1, 6, "ZelicHelp", ""}};
  for (const auto& c : cases) {
    help_words.clear();
    ide->Editor()->setCursorPosition(c.line, c.index);
    Trigger(c.action);
    ASSERT_EQ(help_words.size(), 1u) << c.action;
    EXPECT_EQ(help_words[0], c.word) << c.line << ":" << c.index;
  }
}

TEST_F(IdeTest, OpensWithTheDefaultTextAndFollowsTheCaret) {
  // A fresh IDE holds the default program text and is unmodified.
  EXPECT_EQ(Text(), "Program Applet;\nbegin\nend.");
  EXPECT_FALSE(ide->Modified());
  EXPECT_EQ(Caption(), "Zelic Script ");
  EXPECT_TRUE(ide->Output()->isReadOnly());
  EXPECT_EQ(ide->Output()->lineWrapMode(), QPlainTextEdit::NoWrap);
  ide->show();
  ide->Editor()->setFocus();
  // The editor reports caret moves when it next paints.
  ide->Editor()->setCursorPosition(1, 3);
  // The status panel shows 1-based line:column. The caret at (1,3) reads "2:4", and two typed
  // characters move it to "2:6".
  EXPECT_TRUE(QTest::qWaitFor([&] { return ide->StatusPanel()->text() == "2:4"; }));
  QTest::keyClicks(ide->Editor(), "xy");
  EXPECT_TRUE(QTest::qWaitFor([&] { return ide->StatusPanel()->text() == "2:6"; }));
  EXPECT_TRUE(ide->Modified());
  // The editor's undo takes the typing back.
  Trigger("ZelicUndo");
  EXPECT_EQ(Text(), "Program Applet;\nbegin\nend.");
}

// Exit only hides the IDE. The text and breakpoints stay for the next time it is shown.
TEST_F(IdeTest, ExitHidesAndKeepsTextNameAndBreakpoints) {
  ide->show();
  SetText("program Kept;\nbegin\nend.");
  CaretTo(2);
  Trigger("ZelicBreakpoint");
  Trigger("Exit1");
  EXPECT_FALSE(ide->isVisible());
  EXPECT_EQ(Text(), "program Kept;\nbegin\nend.");
  EXPECT_TRUE(HasBreakpoint(2));
}

// --- New, Open, Save, Save As -------------------------------------------------------

TEST_F(IdeTest, NewWithUnsavedTextAsksFirst) {
  SetText("program Mine;\nbegin\nend.");
  ASSERT_TRUE(ide->Modified());
  {  // Cancel keeps everything.
    auto answer = OnNextModal<QMessageBox>([](QMessageBox* box) {
      EXPECT_EQ(box->text(), "File has not been saved, save now?");
      Press(box, QMessageBox::Cancel);
    });
    Trigger("ZelicNew");
  }
  EXPECT_EQ(Text(), "program Mine;\nbegin\nend.");
  EXPECT_TRUE(ide->Modified());
  {  // Yes on an unnamed script asks for a name; cancelling that keeps the text.
    auto answer = OnNextModal<QMessageBox>([](QMessageBox* box) { Press(box, QMessageBox::Yes); });
    auto dialog = OnNextModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
    Trigger("ZelicNew");
  }
  EXPECT_EQ(Text(), "program Mine;\nbegin\nend.");
  EXPECT_TRUE(ide->Modified());
  // The cancelled name dialog leaves the script unnamed.
  EXPECT_EQ(host.ScriptFileName(), "");
  {  // No discards the text.
    auto answer = OnNextModal<QMessageBox>([](QMessageBox* box) { Press(box, QMessageBox::No); });
    Trigger("ZelicNew");
  }
  EXPECT_EQ(Text(), "Program Applet;\nbegin\nend.");
  EXPECT_FALSE(ide->Modified());
  EXPECT_EQ(Caption(), "Zelic Script");
  // A fresh text has no undo history to go back into the discarded one.
  Trigger("ZelicUndo");
  EXPECT_EQ(Text(), "Program Applet;\nbegin\nend.");
}

// Saving an unnamed script opens a dialog with the ".run" suffix and filter. The file gets CRLF
// after every line, the last one included. The caption shows the file name, and the engine's main
// file name is the bare name.
TEST_F(IdeTest, SaveOfAnUnnamedScriptAsksForANameAndAddsTheExtension) {
  SetText("program Saved;\nbegin\nend.");
  {
    auto dialog = OnNextModal<QFileDialog>([this](QFileDialog* d) {
      EXPECT_EQ(d->defaultSuffix(), "run");
      EXPECT_EQ(d->nameFilters().join(";;"), "Zelic Script Files (*.run)");
      d->setDirectory(QString::fromStdString(dir.Path()));
      TypeAndAccept(d, "test");
    });
    Trigger("ZelicSave");
  }
  const std::string saved = dir.File("test.run");
  EXPECT_EQ(ReadFile(saved), "program Saved;\r\nbegin\r\nend.\r\n");
  EXPECT_FALSE(ide->Modified());
  EXPECT_EQ(Caption(), "Zelic Script - test.run");
  EXPECT_EQ(host.ScriptEngine().MainFileName(), "test.run");
  // A named script saves without a dialog.
  SetText("program Again;\nbegin\nend.");
  Trigger("ZelicSave");
  EXPECT_EQ(ReadFile(saved), "program Again;\r\nbegin\r\nend.\r\n");
  EXPECT_FALSE(ide->Modified());
}

// Confirming the replacement happens inside the file dialog, and answering No returns to the
// dialog.
TEST_F(IdeTest, SaveAsAsksBeforeReplacingAFile) {
  const std::string existing = dir.File("old.run");
  WriteFile(existing, "keep me\r\n");
  SetText("program New;\nbegin\nend.");
  {
    auto dialog = OnNextModal<QFileDialog>([this](QFileDialog* d) {
      d->setDirectory(QString::fromStdString(dir.Path()));
      // The question comes up inside the dialog; No leaves the dialog open.
      auto question =
          OnNextModal<QMessageBox>([](QMessageBox* box) { Press(box, QMessageBox::No); });
      TypeAndAccept(d, "old.run");
      question.reset();
      EXPECT_TRUE(d->isVisible());
      d->reject();
    });
    Trigger("ZelicSaveAs");
  }
  // The existing file is untouched, and the script stays modified and unnamed.
  EXPECT_EQ(ReadFile(existing), "keep me\r\n");
  EXPECT_TRUE(ide->Modified());
  EXPECT_EQ(host.ScriptFileName(), "");
}

// On open, every kind of line end becomes "\n" in the editor and the final line end is dropped.
// The file is named in the caption and the text is unmodified.
TEST_F(IdeTest, OpenReadsLinesWithAnyLineEndAndFailingOpenKeepsTheText) {
  const std::string good = dir.File("mixed.run");
  WriteFile(good, "program Mixed;\r\nbegin\nWriteln('x');\rend.\r\n");
  {
    auto dialog = OnNextModal<QFileDialog>([&](QFileDialog* d) {
      EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
      d->selectFile(QString::fromStdString(good));
      static_cast<QDialog*>(d)->accept();
    });
    Trigger("ZelicOpen");
  }
  EXPECT_EQ(Text(), "program Mixed;\nbegin\nWriteln('x');\nend.");
  EXPECT_FALSE(ide->Modified());
  EXPECT_EQ(Caption(), "Zelic Script - mixed.run");

  // A file too large to be a script cannot be read: the editor keeps its text.
  SetText("program Unsaved;\nbegin\nend.");
  // The file is grown to one byte over kMaxTextFileBytes, which the reader refuses.
  const std::string huge = dir.File("huge.run");
  { std::ofstream(huge, std::ios::binary); }
  std::filesystem::resize_file(huge, script::kMaxTextFileBytes + 1);
  {
    // No declines saving the modified text before the open.
    auto answer = OnNextModal<QMessageBox>([](QMessageBox* box) { Press(box, QMessageBox::No); });
    std::unique_ptr<ModalAction<QMessageBox>> error;
    auto dialog = OnNextModal<QFileDialog>([&](QFileDialog* d) {
      d->selectFile(QString::fromStdString(huge));
      // The error comes once the dialog has closed.
      error = OnNextModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
      static_cast<QDialog*>(d)->accept();
    });
    Trigger("ZelicOpen");
  }
  // The refused file changes nothing: the text, its modified flag and the earlier file name all
  // stay.
  EXPECT_EQ(Text(), "program Unsaved;\nbegin\nend.");
  EXPECT_TRUE(ide->Modified());
  EXPECT_EQ(host.ScriptFileName(), good);
}

// After a successful Save As, a second Save As into a directory that vanishes fails. The old name,
// caption and modified flag must survive, so Save still writes the first file.
TEST_F(IdeTest, FailedSaveAsKeepsTheOldNameAndTheModifiedFlag) {
  const std::string first = dir.File("first.run");
  SetText("program First;\nbegin\nend.");
  {
    auto dialog = OnNextModal<QFileDialog>([&](QFileDialog* d) {
      d->setDirectory(QString::fromStdString(dir.Path()));
      TypeAndAccept(d, "first");
    });
    Trigger("ZelicSaveAs");
  }
  ASSERT_EQ(host.ScriptFileName(), first);
  SetText("program Changed;\nbegin\nend.");
  {
    // The directory picked in the dialog vanishes before the file is written.
    const std::string vanishing = dir.File("vanishing");
    std::filesystem::create_directory(vanishing);
    std::unique_ptr<ModalAction<QMessageBox>> error;
    auto dialog = OnNextModal<QFileDialog>([&](QFileDialog* d) {
      d->setDirectory(QString::fromStdString(vanishing));
      error = OnNextModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
      TypeAndAccept(d, "second");
      // The directory is removed after accept but before the IDE writes, since the write comes
      // only once the dialog's modal loop has returned.
      std::filesystem::remove_all(vanishing);
    });
    Trigger("ZelicSaveAs");
  }
  EXPECT_EQ(host.ScriptFileName(), first);
  EXPECT_TRUE(ide->Modified());
  EXPECT_EQ(Caption(), "Zelic Script - first.run");
  // The next Save still goes to the file that can be written.
  Trigger("ZelicSave");
  EXPECT_EQ(ReadFile(first), "program Changed;\r\nbegin\r\nend.\r\n");
}

// --- Breakpoints and line colours --------------------------------------------------

TEST_F(IdeTest, F5TogglesAndCtrlF5ClearsEveryBreakpoint) {
  // The IDE must be the active window with the editor focused for F5 and Ctrl+F5 to reach its
  // actions.
  ide->show();
  ide->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ide.get()));
  ide->Editor()->setFocus();
  CaretTo(2);
  QTest::keyClick(ide->Editor(), Qt::Key_F5);
  EXPECT_TRUE(HasBreakpoint(2));
  // A breakpoint row gets the colour pair white and red and a gutter marker at editor line index
  // 1. Other rows get no special colours.
  EXPECT_EQ(ide->SpecialLineColors(2), (LineColors{Qt::white, Qt::red}));
  EXPECT_TRUE(ide->Editor()->markersAtLine(1) != 0);
  EXPECT_EQ(ide->SpecialLineColors(1), std::nullopt);
  EXPECT_EQ(ide->Editor()->markersAtLine(0), 0u);
  QTest::keyClick(ide->Editor(), Qt::Key_F5);
  EXPECT_FALSE(HasBreakpoint(2));
  EXPECT_EQ(ide->Editor()->markersAtLine(1), 0u);

  // Breakpoints under another file name go too.
  host.ScriptEngine().SetBreakpoint("other.run", 5);
  CaretTo(3);
  QTest::keyClick(ide->Editor(), Qt::Key_F5);
  // Ctrl+F5 clears breakpoints under every file name, not only the main file's.
  QTest::keyClick(ide->Editor(), Qt::Key_F5, Qt::ControlModifier);
  EXPECT_FALSE(HasBreakpoint(3));
  EXPECT_FALSE(host.ScriptEngine().HasBreakpoint("other.run", 5));
  EXPECT_EQ(ide->Editor()->markersAtLine(2), 0u);
}

// --- Run controls --------------------------------------------------------------------

constexpr const char* kSteps =
    "program Steps;\n"    // 1
    "procedure Hop;\n"    // 2
    "begin\n"             // 3
    "  Writeln('in');\n"  // 4
    "end;\n"              // 5
    "begin\n"             // 6
    "  Writeln('a');\n"   // 7
    "  Hop;\n"            // 8
    "  Writeln('b');\n"   // 9
    "end.";               // 10

TEST_F(IdeTest, StepOverOnAnIdleIdePausesBeforeTheFirstStatement) {
  ide->show();
  SetText(kSteps);
  bool checked = false;
  WhilePaused pauses(host, {[&] {
                       EXPECT_EQ(host.ExecLine(), 7);
                       EXPECT_EQ(ide->SpecialLineColors(7), (LineColors{Qt::white, Qt::blue}));
                       EXPECT_NE(ide->Editor()->markersAtLine(6), 0u);
                       int line = 0, index = 0;
                       ide->Editor()->getCursorPosition(&line, &index);
                       EXPECT_EQ(line, 6);
                       EXPECT_EQ(index, 0);
                       EXPECT_EQ(Caption(), "Zelic Script (Running)");
                       // A breakpoint on the paused line: red on white.
                       Trigger("ZelicBreakpoint");
                       EXPECT_EQ(ide->SpecialLineColors(7), (LineColors{Qt::red, Qt::white}));
                       // Play continues; the blue line goes.
                       Trigger("ZelicRun");
                       checked = true;
                     }});
  Trigger("ZelicStep");
  EXPECT_TRUE(checked);
  EXPECT_FALSE(host.Running());
  // Once the run is over, no line is executing, so ExecLine reports 0.
  EXPECT_EQ(host.ExecLine(), 0);
  EXPECT_EQ(Console(), "a\nin\nb");
  EXPECT_EQ(LastMessage(), "Execution Complete");
  EXPECT_EQ(Caption(), "Zelic Script");
  EXPECT_EQ(ide->SpecialLineColors(7), (LineColors{Qt::white, Qt::red}));
}

TEST_F(IdeTest, TraceIntoEntersRoutinesAndStepOverPassesThem) {
  SetText(kSteps);
  struct Case {
    const char* name;
    const char* step;
    std::vector<int> lines;
  };
  const Case cases[] = {
      {"trace", "ZelicTrace", {7, 8, 4, 9}},
      {"step", "ZelicStep", {7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each recorded pause is answered with the same step command.
    std::vector<std::function<void()>> steps(c.lines.size(), [&] { Trigger(c.step); });
    WhilePaused pauses(host, steps);
    Trigger(c.step);
    EXPECT_EQ(pauses.lines, c.lines);
    EXPECT_FALSE(host.Running());
    EXPECT_EQ(LastMessage(), "Execution Complete");
  }
}

// Stopping while paused still ends the run as complete and clears the executing line.
TEST_F(IdeTest, StopWhilePausedEndsTheRunAsComplete) {
  SetText(kLoop);
  WhilePaused pauses(host, {[&] { Trigger("ZelicReset"); }});
  Trigger("ZelicTrace");
  EXPECT_TRUE(pauses.AllDone());
  EXPECT_FALSE(host.Running());
  EXPECT_EQ(LastMessage(), "Execution Complete");
  EXPECT_EQ(host.ExecLine(), 0);
}

TEST_F(IdeTest, ABreakpointPausesAFreeRunAndPlayGoesOn) {
  SetText(kSteps);
  CaretTo(9);
  Trigger("ZelicBreakpoint");
  WhilePaused pauses(host, {[&] {
                       EXPECT_EQ(Console(), "a\nin");
                       Trigger("ZelicRun");
                     }});
  Trigger("ZelicRun");
  EXPECT_EQ(pauses.lines, std::vector<int>{9});
  EXPECT_EQ(Console(), "a\nin\nb");
  EXPECT_EQ(LastMessage(), "Execution Complete");
}

TEST_F(IdeTest, PauseStopsAFreeRunAndTheIdeStaysEditable) {
  SetText(kLoop);
  int paused_at = 0;
  std::string edited;
  QTimer::singleShot(5, [&] { Trigger("ZelicPause"); });
  WhilePaused pauses(host, {[&] {
                       paused_at = host.ExecLine();
                       // Editing while paused does not touch the running program.
                       SetText("program Other;\nbegin\n  Writeln('other');\nend.");
                       edited = Text();
                       Trigger("ZelicReset");
                     }});
  Trigger("ZelicRun");
  EXPECT_EQ(paused_at, 3);
  EXPECT_EQ(Text(), edited);
  EXPECT_EQ(Console(), "");
  EXPECT_EQ(LastMessage(), "Execution Complete");
}

// A failed compilation reports errors and leaves nothing to step into. A later successful compile
// shows only its own single message.
TEST_F(IdeTest, CompileReportsAndFailedCompilationLeavesTheControlsIdle) {
  SetText("program Bad;\nbegin\n  x := ;\nend.");
  Trigger("ZelicCompile");
  EXPECT_FALSE(Items(ide->Messages()).empty());
  EXPECT_NE(LastMessage(), "Compilation Successful");
  Trigger("ZelicStep");
  EXPECT_FALSE(host.Running());
  SetText("program Good;\nbegin\nend.");
  Trigger("ZelicCompile");
  EXPECT_EQ(Items(ide->Messages()), std::vector<std::string>{"Compilation Successful"});
}

// Play asks for one map repaint after the run. RerunScript and RunScriptFile do not. RunScriptFile
// first asks about unsaved text (No discards it), then opens the chosen file and runs it without
// showing the IDE.
TEST_F(IdeTest, PlayRepaintsTheMapViewAndTheScriptMenuDoesNot) {
  SetText("program Quick;\nbegin\n  Writeln('done');\nend.");
  Trigger("ZelicRun");
  EXPECT_EQ(map_repaints, 1);
  EXPECT_EQ(Console(), "done");
  ide->RerunScript();
  EXPECT_EQ(map_repaints, 1);
  EXPECT_EQ(LastMessage(), "Execution Complete");

  const std::string file = dir.File("menu.run");
  WriteFile(file, "program Menu;\r\nbegin\r\n  Writeln('menu');\r\nend.\r\n");
  {
    auto discard = OnNextModal<QMessageBox>([](QMessageBox* box) { Press(box, QMessageBox::No); });
    auto dialog = OnNextModal<QFileDialog>([&](QFileDialog* d) {
      d->selectFile(QString::fromStdString(file));
      static_cast<QDialog*>(d)->accept();
    });
    ide->RunScriptFile();
  }
  EXPECT_EQ(map_repaints, 1);
  EXPECT_EQ(Console(), "menu");
  EXPECT_FALSE(ide->isVisible());
}

// A file that fails to compile is loaded, with its line ends converted, and the IDE is shown with
// the compiler's messages.
TEST_F(IdeTest, RunOfAScriptThatFailsToCompileShowsTheIdeWithItsMessages) {
  const std::string file = dir.File("broken.run");
  WriteFile(file, "program Broken;\r\nbegin\r\n  Nonsense(;\r\nend.\r\n");
  ASSERT_FALSE(ide->isVisible());
  {
    auto dialog = OnNextModal<QFileDialog>([&](QFileDialog* d) {
      d->selectFile(QString::fromStdString(file));
      static_cast<QDialog*>(d)->accept();
    });
    ide->RunScriptFile();
  }
  EXPECT_TRUE(ide->isVisible());
  EXPECT_EQ(Caption(), "Zelic Script - broken.run");
  EXPECT_FALSE(Items(ide->Messages()).empty());
  EXPECT_NE(LastMessage(), "Compilation Successful");
  EXPECT_EQ(Text(), "program Broken;\nbegin\n  Nonsense(;\nend.");
}

// RerunScript during a run only queues the new run and compiles nothing over the loop. The loop is
// stopped and unwinds to completion, and the queued run then starts. Its two messages replace the
// earlier ones.
TEST_F(IdeTest, RunFromTheMenuDuringARunStartsOnlyAfterTheStoppedRunUnwound) {
  SetText(kLoop);
  std::vector<std::string> seen_at_restart;
  bool first_still_running_when_asked = false;
  QTimer::singleShot(5, [&] {
    first_still_running_when_asked = host.Running();
    SetText("program Second;\nbegin\n  Writeln('second');\nend.");
    ide->RerunScript();
    EXPECT_TRUE(ide->RunPending());
    // The running program is the loop still: nothing was compiled over it.
    EXPECT_TRUE(host.Running());
  });
  Trigger("ZelicRun");
  // The loop has unwound; the second run is queued behind it.
  EXPECT_TRUE(first_still_running_when_asked);
  EXPECT_EQ(LastMessage(), "Execution Complete");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !ide->RunPending() && !host.Running(); }));
  EXPECT_EQ(Console(), "second");
  EXPECT_EQ(Items(ide->Messages()),
            (std::vector<std::string>{"Compilation Successful", "Execution Complete"}));
}

// A click on the map view while `while true do ;` runs is handled at the run's
// next event turn, and Stop ends the run.
TEST_F(IdeTest, AnEndlessRunAnswersClicksAndStops) {
  Tileset view_tiles;
  MapView view(document, view_tiles);
  view.resize(200, 200);
  view.show();
  // Records each press and the pump turn during which it was handled.
  struct ClickCounter : QObject {
    int clicks = 0;
    long turn_handled = -1;
    CountingPump* pump = nullptr;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::MouseButtonPress) {
        ++clicks;
        turn_handled = pump->turns;
      }
      return false;
    }
  } counter;
  counter.pump = &pump;
  view.installEventFilter(&counter);
  long turn_posted = -1;
  // The two mouse events are posted from inside the running loop's event turn, with the turn count
  // noted at that moment.
  QTimer::singleShot(5, [&] {
    turn_posted = pump.turns;
    const QPointF at(20, 20);
    QCoreApplication::postEvent(
        &view, new QMouseEvent(QEvent::MouseButtonPress, at, view.mapToGlobal(at), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        &view, new QMouseEvent(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), Qt::LeftButton,
                               Qt::NoButton, Qt::NoModifier));
  });
  // Stop arrives 30 ms into the run and ends the endless loop.
  QTimer::singleShot(30, [&] { Trigger("ZelicReset"); });
  SetText(kLoop);
  Trigger("ZelicRun");
  EXPECT_EQ(counter.clicks, 1);
  // Posted in one turn, handled in that turn's event pass or the next one: a turn
  // comes every 1024 statements of the script.
  EXPECT_GE(turn_posted, 1);
  EXPECT_LE(counter.turn_handled - turn_posted, 1);
  EXPECT_EQ(LastMessage(), "Execution Complete");
  EXPECT_FALSE(host.Running());
}

}  // namespace
}  // namespace qm
