// qmtool export end to end: a map file and the default tileset of the build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/file_io.h"
#include "common/user_interaction.h"
#include "document/map_file.h"
#include "output/image_export.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Answers every question with Cancel or no, and turns any error that LoadTileset shows into a test
// failure.
class QuietDialogs : public UserDialogs {
 public:
  Answer AskYesNoCancel(const std::string&) override { return Answer::Cancel; }
  bool AskYesNo(const std::string&) override { return false; }
  void ShowError(const std::string& message) override { ADD_FAILURE() << message; }
};

class QmtoolExportTest : public ::testing::Test {
 protected:
  // The test is skipped when the build has no default tileset; otherwise a two-level map is
  // written for qmtool to read.
  void SetUp() override {
    if (!fs::exists(fs::path(QM_BIN_DIR) / "Tilesets" / "default.qts")) {
      GTEST_SKIP() << "no default tileset in " << QM_BIN_DIR;
    }
    // The process id in the name keeps tests running in parallel from sharing one directory.
    dir_ = fs::path(testing::TempDir()) / ("qmtool_export_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    MapDocument document;
    std::vector<std::unique_ptr<TMap>> levels;
    for (int i = 0; i < 2; ++i) {
      auto level = std::make_unique<TMap>("Level");
      for (int x = 1; x <= MapSize; ++x) {
        for (int y = 1; y <= MapSize; ++y) {
          // The floor tile 1 + (x + y + i) % 5 cycles through tiles 1..5 and is shifted by one on
          // level 1, so the two levels differ.
          level->SetSlot(x, y, 0, {static_cast<std::uint16_t>(1 + (x + y + i) % 5), 0, 0});
          if (x % 7 == 0) level->SetSlot(x, y, 2, {14, 45, 25});  // turned wall section
        }
      }
      if (i == 1) level->SetLayerVisible(2, false);  // "Layer 3" unchecked on this level
      levels.push_back(std::move(level));
    }
    document.ReplaceLevels(std::move(levels));
    document.Header() = NewMapHeader(16);
    // The map is saved with 16-pixel cells, the size export uses when no --cell-size is given.
    SaveMapFile(document, Map(), 16);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string Map() const { return (dir_ / "test.map").string(); }
  std::string Out(const std::string& name) const { return (dir_ / name).string(); }
  // Runs qmtool export with stdout and stderr sent to files in dir_, and returns its exit code, or
  // -1 if it did not exit normally.
  int Run(const std::string& args) const {
    const std::string command = std::string(QM_BIN_DIR) + "/qmtool export " + args + " >" +
                                (dir_ / "stdout").string() + " 2>" + (dir_ / "stderr").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

TEST_F(QmtoolExportTest, WritesTheLevelAsTheCoreRendersIt) {
  ASSERT_EQ(Run(Map() + " " + Out("l1.png") + " --level 1"), 0);
  const PngImage written = PngImage::LoadFile(Out("l1.png"));
  // The map's CellSize (16) is the default.
  ASSERT_EQ(written.Width(), 72 * 16);
  ASSERT_EQ(written.Height(), 72 * 16);

  Tileset tileset;
  QuietDialogs dialogs;
  ASSERT_TRUE(LoadTileset(tileset, "default.qts", QM_BIN_DIR, dialogs));
  // The expected picture is the same level rendered by RenderRegionPicture at 16 pixels a cell;
  // rows are compared at 3 bytes a pixel.
  const LoadedMap map = LoadMapFile(Map(), NewMapHeader(32));
  const ExportPicture want = RenderRegionPicture(*map.levels[1], tileset, kWholeLevel, 16);
  for (int y = 0; y < want.height; ++y) {
    ASSERT_EQ(std::memcmp(written.Row(y), want.Row(y), 3 * static_cast<std::size_t>(want.width)), 0)
        << "row " << y;
  }
}

TEST_F(QmtoolExportTest, LayerUncheckedOnALevelIsLeftOutOfItsPictureOnly) {
  ASSERT_EQ(Run(Map() + " " + Out("hidden.png") + " --level 1 --cell-size 8"), 0);
  ASSERT_EQ(Run(Map() + " " + Out("shown.png") + " --level 0 --cell-size 8"), 0);
  Tileset tileset;
  QuietDialogs dialogs;
  ASSERT_TRUE(LoadTileset(tileset, "default.qts", QM_BIN_DIR, dialogs));
  const LoadedMap map = LoadMapFile(Map(), NewMapHeader(32));
  // Level 1 as it would look with its third layer emptied instead of hidden.
  TMap bare = *map.levels[1];
  bare.SetLayerVisible(2, true);
  // Emptying layer 2 in every cell gives the picture that the hidden layer should leave.
  for (int x = 1; x <= MapSize; ++x)
    for (int y = 1; y <= MapSize; ++y) bare.SetSlot(x, y, 2, {});
  const ExportPicture want = RenderRegionPicture(bare, tileset, kWholeLevel, 8);
  const PngImage hidden = PngImage::LoadFile(Out("hidden.png"));
  for (int y = 0; y < want.height; ++y) {
    ASSERT_EQ(std::memcmp(hidden.Row(y), want.Row(y), 3 * static_cast<std::size_t>(want.width)), 0)
        << "row " << y;
  }
  // Level 0 keeps the layer: its wall columns differ from the bare floor.
  const PngImage shown = PngImage::LoadFile(Out("shown.png"));
  const ExportPicture with_layer = RenderRegionPicture(*map.levels[0], tileset, kWholeLevel, 8);
  // Pixel row 4 lies in the first row of 8-pixel cells and crosses wall column 7.
  EXPECT_EQ(std::memcmp(shown.Row(4), with_layer.Row(4), 3 * static_cast<std::size_t>(want.width)), 0);
  EXPECT_TRUE(map.levels[0]->LayerVisible(2));
}

TEST_F(QmtoolExportTest, RegionCellSizeAndQuarters) {
  ASSERT_EQ(Run(Map() + " " + Out("r.jpg") + " --region 2,3,4,3 --cell-size 8"), 0);
  ASSERT_EQ(Run(Map() + " " + Out("r.bmp") + " --region 2,3,4,3 --cell-size 8"), 0);
  // Region columns 2..4 of row 3 are 3 x 1 cells, so 24 x 8 pixels. 24 x 3 = 72 bytes a row is
  // already a multiple of 4, so rows need no padding after the 54-byte header.
  EXPECT_EQ(fs::file_size(Out("r.bmp")), 54u + 8 * 72);  // 24 x 8 pixels, 72-byte rows
  // At 2 pixels a cell the 72-cell level is 144 pixels square, so each quarter is 72 x 72; the
  // files are q.png with A to D added to the name.
  ASSERT_EQ(Run(Map() + " " + Out("q.png") + " --quarters --cell-size 2"), 0);
  for (const char* name : {"qA.png", "qB.png", "qC.png", "qD.png"}) {
    const PngImage quarter = PngImage::LoadFile(Out(name));
    EXPECT_EQ(quarter.Width(), 72);
    EXPECT_EQ(quarter.Height(), 72);
  }
}

// Without --cell-size a level exports at the size the editor shows the map at:
// the stored one, off the zoom ladder too, and the smallest step for 0.
TEST_F(QmtoolExportTest, TheDefaultCellSizeIsTheOneTheEditorOpensTheMapAt) {
  for (const int stored : {24, 0, 192}) {
    {
      // The fstream sits in its own block, so the byte is written and the file closed before
      // qmtool reads it.
      std::fstream map(Map(), std::ios::in | std::ios::out | std::ios::binary);
      map.seekp(258);  // the header's cell size byte
      map.put(static_cast<char>(stored));
    }
    ASSERT_EQ(Run(Map() + " " + Out("d.png") + " --region 1,1,2,1"), 0) << stored;
    const PngImage written = PngImage::LoadFile(Out("d.png"));
    // A stored 0 must export at 8 pixels; 24 and 192 export as stored.
    const int shown = stored == 0 ? 8 : stored;
    EXPECT_EQ(written.Width(), 2 * shown) << stored;
    EXPECT_EQ(written.Height(), shown) << stored;
  }
}

TEST_F(QmtoolExportTest, BadArgumentsFailWithAMessageAndNoFile) {
  // Each case must fail: an unused extension, no extension, a level past the two saved, a zero
  // cell size, a region past 72 or reversed or short, a missing tileset, --quarters with --region,
  // and a map that does not exist.
  const std::string cases[] = {
      Map() + " " + Out("x.gif"),
      Map() + " " + Out("x"),
      Map() + " " + Out("x.png") + " --level 2",
      Map() + " " + Out("x.png") + " --cell-size 0",
      Map() + " " + Out("x.png") + " --region 1,1,73,2",
      Map() + " " + Out("x.png") + " --region 3,1,2,2",
      Map() + " " + Out("x.png") + " --region 1,1,2",
      Map() + " " + Out("x.png") + " --tileset missing.qts",
      Map() + " " + Out("x.png") + " --quarters --region 1,1,5,5",
      Out("none.map") + " " + Out("x.png"),
  };
  for (const std::string& args : cases) {
    EXPECT_NE(Run(args), 0) << args;
    EXPECT_GT(fs::file_size(dir_ / "stderr"), 0u) << args;
    // None of the three output names may exist after any case.
    EXPECT_FALSE(fs::exists(Out("x.png")) || fs::exists(Out("x.gif")) || fs::exists(Out("x")))
        << args;
  }
}

}  // namespace
}  // namespace qm
