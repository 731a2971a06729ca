// The main window's Script menu: its items, and that the IDE serves the host.
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include "app/main_window.h"
#include "script/ide_editor.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

// Builds the main window over a session rooted in a fresh temporary directory, then checks the
// order of the menu bar, the four items of the Script menu, and that those items drive the IDE.
TEST(ScriptMenu, HoldsRunRunLastAndTheIdeBeforeHelp) {
  testing::TempDir dir;
  EditorSession session(dir.Path());
  Twinviewform window(session, MainWindowServices{});
  QStringList menus;
  // Titles are compared as their displayed text, so Help keeps its accelerator ampersand and
  // Script has none.
  for (QAction* action : window.menuBar()->actions()) menus << action->text();
  ASSERT_GE(menus.size(), 2);
  EXPECT_EQ(menus[menus.size() - 2], "Script");
  EXPECT_EQ(menus.last(), "&Help");

  struct Row {
    const char *name, *caption, *hint, *shortcut;
  };
  const Row rows[] = {
      {"Run2", "Run...", " Run A Zelic Script Applet.", ""},
      {"RunLast1", "Run Last...", " Run The Current Zelic Script Applet Again.", "F9"},
      {"ZelicIDE1", "Zelic Script IDE",
       " Open The Zelic Script IDE (Integrated Development Environment)", "F4"},
  };
  auto* script = window.findChild<QMenu*>("Script2");
  ASSERT_NE(script, nullptr);
  const QList<QAction*> items = script->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_TRUE(items[2]->isSeparator());
  for (int n : {0, 1, 3}) {
    // Index 2 is the separator, so item 3 reads row 2, while items 0 and 1 read their own rows.
    const Row& row = rows[n == 3 ? 2 : n];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(items[n]->objectName().toStdString(), row.name);
    EXPECT_EQ(items[n]->text().toStdString(), row.caption);
    EXPECT_EQ(items[n]->statusTip().toStdString(), row.hint);
    // An empty string makes an empty QKeySequence, so the first item must carry no shortcut at
    // all.
    EXPECT_EQ(items[n]->shortcut(), QKeySequence(row.shortcut));
  }

  // The IDE is made hidden; F4's item shows it, and runs report into it.
  Teditor* ide = window.ScriptIde();
  ASSERT_NE(ide, nullptr);
  EXPECT_FALSE(ide->isVisible());
  items[3]->trigger();
  EXPECT_TRUE(ide->isVisible());
  ide->Editor()->setText("program Hello;\nbegin\n  Writeln('hello');\nend.");
  // Run Last runs the program now in the editor, and its single Writeln must reach the output pane
  // as exactly 'hello'.
  items[1]->trigger();
  EXPECT_EQ(ide->Output()->toPlainText(), "hello");
  ASSERT_GE(ide->Messages()->count(), 1);
  EXPECT_EQ(ide->Messages()->item(ide->Messages()->count() - 1)->text(), "Execution Complete");
  EXPECT_EQ(ide->windowTitle(), "Zelic Script");
}

}  // namespace
}  // namespace qm
