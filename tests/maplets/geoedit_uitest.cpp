// The maplet editor driven through its widgets: the lists choose the maplet and
// layer, a palette click and a grid click or drag place tiles, and the tool bar's
// New, Open and Save go through fake dialogs.
#include "maplets/geoedit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "maplet_fixtures.h"
#include "testing/document_fakes.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

using testing::FakeDialogs;
using testing::FakeTilesets;
using testing::TempDir;

// Drives the maplet editor form through real widget events and checks both the pixels it paints
// and the bytes it writes. GeoEditTest builds a MapletSet and a 301-tile fixture Tileset, plus a
// MapletSetCommands wired to fake dialogs, a fake tileset loader and an EditorDisplay.
// EditorDisplay forwards selection and repaint calls back into the form, so changes made by
// commands reach the lists and grid as they would in the running program. The set's editor
// position, section and layer must be prepared before Open(), because the form reads them when
// shown. Each fixture tile is one flat colour, so one sampled pixel tells which tile is drawn on
// top of a cell.
constexpr int kFixtureTiles = 301;

// Each fixture tile is one flat colour, so a cell's picture names its top tile.
QRgb TileColour(int tile) {
  // Each channel is n*k % 200 + 20, which keeps it in 20..219; e.g. tile 5 gives (205, 75, 85). So
  // no tile is ever pure white (an empty cell) or pure red (the highlight and missing-tile
  // colour).
  return qRgb(tile * 37 % 200 + 20, tile * 91 % 200 + 20, tile * 53 % 200 + 20);
}

PngImage FlatImage(QRgb colour) {
  // A 4 x 4 RGB picture with three bytes per pixel in a row, so byte 3x of a row is pixel x's red.
  PngImage image = PngImage::Blank(PngColorType::RGB, 4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      image.Row(y)[3 * x] = static_cast<std::uint8_t>(qRed(colour));
      image.Row(y)[3 * x + 1] = static_cast<std::uint8_t>(qGreen(colour));
      image.Row(y)[3 * x + 2] = static_cast<std::uint8_t>(qBlue(colour));
    }
  }
  return image;
}

// 301 tiles, so palette rows past 255 exist. Tile 300 lives on layer 6, tile 7 on
// layer 3, and tile 9's record names a layer that does not exist.
void FillFixtureTileset(Tileset& tiles, int count = kFixtureTiles) {
  tiles.Clear();
  for (int tile = 0; tile < count; ++tile) {
    TTileProperties properties;
    // The default layer is a zero-based slot index, so 5 is shown as "Layer 6". Every other tile
    // gets slot 1, which is why auto-layered placements in later tests land in slot layer 1.
    properties.SetDefaultLayer(tile == 300 ? 5 : tile == 7 ? 2 : tile == 9 ? 99 : 1);
    tiles.AddTile(FlatImage(TileColour(tile)), properties);
  }
}

// What the main window does with the set commands' calls: it hands them on.
class EditorDisplay : public MapletSetDisplay {
 public:
  // Null until Open() runs; select and repaint calls made before then are dropped.
  TGeoEditForm* editor = nullptr;
  // Stays empty until the commands first report, so a test can tell "never told" from "told
  // false".
  std::optional<bool> generate_enabled;
  void EnableGenerateRandomMap(bool enabled) override { generate_enabled = enabled; }
  void SelectEditorMaplet(int position, int section, std::optional<int> layer) override {
    if (editor) editor->SelectEditorMaplet(position, section, layer);
  }
  void RepaintMapletEditor() override {
    if (editor) editor->RepaintMapletEditor();
  }
};

// Every cell of every maplet holds tiles 1..8 on layers 1..8 with rotation 3,
// effect 4 and the reserved word 0xBEEF, so a placement shows exactly which bytes
// it changed.
void FillAllLayers(MapletSet& set) {
  // Positions and sections count from 1; cell coordinates and layers count from 0.
  for (int p = 1; p <= kMapletPositions; ++p)
    for (int s = 1; s <= kMapletSections; ++s)
      for (int x = 0; x < kMapletSide; ++x)
        for (int y = 0; y < kMapletSide; ++y) {
          for (int layer = 0; layer < kLayerCount; ++layer)
            set.SetSlot(p, s, x, y, layer, {static_cast<std::uint16_t>(layer + 1), 3, 4});
          // Bytes 32 and 33 of each cell hold 0xBEEF low byte first; placements must leave them
          // alone.
          set.Cell(p, s, x, y)[32] = 0xEF;
          set.Cell(p, s, x, y)[33] = 0xBE;
        }
}

