// The map routines as scripts call them: every range check with its error line,
// the values ignored without one, what is repainted, and what is left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/byte_stream.h"
#include "common/file_io.h"
#include "script/host/map_routines.h"
#include "script/host_fixture.h"
#include "testing/tileset_file.h"

namespace qm::script {
namespace {

using Lines = std::vector<std::string>;

// A view that records what it was asked to repaint.
class RecordingView : public HeadlessMapView {
 public:
  // Cells are kept in call order so a test can compare the exact list. RepaintMap and
  // TilesetChanged only count how often they are called.
  void InvalidateCell(GridCell cell) override { cells.push_back(cell); }
  void RepaintMap() override { ++repaints; }
  void TilesetChanged() override { ++tileset_changes; }
  std::vector<GridCell> cells;
  int repaints = 0;
  int tileset_changes = 0;
};

class HostMapTest : public testing::HostTest {
 protected:
  // Attached after the base fixture's windows. It keeps the same queued dialogs and adds this
  // recording view, so map routines report their repaints here.
  HostMapTest() {
    ScriptWindows w;
    w.dialogs = &dialogs;
    w.tiles = &dialogs;
    w.view = &view;
    host.Attach(w);
  }
  // Only the error lines of the last run (without the compile and result lines).
  Lines Errors(const Lines& messages) {
    Lines errors;
    for (const auto& line : messages)
      if (line != "Compilation Successful" && line != "Execution Complete") errors.push_back(line);
    return errors;
  }
  // Inserted at index 1 with ID 7. LevelIdAddInsertAndDelete reads this 7 back, and the level box
  // lists it under the title "Second".
  void AddSecondLevel() {
    auto level = std::make_unique<TMap>("Second");
    level->SetLevelID(7);
    document.InsertLevel(1, std::move(level));
  }
  RecordingView view;
};

// A slot as stored: tile 3, rotation field 10, effect 7. The rotation field holds half the
// degrees, so Map reads it back as 20.
constexpr LayerSlot kStart{3, 10, 7};

// MapSet takes x, y, level, layer, datatype and value, with x and y from 1 to 72. A bad position,
// level or tile index is an error and repaints nothing. A bad datatype is an error but still
// repaints. A rotation or effect out of range is dropped silently and still repaints. A rotation
// of 91 is stored as 45 (halved, rounded down) and 360 as 180.
TEST_F(HostMapTest, MapSetWritesOrIgnoresEachFieldByItsRange) {
  AddSecondLevel();
  struct Case {
    const char* statement;
    LayerSlot after;
    bool error;
    bool repainted;
  };
  const Case cases[] = {
      {"MapSet(5, 6, 1, 2, TileIndex, 4)", {4, 10, 7}, false, true},
      {"MapSet(5, 6, 1, 2, TileIndex, 0)", {0, 10, 7}, false, true},
      {"MapSet(5, 6, 1, 2, TileIndex, Tilecount)", kStart, true, false},
      {"MapSet(5, 6, 1, 2, TileIndex, -1)", kStart, true, false},
      {"MapSet(5, 6, 1, 2, TileRotation, 91)", {3, 45, 7}, false, true},
      {"MapSet(5, 6, 1, 2, TileRotation, 360)", {3, 180, 7}, false, true},
      {"MapSet(5, 6, 1, 2, TileRotation, 361)", kStart, false, true},
      {"MapSet(5, 6, 1, 2, TileRotation, -2)", kStart, false, true},
      {"MapSet(5, 6, 1, 2, TileEffect, 55)", {3, 10, 55}, false, true},
      {"MapSet(5, 6, 1, 2, TileEffect, 255)", {3, 10, 255}, false, true},
      {"MapSet(5, 6, 1, 2, TileEffect, 256)", kStart, false, true},
      {"MapSet(5, 6, 1, 2, TileEffect, -1)", kStart, false, true},
      {"MapSet(5, 6, 1, 2, 7, 1)", kStart, true, true},
      {"MapSet(5, 6, 1, 2, TileAll, 0)", kStart, true, true},
      {"MapSet(73, 6, 1, 2, TileIndex, 1)", kStart, true, false},
      {"MapSet(0, 6, 1, 2, TileIndex, 1)", kStart, true, false},
      {"MapSet(5, 73, 1, 2, TileIndex, 1)", kStart, true, false},
      {"MapSet(5, 6, 1, 8, TileIndex, 1)", kStart, true, false},
      {"MapSet(5, 6, 1, -1, TileIndex, 1)", kStart, true, false},
      {"MapSet(5, 6, LevelCount, 2, TileIndex, 1)", kStart, true, false},
      {"MapSet(5, 6, -1, 2, TileIndex, 1)", kStart, true, false},
  };
  for (const Case& c : cases) {
    // Each case starts from the same slot and an empty repaint list, so one case's result cannot
    // leak into the next.
    document.Level(1).SetSlot(5, 6, 2, kStart);
    view.cells.clear();
    const Lines errors = Errors(Run(std::string("  ") + c.statement + ";"));
    EXPECT_EQ(document.Level(1).Slot(5, 6, 2), c.after) << c.statement;
    EXPECT_EQ(errors, c.error
                          ? Lines{"Index Out Of Range In Line 3: " + std::string(c.statement) + ";"}
                          : Lines{})
        << c.statement;
    // Level 1 is not the current one: the grid cell is repainted all the same.
    const std::vector<GridCell> repainted =
        c.repainted ? std::vector<GridCell>{GridCell{4, 5}} : std::vector<GridCell>{};
    // Map cell (5, 6) is grid cell (4, 5): the view's grid is 0-based.
    EXPECT_EQ(view.cells, repainted) << c.statement;
  }
  // No MapSet changes the document's modified flag, whether it succeeded or not.
  EXPECT_FALSE(document.Modified());
}

// On any range error, Map returns 0, so the console shows 0 alongside the error line. Rotation
// comes back doubled: the stored 45 reads as 90.
TEST_F(HostMapTest, MapReadsEachFieldAndReportsWhatIsOutOfRange) {
  document.Level(0).SetSlot(5, 6, 2, kStart);
  document.Level(0).SetSlot(1, 1, 0, {0, 45, 0});
  struct Case {
    const char* expression;
    int value;
    bool error;
  };
  const Case cases[] = {
      {"Map(5, 6, 0, 2, TileIndex)", 3, false},
      {"Map(5, 6, 0, 2, TileRotation)", 20, false},
      {"Map(1, 1, 0, 0, TileRotation)", 90, false},
      {"Map(5, 6, 0, 2, TileEffect)", 7, false},
      {"Map(5, 6, 0, 2, TileAll)", 0, true},
      {"Map(5, 6, 0, 2, -1)", 0, true},
      {"Map(73, 6, 0, 2, TileIndex)", 0, true},
      {"Map(0, 6, 0, 2, TileIndex)", 0, true},
      {"Map(5, 0, 0, 2, TileIndex)", 0, true},
      {"Map(5, 6, 0, 8, TileIndex)", 0, true},
      {"Map(5, 6, LevelCount, 2, TileIndex)", 0, true},
  };
  for (const Case& c : cases) {
    const std::string statement = std::string("Writeln(IntToStr(") + c.expression + "));";
    const Lines errors = Errors(Run(statement));
    // Only this run's lines are expected, so the console holds nothing from earlier runs.
    EXPECT_EQ(Console(), std::to_string(c.value)) << c.expression;
    EXPECT_EQ(errors, c.error ? Lines{"Index Out Of Range In Line 3: " + statement} : Lines{})
        << c.expression;
  }
}

// LevelClr clears one field in every cell and layer of the chosen level only. Datatypes 4 and -1
// do nothing and report nothing. Reserved cell data and the level's tail bytes are left as they
// were.
TEST_F(HostMapTest, LevelClrEmptiesTheChosenFieldOnlyAndKeepsTheTail) {
  AddSecondLevel();
  struct Case {
    const char* datatype;
    LayerSlot after;
  };
  const Case cases[] = {{"TileIndex", {0, 10, 7}},
                        {"TileRotation", {3, 0, 7}},
                        {"TileEffect", {3, 10, 0}},
                        {"TileAll", {0, 0, 0}},
                        {"4", kStart},
                        {"-1", kStart}};
  for (const Case& c : cases) {
    for (int level = 0; level < 2; ++level) {
      TMap& map = document.Level(level);
      // Cells on the anti-diagonal (1,72), (40,33) and (72,1) in every layer. The reserved value
      // goes on (40,33), so a cleared cell also has its reserved data checked.
      for (int x : {1, 40, 72})
        for (int layer = 0; layer < kLayerCount; ++layer) map.SetSlot(x, 73 - x, layer, kStart);
      map.SetCellReserved(40, 33, 0xBEEF);
    }
    // Set before the tail is copied, so the comparison covers the level as it stands after these
    // changes.
    document.Level(0).SetBackgroundTile(4);
    document.Level(0).SetLayerVisible(3, false);
    const std::vector<std::uint8_t> tail_before(document.Level(0).Tail().begin(),
                                                document.Level(0).Tail().end());
    EXPECT_EQ(Errors(Run(std::string("LevelClr(0, ") + c.datatype + ");")), Lines{}) << c.datatype;
    for (int x : {1, 40, 72}) {
      for (int layer = 0; layer < kLayerCount; ++layer) {
        EXPECT_EQ(document.Level(0).Slot(x, 73 - x, layer), c.after) << c.datatype;
        EXPECT_EQ(document.Level(1).Slot(x, 73 - x, layer), kStart) << c.datatype;
      }
    }
    EXPECT_EQ(document.Level(0).CellReserved(40, 33), 0xBEEF);
    EXPECT_TRUE(
        std::equal(tail_before.begin(), tail_before.end(), document.Level(0).Tail().begin()));
  }
  // A level index equal to LevelCount is out of range. None of the runs in this test asked for a
  // full repaint.
  EXPECT_EQ(Errors(Run("LevelClr(LevelCount, TileAll);")),
            Lines{"Index Out Of Range In Line 3: LevelClr(LevelCount, TileAll);"});
  EXPECT_EQ(view.repaints, 0);
}

TEST_F(HostMapTest, LevelSetMovesTheLevelBoxButNotTheView) {
  AddSecondLevel();
  EXPECT_EQ(Errors(Run("LevelSet(LevelCount);\nLevelSet(-1);")),
            (Lines{"Index Out Of Range In Line 3: LevelSet(LevelCount);",
                   "Index Out Of Range In Line 4: LevelSet(-1);"}));
  EXPECT_EQ(document.CurrentLevel(), 0);
  Run("LevelSet(1); Writeln(IntToStr(LevelIndex));");
  EXPECT_EQ(Console(), "1");
  EXPECT_EQ(document.CurrentLevel(), 1);
  // The level box is refilled with the titles and its selection moves to 1. The first level has
  // the default title "Level 1".
  EXPECT_EQ(view.level_titles, (Lines{"Level 1", "Second"}));
  EXPECT_EQ(view.selected_level, 1);
  EXPECT_EQ(view.repaints, 0);
}

TEST_F(HostMapTest, LevelIdAddInsertAndDelete) {
  AddSecondLevel();
  // With two levels, index 2 reports "Invalid Level Index" and prints 0. The quoted line holds
  // both statements because they share a line.
  EXPECT_EQ(Errors(Run("Writeln(IntToStr(LevelID(1))); Writeln(IntToStr(LevelID(2)));")),
            Lines{"Invalid Level Index In Line 3: Writeln(IntToStr(LevelID(1))); "
                  "Writeln(IntToStr(LevelID(2)));"});
  EXPECT_EQ(Console(), "7|0");

  // LevelAdd appends a level and makes it current, giving "3 2". After LevelSet(1), LevelInsert
  // inserts at index 1 and makes it current, giving "4 1" and pushing "Second" to index 2. Each of
  // the two calls repaints once.
  Run("LevelAdd; Writeln(IntToStr(LevelCount) + ' ' + IntToStr(LevelIndex));"
      "LevelSet(1); LevelInsert; Writeln(IntToStr(LevelCount) + ' ' + IntToStr(LevelIndex));");
  EXPECT_EQ(Console(), "3 2|4 1");
  EXPECT_EQ(document.Level(2).Title(), "Second");
  EXPECT_EQ(view.repaints, 2);

  // Delete asks nothing: the current level goes, and the last one becomes current.
  Run("LevelDelete; Writeln(IntToStr(LevelCount) + ' ' + IntToStr(LevelIndex));");
  EXPECT_EQ(Console(), "3 2");
  EXPECT_EQ(document.Level(1).Title(), "Second");
  // Four deletes from three levels leave one: the last level is kept, and no error goes to the
  // windows' nobody.errors list.
  Run("LevelDelete; LevelDelete; LevelDelete; LevelDelete; Writeln(IntToStr(LevelCount));");
  EXPECT_EQ(Console(), "1");
  EXPECT_TRUE(windows().nobody.errors.empty());
  EXPECT_FALSE(document.Modified());
}

// The limit turns the endless loop into a runtime error. The two messages are the compile line and
// the error, with no "Execution Complete" line, and the count stays at 4.
TEST_F(HostMapTest, LevelAddPastTheLimitIsARuntimeError) {
  document.SetLevelLimit(4);
  const Lines messages = Run("while True do LevelAdd;");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(
      messages[1].rfind("Runtime Error: This map already has 4 levels, the most a map may have", 0),
      0u)
      << messages[1];
  EXPECT_EQ(document.LevelCount(), 4);
}

TEST_F(HostMapTest, LayerChoiceAndVisibility) {
  const Lines errors =
      Errors(Run("LayerSet(8); Writeln(IntToStr(LayerIndex));\n"
                 "LayerSet(9); Writeln(IntToStr(LayerIndex));\n"
                 "LayerSet(0); Writeln(IntToStr(LayerIndex));\n"
                 "LayerHide(7); Writeln(BoolToStr(LayerVisible(7)));\n"
                 "LayerShow(7); Writeln(BoolToStr(LayerVisible(7)));\n"
                 "Writeln(BoolToStr(LayerVisible(8)));\n"
                 "LayerHide(8); LayerShow(-1);"));
  EXPECT_EQ(Console(), "8|8|0|False|True|False");
  EXPECT_EQ(errors,
            (Lines{"Index Out Of Range In Line 4: LayerSet(9); Writeln(IntToStr(LayerIndex));",
                   "Index Out Of Range In Line 8: Writeln(BoolToStr(LayerVisible(8)));",
                   "Index Out Of Range In Line 9: LayerHide(8); LayerShow(-1);",
                   "Index Out Of Range In Line 9: LayerHide(8); LayerShow(-1);"}));
  EXPECT_EQ(view.layer_choice, 0);
  EXPECT_EQ(view.repaints, 0);
}

// Selection values come out 1-based: the view's {3, 4, 10, 20} reads as 4,5,11,21. The zoom limits
// are cell sizes of 8 and 192.
TEST_F(HostMapTest, ViewZoomAndSelection) {
  document.Header().SetCellSize(32);
  view.selection = {3, 4, 10, 20};
  Run("ViewZoomMin; Writeln(IntToStr(SelectionLeft) + ',' + IntToStr(SelectionTop) + ',' + "
      "IntToStr(SelectionRight) + ',' + IntToStr(SelectionBottom));");
  EXPECT_EQ(Console(), "4,5,11,21");
  EXPECT_EQ(view.cell_size, 8);
  Run("ViewZoomMax; ViewRefresh;");
  EXPECT_EQ(view.cell_size, 192);
  // Zooming does not count as a repaint; only ViewRefresh does, once.
  EXPECT_EQ(view.repaints, 1);
  // Only the view zooms: the map's stored cell size waits for the next save.
  EXPECT_EQ(document.Header().CellSize(), 32);
  EXPECT_FALSE(document.Modified());
}

TEST_F(HostMapTest, MapNameAndMapPath) {
  struct Case {
    const char* file;
    const char* name;
    const char* path;
  };
  // MapName is the file's name up to its first dot, so "castle.old.map" gives "castle" and a name
  // with no dot gives an empty name. MapPath keeps the trailing slash, and a dot in a directory
  // such as "/a.b/" does not count.
  const Case cases[] = {{"/maps/castle.map", "castle", "/maps/"},
                        {"/maps/castle.old.map", "castle", "/maps/"},
                        {"/maps/readme", "", "/maps/"},
                        {"/a.b/readme", "", "/a.b/"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    document.SetDocumentFileName(c.file);
    Run("Writeln('[' + MapName + ']'); Writeln('[' + MapPath + ']');");
    EXPECT_EQ(Console(), std::string("[") + c.name + "]|[" + c.path + "]") << c.file;
  }
}

// MapSave stores the file name and sets a caption ending in it. MapNew clears the map and name but
// keeps the caption and does not repaint. MapOpen loads the saved tile 4 back and repaints once.
TEST_F(HostMapTest, MapSaveOpenAndNewGoThroughTheDocumentCommands) {
  const std::string file = dir.File("saved.map");
  Run("MapSet(2, 3, 0, 1, TileIndex, 4); MapSave('" + file + "');");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(document.DocumentFileName(), file);
  EXPECT_EQ(view.caption, "Quillmarch Pro - saved.map");
  Run("MapNew; Writeln(IntToStr(Map(2, 3, 0, 1, TileIndex)) + '[' + MapName + ']');");
  EXPECT_EQ(Console(), "0[]");
  // New alone: the caption stays and the view is not redrawn.
  EXPECT_EQ(view.caption, "Quillmarch Pro - saved.map");
  const int repaints = view.repaints;
  EXPECT_EQ(repaints, 0);
  Run("MapOpen('" + file + "'); Writeln(IntToStr(Map(2, 3, 0, 1, TileIndex)) + MapName);");
  EXPECT_EQ(Console(), "4saved");
  EXPECT_EQ(view.repaints, 1);
  EXPECT_FALSE(document.Modified());

  // A save that fails ends the run with the writer's message; the script may catch it.
  const Lines messages = Run("MapSave('" + dir.File("no/such/dir/x.map") + "');");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].find("Runtime Error: Cannot create file"), std::string::npos)
      << messages[1];
}

// Map edits, levels, layers and zoom leave the modified flag as they found it, true or false, and
// never touch the undo buffer. The maplet set starts default-constructed.
TEST_F(HostMapTest, ModifiedOnlyChangesThroughTheFileRoutines) {
  maplets = ::qm::MapletSet();
  std::vector<std::uint8_t> undo(document.UndoBuffer().Bytes().begin(),
                                 document.UndoBuffer().Bytes().end());
  document.SetModified(true);
  Run("MapSet(1, 1, 0, 0, TileIndex, 2); LevelClr(0, TileAll); LevelAdd; LevelRandom; "
      "LayerHide(2); LevelSet(0); LevelDelete; ViewZoomMax;");
  EXPECT_TRUE(document.Modified());
  document.SetModified(false);
  Run("MapSet(1, 1, 0, 0, TileIndex, 2); LevelAdd; LevelRandom;");
  EXPECT_FALSE(document.Modified());
  EXPECT_TRUE(std::equal(undo.begin(), undo.end(), document.UndoBuffer().Bytes().begin()));
}

TEST_F(HostMapTest, LevelRandomFillsTheCurrentLevelWithoutRepainting) {
  // Every seventh byte of the maplet data is set to 1 so LevelRandom has something to place.
  for (std::size_t i = 0; i < maplets.Bytes().size(); i += 7) maplets.Bytes()[i] = 1;
  AddSecondLevel();
  document.SetCurrentLevel(1);
  Run("LevelRandom;");
  // Only the current level, 1, gets cells; level 0 stays all zero, and nothing is repainted.
  const auto cells = document.Level(1).Cells();
  EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](std::uint8_t b) { return b != 0; }));
  const auto untouched = document.Level(0).Cells();
  EXPECT_TRUE(
      std::all_of(untouched.begin(), untouched.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(view.repaints, 0);
}

// Saves a tileset of the given number of blank 4×4 tiles to path.
void WriteTilesetFile(const std::string& path, int tiles) {
  Tileset tileset;
  testing::FillTileset(tileset, tiles);
  qm::testing::SaveTilesetFile(tileset, path);
}

// Only the file name of the argument is used, and it is looked up in the Tilesets folder under the
// program directory. tileset_changes counts loads that succeed.
TEST_F(HostMapTest, TilesetsLoadFromTheProgramsTilesetsFolderByName) {
  std::filesystem::create_directories(dir.File("Tilesets"));
  WriteTilesetFile(dir.File("Tilesets/dungeon.qts"), 9);

  // A full path elsewhere still names the file in the Tilesets folder.
  Run("TileCustomTileset('/somewhere/else/dungeon.qts'); Writeln(IntToStr(Tilecount));");
  EXPECT_EQ(Console(), "9");
  EXPECT_EQ(view.tileset_changes, 1);

  std::filesystem::remove(dir.File("Tilesets/dungeon.qts"));
  // If the file is missing, the current tileset and its file name stay as they were, and the error
  // names only the file.
  const Lines errors = Errors(Run("TileCustomTileset('/somewhere/else/dungeon.qts');"));
  EXPECT_EQ(errors, Lines{"Tileset (dungeon.qts) Not Found In Line 3: "
                          "TileCustomTileset('/somewhere/else/dungeon.qts');"});
  EXPECT_EQ(tileset.TileCount(), 9);
  EXPECT_EQ(tileset.TilesetFileName(), "dungeon.qts");

  // No default tileset: nothing happens and nothing is said.
  EXPECT_EQ(Errors(Run("TileDefaultTileset; Writeln(IntToStr(Tilecount));")), Lines{});
  EXPECT_EQ(Console(), "9");
  WriteTilesetFile(dir.File("Tilesets/default.qts"), 2);
  Run("TileDefaultTileset; Writeln(IntToStr(Tilecount));");
  EXPECT_EQ(Console(), "2");
  EXPECT_EQ(view.tileset_changes, 2);
}

// Cutting 400 bytes off the end breaks the last tile's image. The load fails with a runtime error,
// yet the view is still told once that the tileset changed.
TEST_F(HostMapTest, BrokenTilesetIsARuntimeErrorAndTheViewDropsItsTiles) {
  std::filesystem::create_directories(dir.File("Tilesets"));
  WriteTilesetFile(dir.File("Tilesets/broken.qts"), 3);
  // Cut into the last tile's image.
  std::filesystem::resize_file(dir.File("Tilesets/broken.qts"),
                               std::filesystem::file_size(dir.File("Tilesets/broken.qts")) - 400);
  const Lines messages = Run("TileCustomTileset('broken.qts');");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].rfind("Runtime Error: Tileset \"broken.qts\"", 0), 0u) << messages[1];
  EXPECT_EQ(view.tileset_changes, 1);
}

