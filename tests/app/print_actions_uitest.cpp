// Print and Print Setup in the main window: the File menu, the tool bar and Ctrl+P.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/main_window.h"
#include "output/printoptions.h"
#include "testing/document_fakes.h"
#include "testing/modal_dialog.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

// Member order matters: dir_ is built before session_, which takes its path, and window_ is
// destroyed first, before the fakes_ and session_ it was given.
class PrintActionsTest : public ::testing::Test {
 protected:
  PrintActionsTest() : session_(dir_.Path()) {
    MainWindowServices services;
    services.dialogs = &fakes_;
    services.map_files = &fakes_;
    services.maplet_files = &fakes_;
    // An empty callable, so whatever the window does with show_whats_new runs nothing during these
    // tests.
    services.show_whats_new = [] {};
    window_ = std::make_unique<Twinviewform>(session_, services);
  }

  testing::TempDir dir_;
  testing::FakeDialogs fakes_;
  EditorSession session_;
  std::unique_ptr<Twinviewform> window_;
};

TEST_F(PrintActionsTest, CaptionsHintsAndShortcut) {
  QAction* print = window_->Action("Print");
  QAction* setup = window_->Action("PrintSetup");
  ASSERT_NE(print, nullptr);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(print->text(), "&Print");
  // The leading space is part of the expected tip, and the comparison is exact.
  EXPECT_EQ(print->statusTip(), " Print The Current Map.");
  EXPECT_EQ(print->shortcut(), QKeySequence("Ctrl+P"));
  EXPECT_EQ(setup->text(), "Print &Setup");
  EXPECT_EQ(setup->statusTip(), " Set Printer Properties.");
  EXPECT_TRUE(setup->shortcut().isEmpty());
}

TEST_F(PrintActionsTest, FileMenuHoldsPrintSetupThenPrintAfterSaveAs) {
  QMenu* file = window_->findChild<QMenu*>("File1");
  ASSERT_NE(file, nullptr);
  QStringList names;
  for (QAction* action : file->actions()) {
    // Separators and unnamed entries are skipped, so positions count named actions only; if
    // FileSaveAs1 is the 5th name, PrintSetup must be the 6th and Print the 7th.
    if (!action->isSeparator() && !action->objectName().isEmpty()) names << action->objectName();
  }
  const qsizetype save_as = names.indexOf("FileSaveAs1");
  ASSERT_GE(save_as, 0);
  EXPECT_EQ(names.indexOf("PrintSetup"), save_as + 1) << names.join(",").toStdString();
  EXPECT_EQ(names.indexOf("Print"), save_as + 2) << names.join(",").toStdString();
  // If Geoset1 is absent its index is -1, so this check fails too.
  EXPECT_LT(names.indexOf("Print"), names.indexOf("Geoset1"));
}

TEST_F(PrintActionsTest, ToolBarButtonStandsBetweenZoomOutAndTheLevelBox) {
  QToolBar* bar = window_->findChild<QToolBar*>("ToolBar5");
  ASSERT_NE(bar, nullptr);
  const QList<QAction*> actions = bar->actions();
  const qsizetype zoom_out = actions.indexOf(window_->Action("ZoomOut"));
  const qsizetype print = actions.indexOf(window_->Action("Print"));
  qsizetype level = -1;
  // The level box is a widget, not a plain action, so its position is found by matching each
  // action's widget against SelLevel().
  for (qsizetype i = 0; i < actions.size(); ++i) {
    if (bar->widgetForAction(actions[i]) == window_->SelLevel()) level = i;
  }
  ASSERT_GE(zoom_out, 0);
  ASSERT_GE(level, 0);
  // Separators stand between the groups: Zoom Out | Print | level box.
  ASSERT_EQ(print, zoom_out + 2);
  EXPECT_TRUE(actions[zoom_out + 1]->isSeparator());
  EXPECT_EQ(level, print + 2);
  EXPECT_TRUE(actions[print + 1]->isSeparator());
  QWidget* button = bar->widgetForAction(window_->Action("Print"));
  // The tool button has its own tip, which differs from the menu action's " Print The Current
  // Map."
  EXPECT_EQ(button->statusTip(), " Print The Current Map Level.");
  EXPECT_FALSE(window_->Action("Print")->icon().isNull());
}

TEST_F(PrintActionsTest, CtrlPShowsPrintPropertiesAndCancelEndsTheCommand) {
  window_->show();
  window_->activateWindow();
  // Key clicks go to the active window, so Ctrl+P is sent only once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  bool shown = false;
  // The handler records the title and clicks Cancel, so the keyClick below can return once the
  // modal run ends.
  auto cancel = testing::OnNextModal<TPrintOptions>([&](TPrintOptions* dialog) {
    shown = dialog->windowTitle() == "Print Properties";
    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
  });
  QTest::keyClick(window_.get(), Qt::Key_P, Qt::ControlModifier);
  EXPECT_TRUE(shown);
  // Cancelling must report no error through the fake dialogs.
  EXPECT_TRUE(fakes_.errors.empty());
  // Made once: the same dialog, with its settings, is there for the next print.
  EXPECT_EQ(window_->findChildren<TPrintOptions*>().size(), 1);
}

}  // namespace
}  // namespace qm
