// The sample scripts of the program's Scripts folder run clean without a window,
// and do what they say on a real map.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/map_file.h"
#include "testing/qmtool_runner.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

using testing::Qmtool;
using testing::TempDir;

// The sample scripts sit in a Scripts folder beside the qmtool binary.
const std::string kScripts = std::string(QM_BIN_DIR) + "/Scripts/";

TEST(SampleScripts, EachRunsCleanWithEveryQuestionCancelled) {
  TempDir dir;
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kScripts)) {
    if (entry.path().extension() != ".run") continue;
    ++found;
    // With /dev/null as input, every question a sample asks is cancelled.
    const auto run = Qmtool("run " + entry.path().string() + " --seed 5 </dev/null", dir);
    EXPECT_EQ(run.status, 0) << entry.path();
    EXPECT_EQ(run.err, "Compilation Successful\nExecution Complete\n") << entry.path();
  }
  // At least three samples must be found, so an empty or missing folder cannot pass the loop
  // trivially.
  EXPECT_GE(found, 3);
}

TEST(SampleScripts, ThreeFloorsThenTheirTileUsage) {
  TempDir dir;
  // The two answer lines are read in turn by the script's two questions.
  testing::WriteBytes(dir.File("answers.txt"), {'o', 'k', '\n', '5', '\n'});
  const auto made = Qmtool("run " + kScripts + "ThreeFloorDungeon.run --seed 9 --save " +
                               dir.File("dungeon.map") + " <" + dir.File("answers.txt"),
                           dir);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "Compilation Successful\nExecution Complete\n");
  const LoadedMap map = LoadMapFile(dir.File("dungeon.map"), MapHeader());
  ASSERT_EQ(map.levels.size(), 3u);
  // The stairs are on the same cell of every floor.
  int stairs_cells = 0;
  // Counts the cells whose layer 7 holds tile 5 on all three floors; exactly one such cell means
  // the stairs line up.
  for (int x = 1; x <= MapSize; ++x)
    for (int y = 1; y <= MapSize; ++y)
      if (map.levels[0]->TileIndex(x, y, 7) == 5 && map.levels[1]->TileIndex(x, y, 7) == 5 &&
          map.levels[2]->TileIndex(x, y, 7) == 5)
        ++stairs_cells;
  EXPECT_EQ(stairs_cells, 1);

  // --level 2 makes the third floor current for the usage report.
  const auto usage = Qmtool("run " + kScripts + "TileUsage.run --map " + dir.File("dungeon.map") +
                                " --level 2 </dev/null",
                            dir);
  EXPECT_EQ(usage.status, 0) << usage.err;
  EXPECT_EQ(usage.out.find("0 placed tiles"), std::string::npos) << usage.out;
  // The report must contain a placed tiles count followed by a comma.
  EXPECT_NE(usage.out.find(" placed tiles, "), std::string::npos) << usage.out;
}

}  // namespace
}  // namespace qm