// An empty caption is replaced by "Tile Selector". Answers come from the queue in order.
TEST_F(HostMapTest, TileSelectCaptionsAndAnswers) {
  dialogs.tiles = {2, 0};
  Run("Writeln(IntToStr(TileSelect(''))); Writeln(IntToStr(TileSelect('Pick a wall')));");
  EXPECT_EQ(Console(), "2|0");
  EXPECT_EQ(dialogs.asked, (Lines{"tiles Tile Selector", "tiles Pick a wall"}));
}

TEST_F(HostMapTest, DiceAndRandomStayInTheirRanges) {
  // The range variables are globals, so they start at zero. That is why only lo and rlo are set
  // high first.
  Run(R"(lo := 1000; rlo := 1000;
  for i := 1 to 3000 do begin
    d := Dice(3, 6, 2);
    if d < lo then lo := d;
    if d > hi then hi := d;
    r := Random(10);
    if r < rlo then rlo := r;
    if r > rhi then rhi := r;
  end;
  Writeln(IntToStr(lo) + '..' + IntToStr(hi) + ' ' + IntToStr(rlo) + '..' + IntToStr(rhi));
  Writeln(IntToStr(Dice(0, 6, 2)) + ' ' + IntToStr(Dice(2, 1, 0)) + ' ' + IntToStr(Dice(-3, 6, 4)));
  Writeln(IntToStr(Random(0)) + ' ' + IntToStr(Random(-5)) + ' ' + IntToStr(Random(1)));
  Randomize;)",
      "var i, d, r, hi, rhi, lo, rlo: Integer;\n");
  // Three six-sided dice plus 2 span 5 to 20, and Random(10) spans 0 to 9. A die count of zero or
  // less rolls nothing and leaves only the modifier (2, 4). Dice(2, 1, 0) is two ones. Random of
  // 0, -5 or 1 gives 0.
  EXPECT_EQ(Console(), "5..20 0..9|2 2 4|0 0 0");
}

}  // namespace
}  // namespace qm::script

namespace qm::script {
namespace {

// A roll of a billion dice is one statement: it looks around now and then, ends
// early when the run is being stopped, and wraps its sum like a script integer.
TEST(RollDice, LongRollsGiveWayToAStopAndWrapTheirSum) {
  RandomSource random(3);
  int asked = 0;
  // The callback returns false on its third call, so the roll stops early after far fewer than a
  // billion dice.
  const int partial = RollDice(random, 1000000000, 6, 0, [&] { return ++asked < 3; });
  EXPECT_EQ(asked, 3);
  EXPECT_GE(partial, 3 * 1048575);
  // Both bounds fit between 3×1,048,575 and 3×1,048,576 dice of one to six each, so the stop check
  // comes about once every 2^20 dice.
  EXPECT_LE(partial, 6 * 3 * 1048576);
  // One die of one side plus 2147483647 makes 2147483648, which wraps as a 32-bit integer to
  // -2147483648.
  EXPECT_EQ(RollDice(random, 1, 1, 2147483647), -2147483648);
}

}  // namespace
}  // namespace qm::script
