// The script host in the editor, through the real widgets: the text window, the
// Tile Selector, the message and input boxes, the console pane, the repaints and
// event turns of a running script, and closing the program while one runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/editor_session.h"
#include "app/main_window.h"
#include "common/byte_stream.h"
#include "common/file_io.h"
#include "render/map_view.h"
#include "script/ide_editor.h"
#include "script/script_windows.h"
#include "script/texteditor.h"
#include "testing/document_fakes.h"
#include "testing/modal_dialog.h"
#include "testing/temp_dir.h"
#include "testing/tileset_file.h"
#include "tiles/tileselector.h"

namespace qm {
namespace {

using Lines = std::vector<std::string>;
using testing::OnNextModal;

// Builds five 8x8 RGB tiles that differ only in byte 1 of each pixel (offset 3*x+1 in a row). Tile
// n gets 40*n there, from 0 for tile 0 to 160 for tile 4, so every tile has its own picture.
Tileset FiveTiles() {
  Tileset tiles;
  for (int n = 0; n < 5; ++n) {
    PngImage image = PngImage::Blank(PngColorType::RGB, 8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) image.Row(y)[3 * x + 1] = static_cast<std::uint8_t>(40 * n);
    tiles.AddTile(std::move(image), TTileProperties());
  }
  return tiles;
}

// Checks the title, size, window type and memo settings the form has as soon as it is constructed.
TEST(TextEditForm, LooksAsAScriptFindsIt) {
  TTextEditForm form;
  EXPECT_EQ(form.windowTitle(), "TextEditForm");
  EXPECT_EQ(form.size(), QSize(624, 444));
  EXPECT_EQ(form.windowType(), Qt::Dialog);  // kept above the window it belongs to
  EXPECT_EQ(form.Memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(form.Memo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_FALSE(form.Memo()->isReadOnly());
  EXPECT_FALSE(form.TextVisible());
}

// SetLines ends every line with a newline in the box, yet Lines() reports no extra empty line for
// that final newline.
TEST(TextEditForm, LinesRoundTripThroughTheBox) {
  TTextEditForm form;
  EXPECT_EQ(form.Lines(), Lines{});
  form.AddLine("");
  EXPECT_EQ(form.Lines(), Lines{""});
  form.SetLines({"a", "", "caf\xE9"});
  EXPECT_EQ(form.Memo()->toPlainText(), QString::fromUtf8("a\n\ncafé\n"));
  EXPECT_EQ(form.Lines(), (Lines{"a", "", "caf\xE9"}));
  // What the user typed counts, also a last line without a line end.
  form.Memo()->moveCursor(QTextCursor::End);
  QTest::keyClicks(form.Memo(), "typed");
  EXPECT_EQ(form.Lines(), (Lines{"a", "", "caf\xE9", "typed"}));
  // AddLine after typed text that has no line end starts a new line rather than extending "typed".
  form.AddLine("added");
  EXPECT_EQ(form.Lines(), (Lines{"a", "", "caf\xE9", "typed", "added"}));
  form.SetLines({});
  EXPECT_EQ(form.Lines(), Lines{});
}

// Execute shows the selector modally and returns the picked index. The OnNextModal callback acts
// on the shown dialog while Execute waits in it.
TEST(TileSelector, PicksATileKeepsItAndAnswersZeroForTheCloseBox) {
  const Tileset tiles = FiveTiles();
  TTileSelect window(tiles);
  TileGrid* grid = window.Grid();
  EXPECT_TRUE(window.OkButton()->isDefault());
  EXPECT_EQ(window.OkButton()->text(), "OK");

  QString caption;
  auto pick = OnNextModal<TTileSelect>([&](TTileSelect* shown) {
    caption = shown->windowTitle();
    // A click on cell 2 selects tile 2, and OK makes Execute return 2.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2).center());
    QTest::mouseClick(shown->OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(window.Execute(""), 2);
  // The handler is released before the next Execute installs its own.
  pick.reset();
  EXPECT_EQ(caption, "Tile Selector");
  // Five tiles are laid out as five columns.
  EXPECT_EQ(grid->Columns(), 5);

  // Next time the same tile is still selected, framed red; the close box gives 0.
  QImage picture;
  int selected = -1;
  auto close = OnNextModal<TTileSelect>([&](TTileSelect* shown) {
    caption = shown->windowTitle();
    // The selection from the previous Execute is still there when the dialog shows again.
    selected = grid->SelectedColumn();
    picture = grid->viewport()->grab().toImage();
    shown->close();
  });
  EXPECT_EQ(window.Execute("Pick a door"), 0);
  close.reset();
  EXPECT_EQ(caption, "Pick a door");
  EXPECT_EQ(selected, 2);
  // The grab is in device pixels, so logical cell coordinates are scaled by the device pixel ratio
  // before a pixel is read.
  const qreal scale = picture.devicePixelRatio();
  const QRect cell = grid->CellRect(2);
  // The selected cell's left edge is drawn red, while an unselected cell's left edge is white.
  EXPECT_EQ(picture.pixelColor(QPoint(cell.left() * scale, cell.center().y() * scale)),
            QColor(Qt::red));
  EXPECT_EQ(picture.pixelColor(QPoint(grid->CellRect(1).left() * scale, cell.center().y() * scale)),
            QColor(Qt::white));

  // Enter is OK.
  auto enter = OnNextModal<TTileSelect>([&](TTileSelect* shown) {
    // The right arrow moves the selection from 2 to 3, and Return presses the default OK button,
    // so Execute returns 3.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(shown, Qt::Key_Return);
  });
  EXPECT_EQ(window.Execute(""), 3);
}

// With no tiles there is still one column, but OK on it returns 0, the same value the close box
// gives.
TEST(TileSelector, NoTilesGiveOneBlankColumnAndZero) {
  const Tileset none;
  TTileSelect window(none);
  QImage picture;
  auto ok = OnNextModal<TTileSelect>([&](TTileSelect* shown) {
    QTest::mouseClick(shown->Grid()->viewport(), Qt::LeftButton, {},
                      shown->Grid()->CellRect(0).center());
    picture = shown->Grid()->viewport()->grab().toImage();
    QTest::mouseClick(shown->OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(window.Execute(""), 0);
  EXPECT_EQ(window.Grid()->Columns(), 1);
  // Not painted: the grid's own background, no white cell and no frame.
  const QColor background = window.Grid()->palette().color(QPalette::Window);
  const qreal scale = picture.devicePixelRatio();
  // The point at logical (1, 32) lies inside the single cell, yet it shows the grid's palette
  // background.
  EXPECT_EQ(picture.pixelColor(QPoint(1 * scale, 32 * scale)), background);
}

// The editor: a session, its main window and the host with the window's parts.
class EditorHostTest : public ::testing::Test {
 protected:
  // The tileset file is written into the temporary directory before the session is created from
  // that directory. The fakes take the place of the window's dialogs and map and maplet file
  // services.
  void SetUp() override {
    testing::SaveTilesetFile(FiveTiles(), dir_.File("Tilesets/default.qts"));
    session_ = std::make_unique<EditorSession>(dir_.Path());
    MainWindowServices services;
    services.dialogs = &fakes_;
    services.map_files = &fakes_;
    services.maplet_files = &fakes_;
    services.show_whats_new = [] {};
    window_ = std::make_unique<Twinviewform>(*session_, services);
    window_->resize(900, 600);
    window_->show();
    window_->FormActivate();
  }
  // The window is destroyed before the session because it was built on a reference to it.
  void TearDown() override {
    window_.reset();
    session_.reset();
  }

  script::ScriptHost& Host() { return session_->script_host; }
  EditorScriptWindows& Windows() { return *window_->ScriptWindows(); }
  Lines Messages() {
    Lines lines;
    QListWidget* list = window_->ScriptIde()->Messages();
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
    return lines;
  }
  Lines Run(const std::string& body, const std::string& declarations = "") {
    if (Host().CompileScript("program Test;\n" + declarations + "begin\n" + body + "\nend.\n"))
      Host().ExecuteScript();
    return Messages();
  }
  QString Console() { return window_->ScriptIde()->Output()->toPlainText(); }

  testing::TempDir dir_;
  testing::FakeDialogs fakes_;
  std::unique_ptr<EditorSession> session_;
  std::unique_ptr<Twinviewform> window_;
};

// The host's windows start hidden. The console is the IDE's read-only, unwrapped output pane.
TEST_F(EditorHostTest, HostWindowsAreMadeHiddenAndTheConsoleIsAReadOnlyPane) {
  EXPECT_FALSE(window_->ScriptIde()->isVisible());
  EXPECT_FALSE(Windows().TextWindow()->isVisible());
  EXPECT_FALSE(Windows().TileSelector()->isVisible());
  QPlainTextEdit* output = window_->ScriptIde()->Output();
  EXPECT_TRUE(output->isReadOnly());
  EXPECT_EQ(output->lineWrapMode(), QPlainTextEdit::NoWrap);
  Run("Writeln('one'); Writeln(''); Writeln('two');");
  // Each Writeln becomes one line of the pane, and an empty one stays as a blank line.
  EXPECT_EQ(Console(), "one\n\ntwo");
  EXPECT_EQ(Messages(), (Lines{"Compilation Successful", "Execution Complete"}));
  Run("Writeln('gone'); Clr;");
  EXPECT_EQ(Console(), "");
}

// Each case drives one real QInputDialog. readln shows caption "Script" with an empty label and
// initial text, and a cancel leaves s empty. A cancelled InputBox returns its default. A cancelled
// InputQuery returns False and leaves its variable alone.
TEST_F(EditorHostTest, InputDialogsWithOkAndCancel) {
  struct Case {
    const char* statement;
    bool ok;
    const char* typed;
    const char* caption;
    const char* label;
    const char* initial;
    const char* printed;
  };
  const Case cases[] = {
      {"s := 'old'; readln(s); Writeln(s);", true, "typed", "Script", "", "", "typed"},
      {"s := 'old'; readln(s); Writeln('[' + s + ']');", false, "x", "Script", "", "", "[]"},
      {"Writeln(InputBox('Title', 'Name', 'Bob'));", true, "Ann", "Title", "Name", "Bob", "Ann"},
      {"Writeln(InputBox('Title', 'Name', 'Bob'));", false, "Ann", "Title", "Name", "Bob", "Bob"},
      {"s := 'v'; Writeln(BoolToStr(InputQuery('C', 'P', s)) + s);", true, "w", "C", "P", "v",
       "Truew"},
      {"s := 'v'; Writeln(BoolToStr(InputQuery('C', 'P', s)) + s);", false, "w", "C", "P", "v",
       "Falsev"},
  };
  for (const Case& c : cases) {
    QString caption, label, initial;
    auto answer = OnNextModal<QInputDialog>([&](QInputDialog* box) {
      caption = box->windowTitle();
      label = box->labelText();
      initial = box->textValue();
      // The text is set even on the cancel cases, to show that cancelling throws the typed text
      // away.
      box->setTextValue(c.typed);
      if (c.ok)
        box->accept();
      else
        box->reject();
    });
    Run(c.statement, "var s: string;\n");
    answer.reset();
    EXPECT_EQ(Console(), c.printed) << c.statement;
    EXPECT_EQ(caption, c.caption) << c.statement;
    EXPECT_EQ(label, c.label) << c.statement;
    EXPECT_EQ(initial, c.initial) << c.statement;
  }
}

// Confirm uses its first argument as the caption and its second as the text, offers exactly OK and
// Cancel, and maps OK to True.
TEST_F(EditorHostTest, ConfirmAndShowMessage) {
  for (const bool ok : {true, false}) {
    QString caption, text;
    QMessageBox::StandardButtons buttons;
    auto answer = OnNextModal<QMessageBox>([&](QMessageBox* box) {
      caption = box->windowTitle();
      text = box->text();
      buttons = box->standardButtons();
      box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    });
    Run("Writeln(BoolToStr(Confirm('Caption first', 'then the text')));");
    answer.reset();
    EXPECT_EQ(Console(), ok ? "True" : "False");
    EXPECT_EQ(caption, "Caption first");
    EXPECT_EQ(text, "then the text");
    EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);
  }
  QString text;
  // The icon starts as Warning, so reading NoIcon afterwards shows the box set it.
  QMessageBox::Icon icon = QMessageBox::Warning;
  auto shown = OnNextModal<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  Run("ShowMessage('Hello');");
  EXPECT_EQ(text, "Hello");
  EXPECT_EQ(icon, QMessageBox::NoIcon);
}

// While the IDE is shown, a script's boxes and the Tile Selector belong to it, so
// they open over the window the user works in.
TEST_F(EditorHostTest, BoxesBelongToTheIdeWhileItIsShown) {
  Teditor* ide = window_->ScriptIde();
  // Each of the four statements opens one modal dialog, which is accepted at once, once with the
  // IDE shown and once with it hidden.
  for (const bool shown : {true, false}) {
    ide->setVisible(shown);
    for (const char* statement :
         {"ShowMessage('a');", "if Confirm('a', 'b') then ;", "s := InputBox('a', 'b', 'c');",
          "s := IntToStr(TileSelect('t'));"}) {
      QWidget* owner = nullptr;
      auto answer = OnNextModal<QDialog>([&](QDialog* box) {
        owner = box->parentWidget();
        box->accept();
      });
      Run(statement, "var s: string;\n");
      answer.reset();
      // With the IDE shown, the dialog's parent is the IDE; otherwise it is the main window.
      EXPECT_EQ(owner, shown ? static_cast<QWidget*>(ide) : window_.get()) << statement;
    }
  }
}

// TextEdit waits in the modal text window, and closing that window hides it again. The text typed
// by the user becomes part of the window's lines, so TextSave writes "line" and then the typed
// line.
TEST_F(EditorHostTest, TextEditShowsTheWindowModallyAndFailsWhenItIsShownAlready) {
  QString caption;
  bool modal = false;
  auto edit = OnNextModal<TTextEditForm>([&](TTextEditForm* form) {
    caption = form->windowTitle();
    modal = form->isModal();
    QTest::keyClicks(form->Memo(), "user text");
    form->close();
  });
  Run("TextWriteln('line'); TextEdit(''); TextSave('" + dir_.File("t.txt") + "');");
  edit.reset();
  EXPECT_EQ(caption, "Text");
  EXPECT_TRUE(modal);
  EXPECT_FALSE(Windows().TextWindow()->isVisible());
  const auto bytes = testing::ReadBytes(dir_.File("t.txt"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "line\r\nuser text\r\n");

  const Lines messages = Run("TextShow;\nTextEdit('again');");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].rfind("Runtime Error: Cannot make a visible window modal at [4:1]", 0), 0u)
      << messages[1];
  EXPECT_TRUE(Windows().TextWindow()->isVisible());
  Run("TextHide;");
  EXPECT_FALSE(Windows().TextWindow()->isVisible());
}

TEST_F(EditorHostTest, RoutinesReachTheMainWindowsControls) {
  window_->DrawGrid1()->SetSelection({2, 3, 9, 11});
  // LayerSet moves both the layer combo and the tool state, LevelAdd makes a second level,
  // LevelSet(0) selects the first, and ViewZoomMax sets the cell size to 192. The printed "312 5"
  // is SelectionLeft and SelectionBottom run together, then Tilecount, which is the five tiles
  // from SetUp.
  Run("LayerSet(4); LevelAdd; LevelSet(0); ViewZoomMax;\n"
      "Writeln(IntToStr(SelectionLeft) + IntToStr(SelectionBottom) + ' ' + IntToStr(Tilecount));");
  EXPECT_EQ(window_->LayerChoice()->currentIndex(), 4);
  EXPECT_EQ(window_->Tools().LayerChoice(), 4);
  EXPECT_EQ(window_->SelLevel()->count(), 2);
  EXPECT_EQ(window_->SelLevel()->currentIndex(), 0);
  EXPECT_EQ(window_->DrawGrid1()->CellSize(), 192);
  EXPECT_EQ(Console(), "312 5");
  // The Tile Selector draws the session's tiles.
  auto pick = OnNextModal<TTileSelect>([](TTileSelect* shown) { shown->accept(); });
  Run("Writeln(IntToStr(TileSelect('')));");
  // The selector lays out the session's five tiles as five columns.
  EXPECT_EQ(Windows().TileSelector()->Grid()->Columns(), 5);
}

// Counts paints of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  // Counts paint events only and returns false so every event still reaches the widget.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The script writes 72*72*8 = 41472 cells. Fewer than 200 paints shows that repaints are gathered
// rather than made per cell. The last cell written must hold 1 + (72+72+7) mod 4 = 1 + 151 mod 4 =
// 4.
TEST_F(EditorHostTest, WritingEveryCellPaintsTheViewAFewTimesNotPerCell) {
  window_->DrawGrid1()->SetCellSize(8);  // the whole level in view
  PaintCounter counter;
  window_->DrawGrid1()->viewport()->installEventFilter(&counter);
  // Paints already pending from setup are handled here so the count starts from the script's own.
  QApplication::processEvents();
  counter.paints = 0;
  const Lines messages =
      Run("for x := 1 to 72 do for y := 1 to 72 do for l := 0 to 7 do\n"
          "  MapSet(x, y, 0, l, TileIndex, 1 + (x + y + l) mod 4);",
          "var x, y, l: Integer;\n");
  EXPECT_EQ(messages.back(), "Execution Complete");
  QApplication::processEvents();
  // Waiting twice the cell repaint delay lets any delayed repaint fire before counting.
  QTest::qWait(2 * ScriptMapViewAdapter::kCellRepaintDelayMs);
  EXPECT_GE(counter.paints, 1);
  EXPECT_LT(counter.paints, 200);
  EXPECT_EQ(session_->document.Current().TileIndex(72, 72, 7), 1 + (72 + 72 + 7) % 4);
}

// A timer event queued while a script runs is handled at the run's next event
// turn: counted in the script's own loop turns, it waits at most one turn's worth
// of statements, whatever the machine's speed.
TEST_F(EditorHostTest, QueuedEventsAreHandledWithinOneHookInterval) {
  // The zero timer can only run at one of the run's event turns. MapSize minus 72 is the number of
  // loop turns that ran before then, taking 72 as its value at the start.
  std::optional<std::int64_t> turns_when_handled;
  QTimer::singleShot(0, [&] {
    // A registered variable, so the host can read it during the run.
    turns_when_handled = *Host().ScriptEngine().GlobalInt("MapSize") - 72;
    // Stop ends the endless loop, and the run still reports a normal completion.
    Host().Stop();
  });
  const Lines messages = Run("while true do MapSize := MapSize + 1;");
  ASSERT_TRUE(turns_when_handled.has_value());
  EXPECT_LE(*turns_when_handled, script::kLineHookInterval);
  EXPECT_EQ(messages.back(), "Execution Complete");

  // A click on the map view during the run is handled too.
  bool clicked = false;
  // The release is only handled if the running script hands turns to the event loop.
  QObject::connect(window_->DrawGrid1(), &MapView::CellsReleased, [&] { clicked = true; });
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(window_->DrawGrid1()->viewport(), Qt::LeftButton, {},
                      window_->DrawGrid1()->CellRect({1, 1}).center());
    Host().Stop();
  });
  Run("while true do ;");
  EXPECT_TRUE(clicked);
}

// Each body holds the run somewhere different. Closing the window 50 ms in must stop the run, let
// it report completion, and only then close.
TEST_F(EditorHostTest, ClosingTheMainWindowStopsTheRunAndClosesAfterIt) {
  // An endless loop, and a run held up in an input box, in the text window and
  // in a Sleep.
  const char* bodies[] = {"while true do ;", "s := InputBox('a', 'b', 'c'); while true do ;",
                          "Sleep(20000);",
                          "TextEdit('wait'); while true do MapSet(1, 1, 0, 0, TileIndex, 1);",
                          "while true do begin LevelAdd; LevelDelete; end;"};
  for (const char* body : bodies) {
    // TearDown at the end of each pass resets the window, so later passes rebuild the fixture with
    // SetUp.
    if (!window_) SetUp();
    bool finished = false, complete = false, closed_while_running = false;
    // Starting the run from a zero timer nests it inside an event, as a menu command would.
    QTimer::singleShot(0, [&] {
      // As a command would start it: a run nested in an event.
      complete = Run(body, "var s: string;\n").back() == "Execution Complete";
      finished = true;
    });
    QTimer::singleShot(50, [&] {
      // A run that handles no events meanwhile would have ended before this.
      closed_while_running = Host().Running();
      window_->close();
    });
    // Waits at most 1000 turns of 10 ms, about ten seconds, for the run to finish and the window
    // to hide.
    for (int wait = 0; wait < 1000 && !(finished && !window_->isVisible()); ++wait)
      QTest::qWait(10);
    EXPECT_TRUE(closed_while_running) << body;
    EXPECT_TRUE(finished) << body;
    EXPECT_FALSE(window_->isVisible()) << body;
    EXPECT_TRUE(complete) << body;
    EXPECT_FALSE(Host().Running()) << body;
    // The test framework calls TearDown again after the test, and resetting already empty pointers
    // does nothing.
    TearDown();
  }
}

}  // namespace
}  // namespace qm