class GeoEditTest : public ::testing::Test {
 protected:
  MapletSet set;
  Tileset tiles;
  FakeDialogs dialogs;
  FakeTilesets tilesets;
  EditorDisplay display;
  // Members are built in declaration order, so the references given to commands point at objects
  // that already exist. The same FakeDialogs fills both of the first two slots.
  MapletSetCommands commands{set, {dialogs, dialogs, tilesets, display}};
  std::unique_ptr<TGeoEditForm> form;
  TempDir dir;

  // Starts on position 1, section 1 and Auto-Layering. Tests that need another maplet overwrite
  // these before Open().
  GeoEditTest() {
    FillFixtureTileset(tiles);
    set.SetEditorPosition(1);
    set.SetEditorSection(1);
    set.SetEditorLayer(kAutoLayering);
  }

  void Open() {
    form = std::make_unique<TGeoEditForm>(set, tiles, commands);
    // Set right after construction so SelectEditorMaplet and RepaintMapletEditor from the commands
    // reach this form.
    display.editor = form.get();
    form->show();
    // Grabs taken before the window is exposed would not hold painted pixels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  QImage Grab(QTableView* grid) { return grid->viewport()->grab().toImage(); }

  QRgb CellColour(int x, int y) {
    // Samples a point at a fixed offset from the cell's top-left corner, so it reads the cell's
    // tile picture rather than its outline.
    return Grab(form->GeoGrid()).pixel(x * kGeoCellPixels + 16, y * kGeoCellPixels + 16);
  }

  void ClickPalette(int row) {
    QTableView* palette = form->GeoSymbolGrid();
    const QModelIndex index = palette->model()->index(row, 0);
    // Rows such as 300 lie far below the visible area; without scrolling, their visual rect could
    // not be clicked.
    palette->scrollTo(index);
    QTest::mouseClick(palette->viewport(), Qt::LeftButton, {}, palette->visualRect(index).center());
  }

  QPoint CellPoint(int x, int y) {
    // The centre of cell (x, y); e.g. cell (3, 7) is at (3.5, 7.5) cell widths.
    return {x * kGeoCellPixels + kGeoCellPixels / 2, y * kGeoCellPixels + kGeoCellPixels / 2};
  }

  // The press and release cells are opposite corners of the selected block; if they are the same
  // cell, this is a single-cell click.
  void DragGrid(int x0, int y0, int x1, int y1, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* grid = form->GeoGrid()->viewport();
    QTest::mousePress(grid, button, {}, CellPoint(x0, y0));
    QTest::mouseMove(grid, CellPoint(x1, y1));
    QTest::mouseRelease(grid, button, {}, CellPoint(x1, y1));
  }

  void Trigger(QAction* action) {
    // Clicks the tool button shown for the action instead of calling trigger(), so the tool-bar
    // path is exercised too.
    QTest::mouseClick(form->ToolBar1()->widgetForAction(action), Qt::LeftButton);
  }
};

TEST_F(GeoEditTest, ListsShowTheStoredMapletAndKeepTheChoiceInTheSet) {
  set.SetSlot(2, 4, 0, 0, 0, {20, 0, 0});
  set.SetSlot(9, 9, 0, 0, 0, {10, 0, 0});
  // Layer 1 is drawn over layer 0, so cell (0, 0) of maplet 9/9 must show tile 11.
  set.SetSlot(9, 9, 0, 0, 1, {11, 0, 0});  // drawn over tile 10
  set.SetEditorPosition(2);
  set.SetEditorSection(4);
  // Editor layer values are zero-based: 2 is listed as "Layer 3".
  set.SetEditorLayer(2);
  Open();
  EXPECT_EQ(form->windowTitle(), "Maplet Editor");
  EXPECT_EQ(form->PositionBox()->currentText(), "Upper Center");
  EXPECT_EQ(form->SectionBox()->currentText(), "4");
  EXPECT_EQ(form->LayerBox()->currentText(), "Layer 3");
  EXPECT_EQ(form->PositionBox()->toolTip(), " Select The Position For This GeoSet Section.");
  EXPECT_EQ(form->SectionBox()->toolTip(), " Select The Number For This GeoSet Section.");
  EXPECT_EQ(CellColour(0, 0), TileColour(20));
  // Nothing is stored in cell (1, 0), so it paints white.
  EXPECT_EQ(CellColour(1, 0), qRgb(255, 255, 255));

  // End picks the last entry, position 9 and section 9, and the choice is written through to the
  // set.
  QTest::keyClick(form->PositionBox(), Qt::Key_End);
  QTest::keyClick(form->SectionBox(), Qt::Key_End);
  EXPECT_EQ(form->PositionBox()->currentText(), "Lower Right");
  EXPECT_EQ(form->SectionBox()->currentText(), "9");
  EXPECT_EQ(set.EditorPosition(), 9);
  EXPECT_EQ(set.EditorSection(), 9);
  EXPECT_EQ(CellColour(0, 0), TileColour(11));

  // Home picks the first entry, "Layer 1", which is stored as 0.
  QTest::keyClick(form->LayerBox(), Qt::Key_Home);
  EXPECT_EQ(form->LayerBox()->currentText(), "Layer 1");
  EXPECT_EQ(set.EditorLayer(), 0);

  // Lower Right, section 9 is the last maplet of the file: cell (11, 11) starts at
  // byte 396,702 of it.
  ClickPalette(5);
  // With layer 0 chosen, the tile goes into slot layer 0, whose 16-bit index is the first two
  // bytes of the cell, low byte first.
  DragGrid(11, 11, 11, 11);
  EXPECT_EQ(set.Bytes()[396702], 5);
  EXPECT_EQ(set.Bytes()[396703], 0);
  EXPECT_EQ(CellColour(11, 11), TileColour(5));
}

struct PlacementCase {
  const char* name;
  int layer_entry;  // 0..7, or 8 = "Auto-Layering"
  int tile;
  int drawn_layer;  // the layer that gets the tile; -1: the cell is emptied
};
void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.name;
}

