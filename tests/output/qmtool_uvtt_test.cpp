// qmtool export to Universal VTT files end to end, with the build's default
// tileset and maplet set, and with a tileset whose tiles have no roles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "common/file_io.h"
#include "testing/qmtool_runner.h"
#include "testing/temp_dir.h"
#include "tiles/png_image.h"
#include "tiles/tile_roles.h"

namespace qm {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testing::Qmtool;
using testing::ReadBytes;
using testing::TempDir;

class QmtoolVttTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test is skipped when the build has not placed the maplet set in QM_BIN_DIR.
    if (!std::filesystem::exists(std::string(QM_BIN_DIR) + "/Maplets/default.set")) {
      GTEST_SKIP() << "build the qm_runtime_files target";
    }
    // Seed 3 makes the random dungeon the same on every run, so the wall and portal counts below
    // hold.
    const auto random = Qmtool("random " + dir.File("d.map") + " --maplets " + QM_BIN_DIR +
                                   "/Maplets/default.set --seed 3",
                               dir);
    ASSERT_EQ(random.status, 0) << random.err;
  }
  TempDir dir;
};

TEST_F(QmtoolVttTest, RandomDungeonExportsWallsDoorsAndAnOverlay) {
  const auto run = Qmtool("export " + dir.File("d.map") + " " + dir.File("d.uvtt") +
                              " --cell-size 12 --walls-overlay " + dir.File("overlay.png"),
                          dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // 864 is 72 cells at 12 pixels each.
  EXPECT_THAT(run.out, HasSubstr("wrote " + dir.File("d.uvtt") + " (864 x 864, "));
  EXPECT_THAT(run.out, HasSubstr("wrote " + dir.File("overlay.png")));
  // With the default tileset, no warning about roles may appear.
  EXPECT_THAT(run.err, Not(HasSubstr("role")));

  const auto bytes = ReadBytes(dir.File("d.uvtt"));
  const json doc = json::parse(bytes.begin(), bytes.end());
  EXPECT_EQ(doc["resolution"]["pixels_per_grid"], 12);
  EXPECT_GT(doc["line_of_sight"].size(), 1u);
  EXPECT_GT(doc["portals"].size(), 4u);
  // Each line-of-sight polyline must end where it starts.
  for (const json& line : doc["line_of_sight"]) EXPECT_EQ(line.front(), line.back());

  const PngImage overlay = PngImage::LoadFile(dir.File("overlay.png"));
  EXPECT_EQ(overlay.Width(), 864);
  EXPECT_EQ(overlay.Height(), 864);
}

TEST_F(QmtoolVttTest, DefaultCellSizeIsAHundredAndDd2vttIsTheSameFormat) {
  const auto run =
      Qmtool("export " + dir.File("d.map") + " " + dir.File("d.dd2vtt") + " --region 1,1,3,2", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto bytes = ReadBytes(dir.File("d.dd2vtt"));
  const json doc = json::parse(bytes.begin(), bytes.end());
  EXPECT_EQ(doc["format"], 0.3);
  EXPECT_EQ(doc["resolution"]["pixels_per_grid"], 100);
  // The map_size of a 3 x 2 cell region is counted in cells, not pixels.
  EXPECT_EQ(doc["resolution"]["map_size"], json({{"x", 3}, {"y", 2}}));
}

TEST_F(QmtoolVttTest, ATilesetWithoutRolesGivesThePictureAloneAndSaysSo) {
  // The default tileset with every role taken away, under another name.
  const std::string tilesets = std::string(QM_BIN_DIR) + "/Tilesets";
  const std::string plain = tilesets + "/no-roles-" + std::to_string(::getpid()) + ".qts";
  std::filesystem::copy_file(tilesets + "/default.qts", plain);
  // "none" clears the role of each listed tile.
  for (int tile : {14, 15, 16, 17, 20, 23, 24, 25, 26, 27, 48, 49, 65}) {
    ASSERT_EQ(Qmtool("tileset roles " + plain + " " + std::to_string(tile) + " none", dir).status,
              0);
  }
  const auto info = Qmtool("tileset info " + plain, dir);
  EXPECT_THAT(info.out, HasSubstr("roles: 0\n"));
  const auto run =
      Qmtool("export " + dir.File("d.map") + " " + dir.File("d.uvtt") +
                 " --cell-size 4 --tileset " + std::filesystem::path(plain).filename().string(),
             dir);
  // The copy is removed before the ASSERT, so it is deleted from the build's Tilesets directory
  // even if the run fails.
  std::filesystem::remove(plain);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("has a role, so the file holds the picture without walls"));
  const auto bytes = ReadBytes(dir.File("d.uvtt"));
  const json doc = json::parse(bytes.begin(), bytes.end());
  EXPECT_EQ(doc["line_of_sight"], json::array());
  EXPECT_EQ(doc["portals"], json::array());
  EXPECT_FALSE(doc["image"].get<std::string>().empty());
}

TEST_F(QmtoolVttTest, RefusesOptionsThatDoNotGoTogether) {
  struct Case {
    std::string args;
    const char* says;
  } cases[] = {
      {dir.File("d.uvtt") + " --quarters", "--quarters makes pictures"},
      {dir.File("d.png") + " --walls-overlay " + dir.File("o.png"), "goes with a Universal VTT"},
      {dir.File("d.uvtt") + " --walls-overlay " + dir.File("o.jpg"), "must end in .png"},
  };
  for (const Case& c : cases) {
    const auto run = Qmtool("export " + dir.File("d.map") + " " + c.args, dir);
    EXPECT_NE(run.status, 0) << c.args;
    EXPECT_THAT(run.err, HasSubstr(c.says)) << c.args;
  }
  // None of the refused runs may leave a .uvtt file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("d.uvtt")));
}

}  // namespace
}  // namespace qm
