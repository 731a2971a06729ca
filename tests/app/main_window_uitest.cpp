// The main window driven through its real widgets: the palette, the map view, the
// tool and layer choices, the track bar, the actions and their shortcuts.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>

#include "app/tips.h"
#include "common/byte_stream.h"
#include "common/file_io.h"
#include "document/levelpropedit.h"
#include "document/map_file.h"
#include "document/mapsetedit.h"
#include "editing/effect_bar.h"
#include "maplets/geoedit.h"
#include "maplets/maplet_fixtures.h"
#include "render/map_view.h"
#include "testing/document_fakes.h"
#include "testing/modal_dialog.h"
#include "testing/temp_dir.h"
#include "testing/tileset_file.h"
#include "tiles/tile_palette.h"

namespace qm {
namespace {

using testing::FakeDialogs;
using testing::ReadBytes;
using testing::TempDir;

// Tile 3 gets DefaultLayer 4, so auto layering puts it in slot 4 and its tooltip reads "Layer 5".
// Tile 5 has SmartTool set, so picking it switches tools. Ten tiles in a three-column palette fill
// four rows and leave cells 10 and 11 empty.
constexpr int kAutoTile = 3;   // DefaultLayer 4
constexpr int kSmartTile = 5;  // a smart-tool group
constexpr int kTileCount = 10;

// A program directory whose default tileset has ten small tiles.
void WriteDefaultTileset(const std::string& program_directory) {
  Tileset tiles;
  for (int n = 0; n < kTileCount; ++n) {
    PngImage image = PngImage::Blank(PngColorType::RGBA, 8, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The first of each pixel's three Row bytes is 20 times the tile number, so no two tiles
        // match (tile 9: 180). Every alpha byte is 255.
        image.Row(y)[3 * x] = static_cast<std::uint8_t>(20 * n);
        image.AlphaRow(y)[x] = 255;
      }
    }
    TTileProperties properties;
    if (n == kAutoTile) properties.SetDefaultLayer(4);
    if (n == kSmartTile) properties.SetSmartTool(1);
    tiles.AddTile(std::move(image), properties);
  }
  // LoadTileset looks in this place when no name is given.
  testing::SaveTilesetFile(tiles, program_directory + "/Tilesets/default.qts");
}

// A maplet set whose cells name their maplet, as the program's default set.
void WriteDefaultMapletSet(const std::string& program_directory) {
  // The maplet set names default.qts as its tileset. It is written before SetUp builds the
  // session, so the window has a set to generate from.
  MapletSet set = testing::MarkedSet();
  set.SetSetTilesetName("default.qts");
  std::filesystem::create_directories(program_directory + "/Maplets");
  AtomicFileWriter writer(program_directory + "/Maplets/default.set");
  writer.Write(set.Bytes().data(), set.Bytes().size());
  writer.Commit();
}

// ChooseSavePicture returns whatever `next` holds, and an empty optional acts as a cancelled
// dialog.
class FakePictureDialog : public SavePictureDialog {
 public:
  std::optional<PictureChoice> next;
  std::optional<PictureChoice> ChooseSavePicture() override { return next; }
};

class MainWindowTest : public ::testing::Test {
 protected:
  // The tileset and maplet files are written before EditorSession and Twinviewform exist, so the
  // first FormActivate finds them on disk.
  void SetUp() override {
    WriteDefaultTileset(dir_.Path());
    if (WithMaplets()) WriteDefaultMapletSet(dir_.Path());
    session_ = std::make_unique<EditorSession>(dir_.Path());
    MainWindowServices services;
    services.dialogs = &fakes_;
    services.map_files = &fakes_;
    services.maplet_files = &fakes_;
    services.picture_files = &pictures_;
    // An empty QString acts as OK with nothing chosen, and std::nullopt acts as Cancel (see
    // LoadCustomTilesetAndDefault).
    services.choose_tileset = [this](const QStringList&) { return chosen_tileset_; };
    // Keeps the tile count at the moment What's New opens, which shows whether the tileset was
    // already loaded.
    services.show_whats_new = [this] {
      ++whats_new_shown_;
      tiles_when_whats_new_ = session_->tileset.TileCount();
    };
    window_ = std::make_unique<Twinviewform>(*session_, services);
    window_->resize(1000, 700);
    window_->show();
    window_->FormActivate();
    window_->activateWindow();
    // Shortcuts reach only the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  }

  // MainWindowWithMapletsTest overrides this so SetUp also writes the default maplet set.
  virtual bool WithMaplets() const { return false; }
  MapDocument& Doc() { return session_->document; }
  MapView* View() { return window_->DrawGrid1(); }
  QWidget* MapSurface() { return View()->viewport(); }

  // The point comes from the view's own cell rectangle, so it follows zoom and scrolling. It is in
  // viewport coordinates, the same as MapSurface.
  QPoint CellCentre(int column, int row) { return View()->CellRect({column, row}).center(); }
  void PickTile(int tile) {
    SymbolGrid* grid = window_->PaletteGrid();
    const int columns = grid->Columns();
    // Turns a tile number into a palette cell by the grid's current column count. With 3 columns,
    // tile 7 is column 1, row 2.
    const QRect cell = grid->CellRect(tile % columns, tile / columns);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // A press, one move and a release. The selection spans from `from` to `to`, and the tool acts
  // when the button is released.
  void Drag(GridCell from, GridCell to, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(MapSurface(), button, {}, CellCentre(from.column, from.row));
    QTest::mouseMove(MapSurface(), CellCentre(to.column, to.row));
    QTest::mouseRelease(MapSurface(), button, {}, CellCentre(to.column, to.row));
  }
  void Click(GridCell cell, Qt::MouseButton button = Qt::LeftButton) { Drag(cell, cell, button); }
  void ChooseLayer(int index) { window_->LayerChoice()->setCurrentIndex(index); }
  QStringList LayerEntries() {
    QStringList entries;
    for (int i = 0; i < window_->LayerChoice()->count(); ++i)
      entries << window_->LayerChoice()->itemText(i);
    return entries;
  }
  void Trigger(const char* action) {
    QAction* found = window_->Action(action);
    ASSERT_NE(found, nullptr) << action;
    found->trigger();
  }
  QToolButton* ToolButton(const char* name) { return window_->findChild<QToolButton*>(name); }
  // GridCell is 0-based but Slot takes a 1-based column and row, so cell {0, 0} is slot (1, 1).
  LayerSlot Slot(GridCell cell, int layer) {
    return Doc().Current().Slot(cell.column + 1, cell.row + 1, layer);
  }

  // Members are destroyed in reverse order. window_ is declared last, so it goes before session_,
  // fakes_ and pictures_, which it uses.
  TempDir dir_;
  FakeDialogs fakes_;
  FakePictureDialog pictures_;
  std::optional<QString> chosen_tileset_;
  int whats_new_shown_ = 0;
  int tiles_when_whats_new_ = -1;
  std::unique_ptr<EditorSession> session_;
  std::unique_ptr<Twinviewform> window_;
};

// At start there are eight layers plus "Auto Layering", which is chosen. ToolButton28, the
// selection tool, and effect 0 are checked.
TEST_F(MainWindowTest, FirstActivationLoadsTilesetAndStartsANewMap) {
  EXPECT_EQ(session_->tileset.TileCount(), kTileCount);
  EXPECT_EQ(window_->windowTitle(), "Quillmarch Pro");
  EXPECT_EQ(window_->SelLevel()->count(), 1);
  EXPECT_EQ(window_->SelLevel()->currentText(), "Level 1");
  EXPECT_EQ(LayerEntries(), (QStringList{"Layer 1", "Layer 2", "Layer 3", "Layer 4", "Layer 5",
                                         "Layer 6", "Layer 7", "Layer 8", "Auto Layering"}));
  EXPECT_EQ(window_->LayerChoice()->currentText(), "Auto Layering");
  EXPECT_TRUE(ToolButton("ToolButton28")->isChecked());
  EXPECT_TRUE(window_->Effects()->Button(0)->isChecked());
  EXPECT_TRUE(fakes_.errors.empty());
  // What's New comes last, once the map and tileset are ready, and only once.
  EXPECT_EQ(whats_new_shown_, 1);
  // What's New opened only after all ten tiles had loaded.
  EXPECT_EQ(tiles_when_whats_new_, kTileCount);
  // Activating the window again does not show What's New a second time, but the Help menu item
  // does.
  window_->FormActivate();
  EXPECT_EQ(whats_new_shown_, 1);
  Trigger("WhatsNew1");
  EXPECT_EQ(whats_new_shown_, 2);
}

TEST_F(MainWindowTest, MenusHoldTheirItemsInOrder) {
  auto captions = [this](const char* menu) {
    QStringList items;
    for (QAction* action : window_->findChild<QMenu*>(menu)->actions()) {
      // Separators have no caption, so they are skipped and only real items are compared in order.
      if (!action->isSeparator()) items << action->text();
    }
    return items;
  };
  EXPECT_EQ(captions("File1"), (QStringList{"New", "Open...", "Save", "Save As...", "Print &Setup",
                                            "&Print", "Maplets...", "Generate Random Map",
                                            "Export...", "Properties...", "E&xit"}));
  EXPECT_EQ(captions("Export1"),
            (QStringList{"Image...", "Tiled Map Images...", "Universal VTT..."}));
  EXPECT_EQ(captions("Level1"),
            (QStringList{"&Up One Level", "&Down One Level", "&Add", "Insert", "&Delete", "Move Up",
                         "Move Down", "Set Background", "P&roperties"}));
  EXPECT_EQ(captions("Help1"),
            (QStringList{"Help Index", "Whats New", "Check For Updates", "&About..."}));
  // Without a maplet set there is nothing to generate from.
  EXPECT_FALSE(window_->Action("GenerateRandomMap1")->isEnabled());
}

TEST_F(MainWindowTest, CtrlTOpensTheTipsThoughNoItemShowsThem) {
  bool shown = false;
  // The tips dialog is modal. The handler rejects it so keyClick returns, and `shown` proves that
  // Ctrl+T reached it.
  auto close_tips = testing::OnNextModal<Tips>([&](Tips* tips) {
    shown = true;
    tips->reject();
  });
  QTest::keyClick(window_.get(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, LevelPropertiesDialogHidesALayerOnScreen) {
  PickTile(1);
  ChooseLayer(2);
  Click({0, 0});
  auto untick = testing::OnNextModal<TLevelProperties>([](TLevelProperties* dialog) {
    // Unticking row 2 and pressing OK must hide level layer 2 and leave layer 1 visible.
    dialog->LayerCheckList()->item(2)->setCheckState(Qt::Unchecked);
    dialog->OkButton()->click();
  });
  Trigger("Properties1");
  EXPECT_FALSE(Doc().Current().LayerVisible(2));
  EXPECT_TRUE(Doc().Current().LayerVisible(1));
  // The click left cell (0, 0) selected, and its outline starts one pixel inside the cell. Cutting
  // 2 pixels off each side keeps the outline out, so the white pixel shows that the hidden layer-2
  // tile was not drawn.
  const QImage shown = View()->RenderArea(View()->CellRect({0, 0}).adjusted(2, 2, -2, -2));
  EXPECT_EQ(shown.pixelColor(4, 4), QColor(Qt::white));
}

TEST_F(MainWindowTest, MapPropertiesPutsTheLayerNamesIntoTheLayerChoice) {
  ChooseLayer(3);
  auto rename = testing::OnNextModal<TMapSetProperties>([](TMapSetProperties* dialog) {
    dialog->LayerEdit(1)->setText("Walls");
    dialog->OkButton()->click();
  });
  Trigger("Properties2");
  // The dialog renames layer index 1 to "Walls". After it, the last entry is expected to read
  // "Auto-Layering", with a hyphen, and the chosen layer stays at index 3.
  EXPECT_EQ(LayerEntries(), (QStringList{"Layer 1", "Walls", "Layer 3", "Layer 4", "Layer 5",
                                         "Layer 6", "Layer 7", "Layer 8", "Auto-Layering"}));
  EXPECT_EQ(window_->LayerChoice()->currentIndex(), 3);
  EXPECT_EQ(window_->Tools().LayerChoice(), 3);

  // New writes the default names into the map but leaves the box as it is.
  fakes_.answers.push_back(Answer::No);
  Trigger("FileNew1");
  EXPECT_EQ(Doc().Header().LayerName(1), "Layer 2");
  EXPECT_EQ(window_->LayerChoice()->itemText(1), "Walls");
}

TEST_F(MainWindowTest, SelectedCellsShowAnOutlineFromOnePixelInsideToTheirLastPixel) {
  // Selects cells (2, 2) and (3, 2). The render covers columns 1 to 3 of row 2, and column 1 is
  // outside the selection.
  Drag({2, 2}, {3, 2});
  const int size = View()->CellSize();
  const QRect area = View()->CellRect({1, 2}).united(View()->CellRect({3, 2}));
  const QImage shown = View()->RenderArea(area);
  ASSERT_EQ(shown.size(), QSize(3 * size, size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < 3 * size; ++x) {
      const int cx = x % size;
      const bool selected = x >= size;  // cell (1, 2) is not selected
      // Each selected cell gets its own black ring on its pixels 1 and size-1. At size 32 that is
      // x and y equal to 1 or 31 within the cell. Pixel 0 and everything inside the ring stay
      // white, so the two rings touch at the shared border.
      const bool ring = cx >= 1 && y >= 1 && (cx == 1 || cx == size - 1 || y == 1 || y == size - 1);
      const QColor expected = selected && ring ? QColor(Qt::black) : QColor(Qt::white);
      ASSERT_EQ(shown.pixelColor(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(MainWindowTest, LevelStructureChangesAreUnsavedWork) {
  // A second level is added first, so removing one still leaves levels to move between. Trace: 2
  // levels, Add 3, Insert 4, Remove 3, and PreviousLevel1 and NextLevel1 then move between levels
  // 1 and 0.
  Trigger("Add1");
  const struct {
    const char* action;
    int current;
    bool modified;
  } cases[] = {
      {"Add1", 0, true},        {"Insert1", 0, true}, {"MoveUp", 1, true},
      {"MoveDown", 0, true},    {"Remove1", 1, true}, {"PreviousLevel1", 1, false},
      {"NextLevel1", 0, false},
  };
  for (const auto& c : cases) {
    Doc().SetCurrentLevel(c.current);
    Doc().SetModified(false);
    // Remove asks yes or no first, and true confirms it.
    if (QString(c.action) == "Remove1") fakes_.yes_no.push_back(true);
    Trigger(c.action);
    EXPECT_EQ(Doc().Modified(), c.modified) << c.action;
  }
  // So closing asks before a new level is thrown away.
  Trigger("Add1");
  fakes_.answers.push_back(Answer::Cancel);
  EXPECT_FALSE(window_->close());
  EXPECT_EQ(fakes_.questions.back(), kSaveChangesQuestion);
  fakes_.answers.push_back(Answer::No);
  EXPECT_TRUE(window_->close());
}

TEST_F(MainWindowTest, AddingPastTheLevelLimitSaysSoAndChangesNothing) {
  // With a limit of 2, one Add reaches it. Both Add and Insert must then report the limit, keep 2
  // levels and leave the map unmodified.
  Doc().SetLevelLimit(2);
  Trigger("Add1");
  Doc().SetModified(false);
  for (const char* action : {"Add1", "Insert1"}) {
    fakes_.errors.clear();
    Trigger(action);
    ASSERT_EQ(fakes_.errors.size(), 1u) << action;
    EXPECT_EQ(fakes_.errors[0], "This map already has 2 levels, the most a map may have");
    EXPECT_EQ(Doc().LevelCount(), 2) << action;
    EXPECT_FALSE(Doc().Modified()) << action;
  }
}

TEST_F(MainWindowTest, MapletEditorOpensFromTheFileMenu) {
  bool shown = false;
  // The editor opens modally. Its title is checked and it is rejected so Trigger can return.
  auto close_editor = testing::OnNextModal<TGeoEditForm>([&](TGeoEditForm* editor) {
    shown = editor->windowTitle() == "Maplet Editor";
    editor->reject();
  });
  Trigger("Geoset1");
  EXPECT_TRUE(shown);
}

TEST_F(MainWindowTest, RoadOfOneEditDrawsSixSlotsAndSavesThem) {
  PickTile(7);
  EXPECT_EQ(window_->Tools().CurrentTile(), 7);
  EXPECT_TRUE(ToolButton("ButtonDraw")->isChecked());
  ChooseLayer(2);
  // Picking a tile chooses the draw tool. Dragging from (4, 10) to (6, 11) selects 3 columns by 2
  // rows, and the release draws tile 7 on layer 2 only.
  Drag({4, 10}, {6, 11});  // 3 x 2 cells
  EXPECT_EQ(View()->Selection(), (GridSelection{4, 10, 6, 11}));
  for (int column = 4; column <= 6; ++column) {
    for (int row = 10; row <= 11; ++row) {
      EXPECT_EQ(Slot({column, row}, 2).TileIndex, 7) << column << "," << row;
      EXPECT_EQ(Slot({column, row}, 1).TileIndex, 0);
    }
  }
  EXPECT_EQ(Slot({3, 10}, 2).TileIndex, 0);
  EXPECT_EQ(Slot({7, 11}, 2).TileIndex, 0);
  EXPECT_TRUE(Doc().Modified());

  const std::string path = dir_.File("road.map");
  fakes_.save_paths.push_back(path);
  // The map has no file name yet, so Ctrl+S asks for a path and takes the one queued in
  // save_paths.
  QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(Doc().Modified());
  EXPECT_EQ(window_->windowTitle(), "Quillmarch Pro - road.map");
  const auto bytes = ReadBytes(path);
  // One level is saved, so the file is exactly the header followed by one level.
  ASSERT_EQ(bytes.size(), kHeaderBytes + kLevelBytes);
  auto slot_offset = [](GridCell cell, int layer) {
    // Cells are stored column by column, with 4 bytes per layer slot. Cell {4, 10} on layer 2
    // starts at kHeaderBytes + 4*kColumnBytes + 10*kCellBytes + 8.
    return kHeaderBytes + static_cast<std::size_t>(cell.column) * kColumnBytes +
           static_cast<std::size_t>(cell.row) * kCellBytes + 4 * static_cast<std::size_t>(layer);
  };
  int written = 0;
  for (int column = 0; column < MapSize; ++column) {
    for (int row = 0; row < MapSize; ++row) {
      const std::size_t at = slot_offset({column, row}, 2);
      // The tile number is the slot's first two bytes, low byte first.
      const int tile = bytes[at] | bytes[at + 1] << 8;
      if (tile != 0) {
        ++written;
        EXPECT_EQ(tile, 7);
        EXPECT_TRUE(column >= 4 && column <= 6 && row >= 10 && row <= 11);
      }
    }
  }
  // Every non-zero tile on layer 2 in the whole file is one of the six drawn cells.
  EXPECT_EQ(written, 6);
}

TEST_F(MainWindowTest, ReleasesOfEveryToolAndLayerChoice) {
  // Auto layering writes the tile's DefaultLayer.
  PickTile(kAutoTile);
  // Under auto layering, tile 3 goes to its DefaultLayer slot 4 and slot 0 stays empty.
  Click({0, 0});
  EXPECT_EQ(Slot({0, 0}, 4).TileIndex, kAutoTile);
  EXPECT_EQ(Slot({0, 0}, 0).TileIndex, 0);

  // A right-button release draws over the selection too.
  PickTile(2);
  ChooseLayer(6);
  Click({9, 9});
  // A right-button click on another cell leaves the selection on (9, 9) and draws the current tile
  // there.
  Click({1, 1}, Qt::RightButton);
  EXPECT_EQ(View()->Selection(), GridSelection::SingleCell(9, 9));
  EXPECT_EQ(Slot({9, 9}, 6).TileIndex, 2);

  // The eraser under auto layering empties all eight slots.
  for (int layer = 0; layer < kLayerCount; ++layer)
    Doc().Current().SetSlot(10, 10, layer, {1, 0, 0});
  ChooseLayer(kAutoLayering);
  ToolButton("ButtonErase")->click();
  Click({9, 9});
  for (int layer = 0; layer < kLayerCount; ++layer)
    EXPECT_EQ(Slot({9, 9}, layer).TileIndex, 0) << layer;

  // The selection tool changes nothing.
  ToolButton("ToolButton28")->click();
  // Modified is cleared first, so it proves that a click with the selection tool writes nothing.
  Doc().SetModified(false);
  Click({0, 0});
  EXPECT_EQ(Slot({0, 0}, 4).TileIndex, kAutoTile);
  EXPECT_FALSE(Doc().Modified());
}

TEST_F(MainWindowTest, AngleRotatesTheSelectionOnOneLayerWithoutModified) {
  PickTile(1);
  ChooseLayer(0);
  Drag({2, 2}, {3, 2});
  Doc().SetModified(false);
  // Turning the Angle box to 90 stores TileRotation 45 in each selected slot on layer 0, not in
  // (4, 2) outside the selection. It does not mark the map modified.
  window_->Angle()->setValue(90);
  EXPECT_EQ(Slot({2, 2}, 0).TileRotation, 45);
  EXPECT_EQ(Slot({3, 2}, 0).TileRotation, 45);
  EXPECT_EQ(Slot({4, 2}, 0).TileRotation, 0);
  EXPECT_FALSE(Doc().Modified());
  // Later drawing uses the rotation as well.
  Click({20, 20});
  // The rotation stays as the current setting, so tiles drawn later get 45 as well.
  EXPECT_EQ(Slot({20, 20}, 0).TileRotation, 45);
}

TEST_F(MainWindowTest, SmartTileSelectsTheSmartToolAndResetsTheEffect) {
  // Chooses effect 24 so its reset to 0 can be seen when the smart tile is picked.
  window_->Effects()->Button(24)->click();
  EXPECT_EQ(window_->Tools().CurrentEffect(), 24);
  PickTile(kSmartTile);
  EXPECT_TRUE(ToolButton("ButtonWall")->isChecked());
  EXPECT_EQ(window_->Tools().ActiveTool(), Tool::Smart);
  EXPECT_EQ(window_->Tools().CurrentEffect(), 0);
  EXPECT_TRUE(window_->Effects()->Button(0)->isChecked());
  PickTile(1);
  // Picking an ordinary tile goes back to the draw tool.
  EXPECT_TRUE(ToolButton("ButtonDraw")->isChecked());
}

TEST_F(MainWindowTest, ZoomStaysOnTheLadderThroughItsShortcuts) {
  // Twelve steps is more than the ladder holds, so the size stops at 192. Each step also writes
  // the size into the map header and marks the map modified.
  for (int i = 0; i < 12; ++i) QTest::keyClick(window_.get(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(View()->CellSize(), 192);
  EXPECT_EQ(Doc().Header().CellSize(), 192);
  EXPECT_TRUE(Doc().Modified());
  for (int i = 0; i < 12; ++i) QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(View()->CellSize(), 8);
  // From the bottom step of 8, one step in gives 16.
  Trigger("ZoomIn");
  EXPECT_EQ(View()->CellSize(), 16);
}

TEST_F(MainWindowTest, AMapOpensAtItsStoredCellSizeOnTheLadderOrNot) {
  const struct {
    // `stored` is the size written into the file and `shown` is the size the view opens at.
    // `zoomed_in` and `zoomed_out` are the sizes after one step each way. A size off the ladder,
    // such as 24, jumps to the end step (192 or 8).
    int stored, shown, zoomed_in, zoomed_out;
  } cases[] = {
      {24, 24, 192, 8},    // off the ladder: shown as it is, the steps go to the ends
      {255, 255, 192, 8},  // the largest a header can hold
      {48, 48, 64, 32},
      {0, 8, 16, 8},  // no view can show 0 pixels: the nearest step
  };
  for (const auto& c : cases) {
    const std::string path = dir_.File("sized" + std::to_string(c.stored) + ".map");
    SaveMapFile(Doc(), path, c.stored);
    // Each case opens the file twice, once for each zoom direction. `zoom[4]` is 'I' only for
    // "ZoomIn".
    for (const char* zoom : {"ZoomIn", "ZoomOut"}) {
      // The map is marked unmodified first so Open does not stop to ask about saving.
      Doc().SetModified(false);
      fakes_.open_paths.push_back(path);
      Trigger("FileOpen1");
      ASSERT_TRUE(fakes_.errors.empty());
      EXPECT_EQ(View()->CellSize(), c.shown) << c.stored;
      EXPECT_EQ(View()->CellRect({1, 1}).size(), QSize(c.shown, c.shown)) << c.stored;
      Trigger(zoom);
      EXPECT_EQ(View()->CellSize(), zoom[4] == 'I' ? c.zoomed_in : c.zoomed_out) << c.stored;
    }
  }
}

TEST_F(MainWindowTest, PaletteLayoutZoomAndSnapping) {
  SymbolGrid* grid = window_->PaletteGrid();
  EXPECT_EQ(grid->CellSize(), 64);
  // The panel width asked for, 200, is changed to 229, and the panel then holds three 64-pixel
  // columns.
  EXPECT_EQ(window_->Splitter1CanResize(200), 229);
  QApplication::processEvents();
  EXPECT_EQ(window_->SymbolPanel()->width(), 229);
  EXPECT_EQ(grid->Columns(), 3);
  EXPECT_EQ(grid->Rows(), 4);
  // Cells 10 and 11 of the last row are white and cannot be chosen.
  EXPECT_FALSE(grid->SymbolGridSelectCell(1, 3));
  EXPECT_EQ(window_->Tools().CurrentTile(), 0);
  EXPECT_TRUE(grid->SymbolGridSelectCell(0, 3));
  EXPECT_EQ(window_->Tools().CurrentTile(), 9);

  // Ctrl+Alt zooms the palette, not the map: 64 to 128, then down twice to 32, which fits six
  // columns.
  QTest::keyClick(window_.get(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(grid->CellSize(), 128);
  QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
  QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(grid->CellSize(), 32);
  EXPECT_EQ(grid->Columns(), 6);
}

TEST_F(MainWindowTest, SecondActivationReloadsNothing) {
  PickTile(1);
  Click({5, 5});
  // With the tileset file gone, a reload on this activation would show up as a lost tile count.
  // The drawn tile and the modified flag must survive too.
  std::filesystem::remove(dir_.File("Tilesets/default.qts"));
  window_->FormActivate();
  window_->activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(Slot({5, 5}, 0).TileIndex, 1);
  EXPECT_TRUE(Doc().Modified());
  EXPECT_EQ(session_->tileset.TileCount(), kTileCount);
}

TEST_F(MainWindowTest, NewOnAModifiedMapAsksOnce) {
  PickTile(1);
  Click({5, 5});
  // One question only, and No throws the drawn tile away. The map then starts clean with no file
  // name in the title.
  fakes_.answers.push_back(Answer::No);
  Trigger("FileNew1");
  EXPECT_EQ(fakes_.questions.size(), 1u);
  EXPECT_EQ(Slot({5, 5}, 0).TileIndex, 0);
  EXPECT_FALSE(Doc().Modified());
  EXPECT_EQ(window_->windowTitle(), "Quillmarch Pro");
}

TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsksAndCancelKeepsRunning) {
  PickTile(1);
  Click({5, 5});
  fakes_.answers.push_back(Answer::Cancel);
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(fakes_.questions.size(), 1u);

  // Yes with a cancelled save dialog has saved nothing: still running.
  fakes_.answers.push_back(Answer::Yes);
  fakes_.save_paths.push_back(std::nullopt);
  Trigger("FileExit1");
  EXPECT_TRUE(window_->isVisible());

  fakes_.answers.push_back(Answer::No);
  EXPECT_TRUE(window_->close());
}

TEST_F(MainWindowTest, ClosingAsksAboutMapletEditsAfterTheMap) {
  TGeoEditForm* editor = window_->MapletEditor();
  editor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
  QTableView* palette = editor->GeoSymbolGrid();
  // Chooses tile 3 in the maplet editor's palette, then clicks near the top-left of its grid. This
  // puts tile 3 into the maplet set's slot 4, as the ASSERT shows.
  QTest::mouseClick(palette->viewport(), Qt::LeftButton, {},
                    palette->visualRect(palette->model()->index(kAutoTile, 0)).center());
  QTest::mouseClick(editor->GeoGrid()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  editor->hide();
  ASSERT_EQ(session_->maplets.Slot(1, 1, 0, 0, 4).TileIndex, kAutoTile);

  // The map is asked about first; Cancel at either question keeps the program.
  PickTile(1);
  Click({5, 5});
  // The map question comes first. Answering No to it and Cancel to the maplet-set question must
  // keep the window open.
  fakes_.answers = {Answer::No, Answer::Cancel};
  EXPECT_FALSE(window_->close());
  EXPECT_EQ(fakes_.questions,
            (std::vector<std::string>{kSaveChangesQuestion, kMapletSetChangedQuestion}));
  // Yes saves the set, then the program closes.
  const std::string path = dir_.File("edited.set");
  // This time Yes to the set saves it to the queued path and the window closes. The file is read
  // back to check both its size and the tile.
  fakes_.answers = {Answer::No, Answer::Yes};
  fakes_.save_paths.push_back(path);
  EXPECT_TRUE(window_->close());
  MapletSet saved;
  ASSERT_EQ(ReadMapletSetFile(path, saved), kMapletSetBytes);
  EXPECT_EQ(saved.Slot(1, 1, 0, 0, 4).TileIndex, kAutoTile);
}

TEST_F(MainWindowTest, CleanMapClosesWithoutAsking) {
  EXPECT_TRUE(window_->close());
  EXPECT_TRUE(fakes_.questions.empty());
}

TEST_F(MainWindowTest, LoadCustomTilesetAndDefault) {
  // Ok without a choice loads the default tileset again; Cancel loads nothing.
  Tileset& tiles = session_->tileset;
  tiles.Clear();
  // An empty string acts as OK with no choice and reloads the default tileset. An empty optional
  // acts as Cancel and leaves the cleared tileset at 0 tiles.
  chosen_tileset_ = QString();
  Trigger("TilesetCustom");
  EXPECT_EQ(tiles.TileCount(), kTileCount);
  tiles.Clear();
  chosen_tileset_.reset();
  Trigger("TilesetCustom");
  EXPECT_EQ(tiles.TileCount(), 0);
  Trigger("TilesetDefault");
  EXPECT_EQ(tiles.TileCount(), kTileCount);
}

TEST_F(MainWindowTest, LevelMenuThroughShortcuts) {
  // Ctrl+A adds a level each time and selects the new one: 3 levels, with index 2 current.
  QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Doc().LevelCount(), 3);
  EXPECT_EQ(window_->SelLevel()->count(), 3);
  EXPECT_EQ(window_->SelLevel()->currentIndex(), 2);
  QTest::keyClick(window_.get(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(Doc().CurrentLevel(), 1);
  // Ctrl+Alt+U moves the current level up to the first place, so the first entry now reads "Level
  // 2".
  QTest::keyClick(window_.get(), Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(Doc().CurrentLevel(), 0);
  EXPECT_EQ(window_->SelLevel()->itemText(0), "Level 2");
  // After Remove is confirmed, 2 levels remain and index 1 is current.
  fakes_.yes_no.push_back(true);
  Trigger("Remove1");
  EXPECT_EQ(Doc().LevelCount(), 2);
  EXPECT_EQ(Doc().CurrentLevel(), 1);
  EXPECT_EQ(window_->SelLevel()->currentIndex(), 1);
}

TEST_F(MainWindowTest, StatusBarShowsHints) {
  QAction* zoom = window_->Action("ZoomIn");
  // The action's hint and the tool button's hint are separate texts, and their leading spaces are
  // part of them.
  EXPECT_EQ(zoom->statusTip(), " View Map At Increased Detail.");
  EXPECT_EQ(window_->findChild<QToolButton*>("ZoomIn")->statusTip(),
            "  Zoom In To View A Smaller Map Area At Increased Detail.");
  EXPECT_EQ(window_->Effects()->Button(26)->statusTip(), "Mask Upper-T Wall Section");
  // The pointer over a tool button shows its hint in the status bar.
  QWidget* button = window_->findChild<QToolButton*>("ZoomOut");
  // Hovering over the button is enough to show its hint in the status bar.
  QTest::mouseMove(button, button->rect().center());
  QApplication::processEvents();
  EXPECT_EQ(window_->statusBar()->currentMessage(),
            " Zoom Out To View A Larger Map Area At Reduced Detail.");
}

TEST_F(MainWindowTest, StatusFieldShowsTheCellUnderThePointerTheLevelAndTheZoom) {
  QLabel* field = window_->PointerField();
  ASSERT_NE(field, nullptr);
  const struct {
    GridCell cell;
    const char* text;
  } cases[] = {
      {{0, 0}, "Column 1, Row 1  |  Level 1 of 1  |  32 px"},
      {{4, 9}, "Column 5, Row 10  |  Level 1 of 1  |  32 px"},
  };
  for (const auto& c : cases) {
    QTest::mouseMove(MapSurface(), CellCentre(c.cell.column, c.cell.row));
    EXPECT_EQ(field->text(), c.text);
  }
  // The last column and row, as the script routines count them: 72.
  View()->EnsureVisible({71, 71});
  QTest::mouseMove(MapSurface(), CellCentre(71, 71));
  EXPECT_EQ(field->text(), "Column 72, Row 72  |  Level 1 of 1  |  32 px");

  Trigger("Add1");
  // Adding or changing a level updates the field without the pointer moving.
  EXPECT_EQ(field->text(), "Column 72, Row 72  |  Level 2 of 2  |  32 px");
  Trigger("PreviousLevel1");
  EXPECT_EQ(field->text(), "Column 72, Row 72  |  Level 1 of 2  |  32 px");
  QTest::mouseMove(MapSurface(), CellCentre(70, 70));
  Trigger("ZoomOut");
  // Zooming out can change which cell is under the pointer, so only the level and size part is
  // compared.
  EXPECT_TRUE(field->text().endsWith("Level 1 of 2  |  16 px")) << field->text().toStdString();

  // Off the map only the level and the zoom remain.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(MapSurface(), &leave);
  EXPECT_EQ(field->text(), "Level 1 of 2  |  16 px");

  // A hint takes the rest of the bar; the field stays.
  window_->statusBar()->showMessage(" Zoom Out To View A Larger Map Area At Reduced Detail.");
  EXPECT_TRUE(field->isVisible());
  EXPECT_EQ(field->text(), "Level 1 of 2  |  16 px");
  EXPECT_GT(field->geometry().left(), window_->statusBar()->width() / 2) << "at the right";
}

// Sends a wheel turn of `eighths` eighths of a degree (120 per notch) to the map.
void Wheel(QWidget* surface, QPoint at, int eighths, Qt::KeyboardModifiers modifiers) {
  // `eighths` is the vertical angle delta. The position is given both in the widget and on the
  // screen, because the zoom is centred on it.
  QWheelEvent event(QPointF(at), QPointF(surface->mapToGlobal(at)), {}, {0, eighths}, Qt::NoButton,
                    modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(surface, &event);
}

TEST_F(MainWindowTest, CtrlWheelZoomsThroughTheLadderAroundThePointer) {
  View()->EnsureVisible({40, 40});
  const QPoint at = CellCentre(20, 15) + QPoint(5, -3);
  const auto under = [&] { return View()->CellAt(at); };
  ASSERT_EQ(under(), (GridCell{20, 15}));
  const struct {
    int eighths;
    int size;
  } turns[] = {
      {120, 48},  // one notch in
      {240, 80},  // two notches at once: two steps
      {60, 80},   // half a notch from a touch pad: not yet a step
      {60, 96},   // ... the other half makes one
      {-120, 80}, {-360, 32},
  };
  for (const auto& turn : turns) {
    Doc().SetModified(false);
    Wheel(MapSurface(), at, turn.eighths, Qt::ControlModifier);
    EXPECT_EQ(View()->CellSize(), turn.size) << turn.eighths;
    EXPECT_EQ(Doc().Header().CellSize(), turn.size);
    // Only the first half notch leaves the map unmodified, because no step was taken.
    EXPECT_EQ(Doc().Modified(), turn.size != 80 || turn.eighths != 60) << turn.eighths;
    EXPECT_EQ(under(), (GridCell{20, 15})) << "the cell under the pointer stays, at " << turn.size;
  }
  // Without Ctrl the wheel scrolls and leaves the zoom alone.
  const int scrolled = View()->verticalScrollBar()->value();
  // Without Ctrl, a negative delta scrolls down and the cell size stays 32.
  Wheel(MapSurface(), at, -120, Qt::NoModifier);
  EXPECT_EQ(View()->CellSize(), 32);
  EXPECT_GT(View()->verticalScrollBar()->value(), scrolled);
}

TEST_F(MainWindowTest, ZoomActionsKeepTheCentreOfTheView) {
  // Two EnsureVisible calls scroll away from the map's corner, so the centre cell can stay in
  // place at every zoom.
  View()->EnsureVisible({45, 45});
  View()->EnsureVisible({30, 30});
  const QPoint centre = MapSurface()->rect().center();
  const std::optional<GridCell> before = View()->CellAt(centre);
  ASSERT_TRUE(before);
  for (const char* zoom : {"ZoomIn", "ZoomIn", "ZoomOut", "ZoomOut", "ZoomOut"}) {
    Trigger(zoom);
    EXPECT_EQ(View()->CellAt(centre), before) << zoom << " to " << View()->CellSize();
  }
}

TEST_F(MainWindowTest, LoadsSayOnceWhenTheLevelUsesTilesTheTilesetLacks) {
  const struct {
    const char* name;
    std::uint16_t slot_tile, background;
    const char* message;  // empty: nothing said
  } cases[] = {
      {"a slot past the tileset", 140, 0,
       "This level uses tiles up to 140; the loaded tileset has 10."},
      {"the background past it", 3, 10,
       "This level uses tiles up to 10; the loaded tileset has 10."},
      {"every tile there", 9, 9, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MapDocument stored;
    // SetSlot is 1-based: column 7, row 8, layer 5.
    stored.Current().SetSlot(7, 8, 5, {c.slot_tile, 0, 0});
    stored.Current().SetBackgroundTile(c.background);
    const std::string path = dir_.File("tiles.map");
    SaveMapFile(stored, path, 32);
    // Cleared before each load so an earlier case's message cannot pass for this one.
    window_->statusBar()->clearMessage();
    fakes_.open_paths.push_back(path);
    Trigger("FileOpen1");
    ASSERT_TRUE(fakes_.errors.empty());
    EXPECT_EQ(window_->statusBar()->currentMessage(), c.message);
    // A tileset load checks again.
    window_->statusBar()->clearMessage();
    // Loading the tileset again checks the open level again and gives the same message.
    Trigger("TilesetDefault");
    EXPECT_EQ(window_->statusBar()->currentMessage(), c.message);
  }
}

TEST_F(MainWindowTest, HoveringAPaletteTileShowsItsNumberLayerAndKind) {
  SymbolGrid* grid = window_->PaletteGrid();
  const struct {
    int tile;
    const char* tip;
  } cases[] = {
      {kAutoTile, "Tile 3\nDefault Layer: Layer 5"},
      {kSmartTile, "Tile 5\nDefault Layer: Layer 1\nSmart Tool Group"},
  };
  for (const auto& c : cases) {
    const QRect cell = grid->CellRect(c.tile % grid->Columns(), c.tile / grid->Columns());
    QHelpEvent hover(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), c.tip) << c.tile;
  }
  // Past the last tile there is nothing to tell.
  const QRect empty = grid->CellRect(0, grid->Rows());
  // The empty row must lie inside the viewport, or the event would not fall on the grid at all.
  ASSERT_LT(empty.bottom(), grid->viewport()->height());
  QHelpEvent hover(QEvent::ToolTip, empty.center(), grid->viewport()->mapToGlobal(empty.center()));
  QApplication::sendEvent(grid->viewport(), &hover);
  // The tooltip hides itself, so the test waits up to 2 seconds for it.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

TEST(TileToolTip, NamesTheTileItsLayerAndWhatItIs) {
  Tileset tiles;
  const auto add = [&](const char* name, int layer, bool hidden, bool smart) {
    TTileProperties properties;
    properties.SetTileName(name);
    properties.SetDefaultLayer(layer);
    // A name, when given, follows "Tile n: ". The Hidden and smart-tool flags each add a line, in
    // that order.
    properties.SetHidden(hidden ? 1 : 0);
    properties.SetSmartTool(smart ? 1 : 0);
    tiles.AddTile(PngImage::Blank(PngColorType::RGB, 2, 2), properties);
  };
  add("", 0, false, false);
  add("Oak", 7, true, false);
  add("Lake", 2, true, true);
  add("Odd", 99, false, false);  // a layer no cell has: drawn on the first
  const struct {
    int tile;
    const char* tip;
  } cases[] = {
      {0, "Tile 0\nDefault Layer: Layer 1"},
      {1, "Tile 1: Oak\nDefault Layer: Layer 8\nHidden"},
      {2, "Tile 2: Lake\nDefault Layer: Layer 3\nHidden\nSmart Tool Group"},
      {3, "Tile 3: Odd\nDefault Layer: Layer 1"},
      {4, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TileToolTip(tiles, c.tile), c.tip) << c.tile;
}

TEST_F(MainWindowTest, CopyPasteAndUndoThroughTheEditShortcuts) {
  PickTile(4);
  ChooseLayer(1);
  Drag({2, 2}, {3, 3});
  // SetSlot is 1-based, so (4, 4) is cell {3, 3}. It lies inside the copied region but on layer 5,
  // and the checks below show it does not arrive in the pasted cells.
  Doc().Current().SetSlot(4, 4, 5, {9, 0, 0});  // another layer of the copied region
  QTest::keyClick(window_.get(), Qt::Key_C, Qt::ControlModifier);
  View()->SetSelection(GridSelection::SingleCell(20, 30));
  ChooseLayer(6);
  QTest::keyClick(window_.get(), Qt::Key_V, Qt::ControlModifier);
  // Copied on layer 1, pasted on layer 6. The 2 by 2 block lands at the selection's corner (20,
  // 30), and layers 1 and 5 there stay empty.
  for (GridCell cell : {GridCell{20, 30}, GridCell{21, 30}, GridCell{20, 31}, GridCell{21, 31}}) {
    EXPECT_EQ(Slot(cell, 6).TileIndex, 4) << cell.column << "," << cell.row;
    EXPECT_EQ(Slot(cell, 1).TileIndex, 0);
    EXPECT_EQ(Slot(cell, 5).TileIndex, 0);
  }
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Slot({20, 30}, 6).TileIndex, 0);
  // Undo takes back the paste and leaves the copied source alone.
  EXPECT_EQ(Slot({2, 2}, 1).TileIndex, 4);
}

TEST_F(MainWindowTest, PictureExportsOfTheSelection) {
  Drag({1, 1}, {3, 2});  // 3 x 2 cells at 32 pixels
  window_->Action("ExportClipboard")->trigger();
  // 3 by 2 cells at 32 pixels each is 96 by 64 pixels.
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(96, 64));

  const std::string path = dir_.File("level");
  // Format index 3 is PNG here, and the test expects ".png" added to a name typed without an
  // extension.
  pictures_.next = PictureChoice{path, 3};  // PNG chosen, no extension typed
  window_->Action("ExportDisk")->trigger();
  QImageReader picture(QString::fromStdString(path + ".png"));
  EXPECT_EQ(picture.size(), QSize(96, 64));
  EXPECT_TRUE(fakes_.errors.empty());
}

TEST_F(MainWindowTest, SmartToolGrowsAPatchAndUndoTakesItBack) {
  PickTile(kSmartTile);
  Doc().SetModified(false);
  Click({10, 10});
  int written = 0;
  for (int column = 8; column <= 12; ++column) {
    for (int row = 8; row <= 12; ++row) {
      const int tile = Slot({column, row}, 0).TileIndex;
      if (tile == 0) continue;
      ++written;
      // One click grows a patch around (10, 10). Every tile it writes must lie from 5 up to but
      // not including 21.
      EXPECT_GE(tile, kSmartTile);
      EXPECT_LT(tile, kSmartTile + 16);
    }
  }
  EXPECT_GT(written, 0);
  EXPECT_TRUE(Doc().Modified());
  Trigger("Undo");
  EXPECT_EQ(Slot({10, 10}, 0).TileIndex, 0);
}

class MainWindowWithMapletsTest : public MainWindowTest {
 protected:
  bool WithMaplets() const override { return true; }
};

TEST_F(MainWindowWithMapletsTest, GenerateAndInsertRandomMaplets) {
  ASSERT_TRUE(window_->Action("GenerateRandomMap1")->isEnabled());
  // Work on the level: a tile drawn, then one erased, so the undo copy the eraser
  // took is older than the level Ctrl+R replaces.
  PickTile(2);
  ChooseLayer(0);
  Click({30, 40});
  Click({31, 40});
  ToolButton("ButtonErase")->click();
  Click({30, 40});
  Doc().Current().SetTitle("Kept");
  const TMap before = Doc().Current();
  Doc().SetModified(false);
  QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);
  // Every cell comes from a maplet; the corners are always the corner pieces, and
  // the tail stays.
  EXPECT_EQ(Slot({0, 0}, 0).TileIndex / 10, 1);
  // MarkedSet stores each maplet's number in the tens of its tiles, so the corner cells' tile / 10
  // shows which maplet filled them. The corners are 1 and 9.
  EXPECT_EQ(Slot({71, 71}, 0).TileIndex / 10, 9);
  EXPECT_NE(Slot({30, 40}, 0).TileIndex, 0);
  EXPECT_EQ(Doc().Current().Title(), "Kept");
  // One key replaced a whole level: it is unsaved work, and Undo gives back the
  // level as it was just before, not as it was before the erase.
  EXPECT_TRUE(Doc().Modified());
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  // Undo must give back every cell of `before`, not the level as it was before the erase.
  EXPECT_TRUE(std::ranges::equal(Doc().Current().Cells(), before.Cells()));
  EXPECT_EQ(Slot({30, 40}, 0).TileIndex, 0);
  EXPECT_EQ(Slot({31, 40}, 0).TileIndex, 2);
  // Answers No when FileNew1 asks about saving the generated map.
  fakes_.answers.push_back(Answer::No);

  Trigger("FileNew1");
  View()->SetSelection(GridSelection::SingleCell(65, 70));
  QTest::keyClick(window_.get(), Qt::Key_M, Qt::ControlModifier);
  int written = 0;
  for (int column = 0; column < MapSize; ++column) {
    for (int row = 0; row < MapSize; ++row) written += Slot({column, row}, 0).TileIndex != 0;
  }
  // A maplet placed at (65, 70) is cut by the edge at 71. That leaves columns 65 to 71 (7) by rows
  // 70 to 71 (2), so 14 slots.
  EXPECT_EQ(written, 7 * 2) << "the maplet is cut at the level's edge";
  EXPECT_NE(Slot({65, 70}, 0).TileIndex, 0);
  EXPECT_TRUE(Doc().Modified());
  QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Slot({65, 70}, 0).TileIndex, 0);
}

}  // namespace
}  // namespace qm