class GeoEditPlacementTest : public GeoEditTest,
                             public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(GeoEditPlacementTest, PaletteThenGridWritesTheTileIntoTheSelectedCells) {
  const PlacementCase& c = GetParam();
  FillAllLayers(set);
  set.SetEditorPosition(4);
  set.SetEditorSection(6);
  set.SetEditorLayer(c.layer_entry);
  // A copy taken before the form exists, so every slot can be compared against its starting value.
  const MapletSet before = set;
  Open();
  ClickPalette(c.tile);
  EXPECT_EQ(form->CurrentTile(), c.tile);
  // The set keeps only one byte for the chosen tile: 300 & 0xFF = 44, while the form's CurrentTile
  // stays 300.
  EXPECT_EQ(set.EditorTile(), c.tile & 0xFF);
  // A 3 x 2 block dragged from its lower right to its upper left.
  DragGrid(5, 8, 3, 7);

  for (int x = 0; x < kMapletSide; ++x) {
    for (int y = 0; y < kMapletSide; ++y) {
      // The block is columns 3..5 and rows 7..8, whatever direction the drag went.
      const bool inside = x >= 3 && x <= 5 && y >= 7 && y <= 8;
      for (int layer = 0; layer < kLayerCount; ++layer) {
        LayerSlot expected = before.Slot(4, 6, x, y, layer);
        // An emptied cell has every layer reset to a value-initialised LayerSlot.
        if (inside && c.drawn_layer < 0) expected = {};
        // Only the tile index changes; rotation 3 and effect 4 from FillAllLayers stay in the
        // drawn slot.
        if (inside && layer == c.drawn_layer) expected.TileIndex = c.tile;
        EXPECT_EQ(set.Slot(4, 6, x, y, layer), expected)
            << "cell " << x << "," << y << " layer " << layer;
      }
      // Placing a tile never touches the reserved word, whichever case runs.
      EXPECT_EQ(set.Cell(4, 6, x, y)[32], 0xEF);
      EXPECT_EQ(set.Cell(4, 6, x, y)[33], 0xBE);
    }
  }
  // Only the shown maplet changes.
  EXPECT_TRUE(
      std::equal(set.Maplet(4, 5).begin(), set.Maplet(4, 5).end(), before.Maplet(4, 5).begin()));
}

