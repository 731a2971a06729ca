// qmtool copied into a program directory of its own, installed or not, finding
// tilesets by name as the editor does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/byte_stream.h"
#include "common/file_io.h"
#include "common/user_folders.h"
#include "document/map_document.h"
#include "document/map_file.h"
#include "testing/qmtool_runner.h"
#include "testing/temp_dir.h"
#include "testing/tileset_file.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

// One blank 4x4 tile is enough here, since these tests only check whether a tileset is found by
// name.
void WriteTileset(const std::string& path) {
  Tileset tiles;
  tiles.AddTile(PngImage::Blank(PngColorType::RGB, 4, 4), TTileProperties{});
  testing::SaveTilesetFile(tiles, path);
}

class InstalledQmtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // Copying the binary makes program_ its program directory, so its own Tilesets folder is
    // program_/Tilesets.
    fs::copy_file(std::string(QM_BIN_DIR) + "/qmtool", program_.File("qmtool"));
    WriteTileset(program_.File("Tilesets/default.qts"));
    // Under XDG_DATA_HOME, which Run points at data_, this is the user's tileset folder.
    WriteTileset(data_.File("quillmarch/Tilesets/mine.qts"));
    MapDocument document;
    SaveMapFile(document, work_.File("a.map"), 8);
  }

  testing::ToolRun Run(const std::string& args) {
    const std::string err = work_.File("stderr");
    // HOME and XDG_DATA_HOME are set for this one command only; stderr goes to a file and stdout
    // is read through the pipe.
    const std::string command = "HOME=" + work_.Path() + " XDG_DATA_HOME=" + data_.Path() + " " +
                                program_.File("qmtool") + " " + args + " 2>" + err;
    testing::ToolRun run{};
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // The status is -1 when the tool does not exit normally, for example when a signal kills it.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto bytes = testing::ReadBytes(err);
    run.err.assign(bytes.begin(), bytes.end());
    return run;
  }

  std::string Export(const std::string& tileset) {
    return "export " + work_.File("a.map") + " " + work_.File("a.png") + " --tileset " + tileset;
  }

  TempDir program_, data_, work_;
};

TEST_F(InstalledQmtoolTest, InstalledCopyFindsTheUsersTilesetsFirst) {
  // The marker file is what makes this copy count as installed; without it the copy is private, as
  // the last test shows.
  testing::WriteBytes(program_.File(kInstalledMarkerFile), {});
  const std::string user_folder = data_.File("quillmarch/Tilesets");
  // Error and help messages list the user's folder first, joined to the program's by " or ".
  const std::string both = user_folder + " or " + program_.File("Tilesets");

  auto run = Run(Export("mine.qts"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(work_.File("a.png")));
  run = Run(Export("default.qts"));
  EXPECT_EQ(run.status, 0) << run.err;

  run = Run(Export("nowhere.qts"));
  // A tileset name found in neither folder makes the tool exit with status 1.
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("tileset \"nowhere.qts\" not found in " + both));

  // Packing says where to put the result for the editor to find it by name.
  std::filesystem::create_directories(work_.File("tiles"));
  // An empty tiles.tsv is enough input for the pack to succeed.
  testing::WriteBytes(work_.File("tiles/tiles.tsv"), {});
  run = Run("tileset pack " + work_.File("tiles") + " " + work_.File("new.qts"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("tilesets load by name from " + both));
}

TEST_F(InstalledQmtoolTest, PrivateCopyLooksOnlyInItsOwnDirectory) {
  auto run = Run(Export("mine.qts"));
  EXPECT_EQ(run.status, 1);
  // The trailing newline shows that only the program's folder is listed, with no " or " part.
  EXPECT_THAT(run.err, HasSubstr("not found in " + program_.File("Tilesets") + "\n"));
  run = Run(Export("default.qts"));
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace qm