// Each case gives the layer entry, the tile and the slot expected to change. Tile 300 with
// Auto-Layering goes to its default slot 5, but with entry 7 it goes to slot 7. Tile 0 clears one
// slot on a chosen layer and the whole cell under Auto-Layering. The name lambda makes each case's
// name the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeoEditPlacementTest,
    ::testing::Values(
        // Tile 300 needs all 16 bits of the slot; the set's EditorTile keeps 44.
        PlacementCase{"AutoLayeringUsesTheDefaultLayer", kAutoLayering, 300, 5},
        PlacementCase{"ChosenLayerOnly", 2, 7, 2},
        PlacementCase{"ChosenLayerIgnoresTheDefaultLayer", 7, 300, 7},
        PlacementCase{"ZeroOnAChosenLayerEmptiesThatTile", 4, 0, 4},
        PlacementCase{"AutoLayeringZeroEmptiesTheWholeCell", kAutoLayering, 0, -1},
        // A damaged record names layer 99, which no cell has.
        PlacementCase{"AutoLayeringWithAnImpossibleDefaultLayerUsesLayer1", kAutoLayering, 9, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeoEditTest, AnyMouseButtonPlacesAndAClickPlacesOneCell) {
  Open();
  ClickPalette(12);
  // A right-button click places the tile too.
  DragGrid(2, 3, 2, 3, Qt::RightButton);
  // Under Auto-Layering, tile 12 goes to its default slot 1. The neighbouring cells below and to
  // the right keep their empty index 0.
  EXPECT_EQ(set.Slot(1, 1, 2, 3, 1).TileIndex, 12);
  EXPECT_EQ(set.Slot(1, 1, 2, 4, 1).TileIndex, 0);
  EXPECT_EQ(set.Slot(1, 1, 3, 3, 1).TileIndex, 0);
  EXPECT_EQ(CellColour(2, 3), TileColour(12));
}

struct DamagedState {
  std::uint8_t position, section, layer;
};
void PrintTo(const DamagedState& d, std::ostream* out) {
  *out << int{d.position} << "/" << int{d.section} << "/" << int{d.layer};
}

class GeoEditDamagedTest : public GeoEditTest,
                           public ::testing::WithParamInterface<DamagedState> {};

TEST_P(GeoEditDamagedTest, OutOfRangeEditorBytesAreShownAndStoredInRange) {
  const DamagedState& d = GetParam();
  set.SetSlot(1, 1, 0, 0, 0, {30, 0, 0});
  // Raw bytes skip the setters, so values outside the lists' ranges reach the form.
  set.Bytes()[kEditorPositionOffset] = d.position;
  set.Bytes()[kEditorSectionOffset] = d.section;
  set.Bytes()[kEditorLayerOffset] = d.layer;
  Open();
  EXPECT_EQ(form->PositionBox()->currentText(), "Upper Left");
  EXPECT_EQ(form->SectionBox()->currentText(), "1");
  EXPECT_EQ(form->LayerBox()->currentText(), "Auto-Layering");
  // Opening the form writes the shown entries back as in-range bytes: 1, 1 and Auto-Layering.
  EXPECT_EQ(set.EditorPositionByte(), 1);
  EXPECT_EQ(set.EditorSectionByte(), 1);
  EXPECT_EQ(set.EditorLayerByte(), kAutoLayering);
  EXPECT_EQ(CellColour(0, 0), TileColour(30));
  // Drawing goes to the maplet shown, not past the end of the record.
  ClickPalette(3);
  DragGrid(0, 0, 0, 0);
  // Drawing goes to maplet 1/1, the one shown, in tile 3's default slot 1.
  EXPECT_EQ(set.Slot(1, 1, 0, 0, 1).TileIndex, 3);
}

// Each case sets all three bytes out of range: zero, just past the last entry (position 10,
// section 10, layer 9), or 255.
INSTANTIATE_TEST_SUITE_P(Cases, GeoEditDamagedTest,
                         ::testing::Values(DamagedState{0, 0, 9}, DamagedState{10, 255, 200},
                                           DamagedState{255, 10, 255}));

TEST_F(GeoEditTest, NewEmptiesTheSetAndResetsTheLists) {
  FillAllLayers(set);
  set.SetEditorPosition(6);
  set.SetEditorSection(2);
  set.SetEditorLayer(1);
  tilesets.loaded = "fixture.qts";
  Open();
  // A precondition: the cell must be coloured before New, or the all-white check below would prove
  // nothing.
  ASSERT_NE(CellColour(4, 4), qRgb(255, 255, 255));
  Trigger(form->GeoNewAction());
  EXPECT_EQ(form->PositionBox()->currentText(), "Upper Left");
  EXPECT_EQ(form->SectionBox()->currentText(), "1");
  EXPECT_EQ(form->LayerBox()->currentText(), "Auto-Layering");
  EXPECT_EQ(display.generate_enabled, false);
  // New stores the name of the loaded tileset in the emptied set.
  EXPECT_EQ(set.SetTilesetName(), "fixture.qts");
  const QImage grid = Grab(form->GeoGrid());
  for (int x = 0; x < kMapletSide; ++x)
    for (int y = 0; y < kMapletSide; ++y)
      EXPECT_EQ(grid.pixel(CellPoint(x, y)), qRgb(255, 255, 255)) << x << "," << y;
  EXPECT_EQ(form->GeoNewAction()->text(), "New");
  EXPECT_EQ(form->GeoNewAction()->toolTip(), " Create A New Maplet Set.");
}

TEST_F(GeoEditTest, OpenShowsTheStoredMapletAndTheLayerOnTheNextShowing) {
  MapletSet file;
  file.SetSetTilesetName("default.qts");
  file.SetSlot(9, 9, 5, 5, 0, {12, 0, 0});
  file.SetEditorPosition(9);
  file.SetEditorSection(9);
  file.SetEditorLayer(3);
  const std::string path = dir.File("stored.set");
  SaveMapletSetFile(file, path);

  Open();
  // The fake open dialog returns queued paths in order, one per request.
  dialogs.open_paths.push_back(path);
  Trigger(form->GeoOpenAction());
  ASSERT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(form->PositionBox()->currentText(), "Lower Right");
  EXPECT_EQ(form->SectionBox()->currentText(), "9");
  // Right after Open the layer list still shows Auto-Layering, even though the file stores layer
  // 3.
  EXPECT_EQ(form->LayerBox()->currentText(), "Auto-Layering");
  EXPECT_EQ(CellColour(5, 5), TileColour(12));
  EXPECT_EQ(display.generate_enabled, true);
  form->hide();
  form->show();
  // The stored layer 3 ("Layer 4") appears only when the form is shown again.
  EXPECT_EQ(form->LayerBox()->currentText(), "Layer 4");

  // A file that cannot be read is reported and leaves the maplet as it was.
  dialogs.open_paths.push_back(dir.File("missing.set"));
  Trigger(form->GeoOpenAction());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_NE(dialogs.errors[0].find("Cannot open file"), std::string::npos);
  // A read error leaves the set as it was, so the grid still shows tile 12.
  EXPECT_EQ(CellColour(5, 5), TileColour(12));

  // Cancel changes nothing.
  Trigger(form->GeoOpenAction());
  // With no path queued the dialog is cancelled, so no new error is raised and the stored tile
  // stays.
  EXPECT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(set.Slot(9, 9, 5, 5, 0).TileIndex, 12);
}

TEST_F(GeoEditTest, SaveWritesTheEditedSetAndOffersTheRememberedFile) {
  Open();
  ClickPalette(300);
  // Tile 300 under Auto-Layering goes into slot 5 of cells (0, 0) and (1, 0).
  DragGrid(0, 0, 1, 0);
  const std::string path = dir.File("drawn.set");
  dialogs.save_paths.push_back(path);
  Trigger(form->GeoSaveAction());
  ASSERT_TRUE(dialogs.errors.empty());
  EXPECT_EQ(form->GeoSaveAction()->toolTip(), " Save The Current Maplet Set.");
  ASSERT_EQ(dialogs.save_requests.size(), 1u);
  EXPECT_EQ(dialogs.save_requests[0].filter, "Quillmarch Pro Maplet Sets (*.set)|*.set");
  // The first save has no remembered file to offer.
  EXPECT_EQ(dialogs.save_requests[0].initial_file, "");

  MapletSet saved;
  // A full read returns every byte of the set.
  ASSERT_EQ(ReadMapletSetFile(path, saved), kMapletSetBytes);
  EXPECT_EQ(saved.Slot(1, 1, 1, 0, 5).TileIndex, 300);
  // The saved EditorTile byte is 300 & 0xFF = 44.
  EXPECT_EQ(saved.EditorTile(), 300 & 0xFF);

  // The second save starts on the file written, and a cancel still saves there.
  ClickPalette(7);
  DragGrid(4, 4, 4, 4);
  // No path is queued here, yet the set is still written to the file saved before.
  Trigger(form->GeoSaveAction());
  ASSERT_EQ(dialogs.save_requests.size(), 2u);
  EXPECT_EQ(dialogs.save_requests[1].initial_file, path);
  ASSERT_EQ(ReadMapletSetFile(path, saved), kMapletSetBytes);
  EXPECT_EQ(saved.Slot(1, 1, 4, 4, 2).TileIndex, 7);
}

TEST_F(GeoEditTest, NewAndOpenHighlightThePaletteTileTheSetNames) {
  // In the last case the stored tile 200 lies past the 100-tile set, so the palette falls back to
  // row 0.
  const struct {
    const char* name;
    int stored;
    int tiles;  // in the loaded tileset
    int shown;
  } cases[] = {
      {"a stored tile", 12, kFixtureTiles, 12},
      {"the blank tile", 0, kFixtureTiles, 0},
      {"a tile this tileset lacks", 200, 100, 0},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillFixtureTileset(tiles, c.tiles);
    // Refilling the tileset alone does not change the palette; TilesetChanged makes the form
    // rebuild it.
    form->TilesetChanged();
    MapletSet file;
    file.SetEditorPosition(1);
    file.SetEditorSection(1);
    file.SetEditorTile(static_cast<std::uint8_t>(c.stored));
    const std::string path = dir.File("tile.set");
    SaveMapletSetFile(file, path);
    // Choosing tile 7 before each Open makes a choice left over from before show up as a failure.
    ClickPalette(7);
    dialogs.open_paths.push_back(path);
    Trigger(form->GeoOpenAction());
    ASSERT_TRUE(dialogs.errors.empty());
    EXPECT_EQ(form->CurrentTile(), c.shown);
    QTableView* palette = form->GeoSymbolGrid();
    EXPECT_EQ(palette->currentIndex().row(), c.shown);
    const QRect row = palette->visualRect(palette->model()->index(c.shown, 0));
    // The highlight is a red outline, so the row's top-left pixel is pure red.
    EXPECT_EQ(Grab(palette).pixel(row.topLeft()), qRgb(255, 0, 0)) << "the highlighted row";
  }

  // New starts on the blank tile, whatever was chosen before.
  ClickPalette(7);
  Trigger(form->GeoNewAction());
  EXPECT_EQ(form->CurrentTile(), 0);
  EXPECT_EQ(form->GeoSymbolGrid()->currentIndex().row(), 0);
}

TEST_F(GeoEditTest, ASavedSetReopensOnItsPaletteTile) {
  Open();
  const std::string path = dir.File("round.set");
  // The set's byte holds tiles 0..255; a higher tile comes back less 256.
  for (const auto& [chosen, reopened] : {std::pair{44, 44}, std::pair{300, 44}}) {
    ClickPalette(chosen);
    dialogs.save_paths.push_back(path);
    Trigger(form->GeoSaveAction());
    // Moving off the tile before reopening proves that Open, not the earlier click, sets the tile
    // shown.
    ClickPalette(7);
    dialogs.open_paths.push_back(path);
    Trigger(form->GeoOpenAction());
    EXPECT_EQ(form->CurrentTile(), reopened) << chosen;
    DragGrid(1, 1, 1, 1);
    // Tile 44 is placed in its default slot 1 under Auto-Layering.
    EXPECT_EQ(set.Slot(1, 1, 1, 1, 1).TileIndex, reopened) << "a click places the tile shown";
  }
}

// The editor's edits are unsaved work: New and Open ask before they replace them.
TEST_F(GeoEditTest, NewAndOpenAskAboutEditsBeforeReplacingThem) {
  const std::string path = dir.File("asked.set");
  const struct {
    const char* name;
    Answer answer;
    std::optional<std::string> save_to;
    bool replaced;
  } cases[] = {
      {"cancel keeps the edits", Answer::Cancel, std::nullopt, false},
      {"yes with a cancelled save dialog and no file keeps them", Answer::Yes, std::nullopt, false},
      {"no drops them", Answer::No, std::nullopt, true},
      {"yes saves them first", Answer::Yes, path, true},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClickPalette(12);
    DragGrid(2, 3, 2, 3);
    ASSERT_TRUE(commands.Modified());
    dialogs.questions.clear();
    dialogs.answers.push_back(c.answer);
    // A nullopt save path stands for a cancelled save dialog.
    if (c.answer == Answer::Yes) dialogs.save_paths.push_back(c.save_to);
    Trigger(form->GeoNewAction());
    EXPECT_EQ(dialogs.questions,
              std::vector<std::string>{"The Maplet Set Has Been Modified. Do You Want To Save?"});
    // New empties the set only when the edits are dropped or saved first.
    EXPECT_EQ(set.Slot(1, 1, 2, 3, 1).TileIndex, c.replaced ? 0 : 12);
    EXPECT_EQ(commands.Modified(), !c.replaced);
    if (c.save_to) {
      MapletSet saved;
      ASSERT_EQ(ReadMapletSetFile(path, saved), kMapletSetBytes);
      EXPECT_EQ(saved.Slot(1, 1, 2, 3, 1).TileIndex, 12);
    }
  }

  // Choosing tiles and maplets is no edit; after a save nothing is asked either.
  dialogs.questions.clear();
  ClickPalette(5);
  // The section change and the palette click before it leave the set unmodified, so this New asks
  // nothing.
  QTest::keyClick(form->SectionBox(), Qt::Key_End);
  Trigger(form->GeoNewAction());
  DragGrid(0, 0, 0, 0);
  // No path is queued, so the save goes to the remembered file from the last case and clears the
  // flag before Open.
  Trigger(form->GeoSaveAction());  // the remembered file
  dialogs.open_paths.push_back(path);
  Trigger(form->GeoOpenAction());
  EXPECT_TRUE(dialogs.questions.empty());

  // Open asks before its file dialog; Cancel shows no dialog and keeps the edit.
  DragGrid(0, 0, 0, 0);
  // Counts the open dialogs shown so far, to check that Cancel shows no new one.
  const std::size_t dialogs_shown = dialogs.open_requests.size();
  dialogs.answers.push_back(Answer::Cancel);
  Trigger(form->GeoOpenAction());
  EXPECT_EQ(dialogs.questions.size(), 1u);
  EXPECT_EQ(dialogs.open_requests.size(), dialogs_shown);
  EXPECT_TRUE(commands.Modified());
}

TEST_F(GeoEditTest, PaletteShowsEveryTileAndOutlinesTheChosenOne) {
  Open();
  QTableView* palette = form->GeoSymbolGrid();
  EXPECT_EQ(palette->model()->rowCount(), kFixtureTiles);
  ClickPalette(2);
  // Scrolling to the top keeps rows 2 and 3 on screen for the grab.
  palette->scrollToTop();
  const QImage picture = Grab(palette);
  const QRect chosen = palette->visualRect(palette->model()->index(2, 0));
  const QRect other = palette->visualRect(palette->model()->index(3, 0));
  // The chosen row has a red outline around its tile picture; the other row's top-left pixel stays
  // white.
  EXPECT_EQ(picture.pixel(chosen.topLeft()), qRgb(255, 0, 0));
  EXPECT_EQ(picture.pixel(chosen.center()), TileColour(2));
  EXPECT_EQ(picture.pixel(other.topLeft()), qRgb(255, 255, 255));
  EXPECT_EQ(picture.pixel(other.center()), TileColour(3));
}

TEST_F(GeoEditTest, SelectedMapletCellsAreOutlinedFromOnePixelInsideToTheirLastPixel) {
  Open();
  DragGrid(1, 1, 2, 1);  // empty, white cells
  const QImage grid = Grab(form->GeoGrid());
  const int size = kGeoCellPixels;
  // Scans row 1 of the grid across columns 0..2. Cell 0 is unselected, while cells 1 and 2 are
  // selected.
  for (int y = size; y < 2 * size; ++y) {
    for (int x = 0; x < 3 * size; ++x) {
      const int cx = x % size, cy = y % size;
      const bool selected = x >= size;
      // The outline runs along pixel 1 and pixel size - 1 of each side, so row 0 and column 0 of a
      // selected cell stay white.
      const bool ring =
          cx >= 1 && cy >= 1 && (cx == 1 || cx == size - 1 || cy == 1 || cy == size - 1);
      ASSERT_EQ(grid.pixel(x, y), selected && ring ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
          << x << "," << y;
    }
  }
}

TEST_F(GeoEditTest, AnEmptyTilesetGivesAnEmptyWhitePalette) {
  tiles.Clear();
  set.SetSlot(1, 1, 2, 2, 0, {5, 0, 0});
  Open();
  EXPECT_EQ(form->GeoSymbolGrid()->model()->rowCount(), 0);
  const QImage palette = Grab(form->GeoSymbolGrid());
  // Samples every 7th row and 5th column of the palette viewport.
  for (int y = 0; y < palette.height(); y += 7)
    for (int x = 0; x < palette.width(); x += 5)
      ASSERT_EQ(palette.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
  // Tile 5 is stored but this tileset has no picture for it.
  EXPECT_EQ(CellColour(2, 2), qRgb(255, 0, 0));
  EXPECT_EQ(CellColour(3, 2), qRgb(255, 255, 255));
}

TEST_F(GeoEditTest, ATilesetChangeRelaysThePaletteAndRedrawsTheMaplet) {
  set.SetSlot(1, 1, 0, 0, 0, {150, 0, 0});
  Open();
  // Tile 200 exists only in the full fixture, so the shrink below removes it.
  ClickPalette(200);
  EXPECT_EQ(CellColour(0, 0), TileColour(150));

  FillFixtureTileset(tiles, 100);
  form->TilesetChanged();
  EXPECT_EQ(form->GeoSymbolGrid()->model()->rowCount(), 100);
  // Tile 200 is gone; the highlighted row 0 is what a click now places.
  EXPECT_EQ(form->CurrentTile(), 0);
  // Tile 150 is past the 100-tile set, so its cell paints as missing, in red.
  EXPECT_EQ(CellColour(0, 0), qRgb(255, 0, 0));

  FillFixtureTileset(tiles);
  form->TilesetChanged();
  EXPECT_EQ(form->GeoSymbolGrid()->model()->rowCount(), kFixtureTiles);
  // Restoring the full tileset draws tile 150 again without touching the set.
  EXPECT_EQ(CellColour(0, 0), TileColour(150));
}

TEST(MapletCellPicture, LayersStackWithTheirTransparency) {
  Tileset tiles;
  FillFixtureTileset(tiles, 4);
  // Tile 4: opaque red left half, transparent right half.
  PngImage half = PngImage::Blank(PngColorType::RGBA, 2, 2);
  for (int y = 0; y < 2; ++y) {
    half.Row(y)[0] = 255;
    half.AlphaRow(y)[0] = 255;
  }
  tiles.AddTile(std::move(half), {});
  MapletSet set;
  set.SetSlot(3, 2, 1, 1, 0, {1, 0, 0});
  // Slot 6 is drawn over slot 0.
  set.SetSlot(3, 2, 1, 1, 6, {4, 90, 20});  // rotation and effect are not drawn
  // The cell picture is 16 x 16, so x = 2 falls in tile 4's red half and x = 13 in its transparent
  // half, where tile 1 shows through.
  const QImage picture = MapletCellPicture(set, tiles, 3, 2, 1, 1, 16, 16);
  EXPECT_EQ(picture.pixel(2, 8), qRgb(255, 0, 0));
  EXPECT_EQ(picture.pixel(13, 8), TileColour(1));
}

}  // namespace
}  // namespace qm
