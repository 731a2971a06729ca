// What qmtool leaves on disk when it is stopped or fails halfway: no temporary
// files, no half-written folders, and renames that last.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "common/byte_stream.h"
#include "document/map_file.h"
#include "testing/qmtool_runner.h"
#include "testing/temp_dir.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::Qmtool;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::size_t Entries(const std::string& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// A map whose one level has a tile in every cell, so exporting it takes a while.
std::string BusyMap(const TempDir& dir) {
  std::vector<std::unique_ptr<TMap>> levels;
  levels.push_back(std::make_unique<TMap>("Busy"));
  for (int x = 1; x <= MapSize; ++x) {
    for (int y = 1; y <= MapSize; ++y) levels.back()->SetSlot(x, y, 0, {1, 45, 0});
  }
  MemorySink sink;
  WriteMapFile(NewMapHeader(32), levels, sink);
  const std::string path = dir.File("busy.map");
  WriteBytes(path, {sink.Bytes().begin(), sink.Bytes().end()});
  return path;
}

// Ctrl+C (or a closed terminal, or kill) in the middle of an export leaves the
// folder as it was: no temporary file beside the picture.
TEST(QmtoolFilesTest, InterruptedExportLeavesNoTemporaryFile) {
  if (!fs::exists(fs::path(QM_BIN_DIR) / "Tilesets" / "default.qts")) {
    GTEST_SKIP() << "no default tileset in " << QM_BIN_DIR;
  }
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    TempDir dir;
    const std::string map = BusyMap(dir);
    fs::create_directory(dir.File("out"));
    const std::string out = dir.File("out/big.png");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::freopen("/dev/null", "w", stderr);
      ::execl((std::string(QM_BIN_DIR) + "/qmtool").c_str(), "qmtool", "export", map.c_str(),
              out.c_str(), "--cell-size", "192", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The temporary file appears before the first band is drawn.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Entries(dir.File("out")) == 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(Entries(dir.File("out")), 1u) << "no temporary file appeared";
    ::kill(pid, signal_number);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the export finished before it was stopped";
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(Entries(dir.File("out")), 0u);
  }
}

// A tileset of incompressible tiles, each a PNG of about 196 KB.
std::string BigTileset(const TempDir& dir, int tiles) {
  std::mt19937 random(7);
  std::vector<RawTile> raw;
  for (int t = 0; t < tiles; ++t) {
    PngImage image = PngImage::Blank(PngColorType::RGB, 256, 256);
    for (int y = 0; y < 256; ++y) {
      for (std::size_t i = 0; i < image.RowBytes(); ++i) image.Row(y)[i] = random() & 0xFF;
    }
    MemorySink png;
    image.Save(png);
    RawTile tile;
    tile.png = png.Bytes();
    raw.push_back(std::move(tile));
  }
  MemorySink sink;
  WriteRawTiles({}, raw, sink);
  const std::string path = dir.File("big.qts");
  WriteBytes(path, {sink.Bytes().begin(), sink.Bytes().end()});
  return path;
}

// An unpack the disk cannot hold leaves neither half a tileset nor its staging
// folder: a new target does not appear, an existing one keeps its files.
TEST(QmtoolFilesTest, UnpackOntoAFullDiskLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::string tileset = BigTileset(dir, 3);
  const std::string disk = dir.File("disk");
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=300k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount(path.c_str()); }
  } unmount{disk};

  const auto fresh = Qmtool("tileset unpack " + tileset + " " + disk + "/tiles", dir);
  EXPECT_EQ(fresh.status, 1);
  EXPECT_NE(fresh.err.find("No space left on device"), std::string::npos) << fresh.err;
  EXPECT_EQ(Entries(disk), 0u);

  fs::create_directory(disk + "/old");
  WriteBytes(disk + "/old/tiles.tsv", {'o', 'l', 'd'});
  const auto existing = Qmtool("tileset unpack " + tileset + " " + disk + "/old/", dir);
  EXPECT_EQ(existing.status, 1);
  EXPECT_EQ(Entries(disk), 1u);
  EXPECT_EQ(Entries(disk + "/old"), 1u);
  EXPECT_EQ(ReadBytes(disk + "/old/tiles.tsv"), (std::vector<unsigned char>{'o', 'l', 'd'}));
}

// Unpacking into a new folder and into one that already holds files: the tiles
// arrive, the files unpacking does not write stay, nothing else is left beside.
TEST(QmtoolFilesTest, UnpackPutsItsFilesInPlace) {
  TempDir dir;
  const std::string tileset = BigTileset(dir, 2);
  const auto fresh = Qmtool("tileset unpack " + tileset + " " + dir.File("new/deeper"), dir);
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(Entries(dir.File("new")), 1u);
  // Two tiles, tiles.tsv and roles.txt.
  EXPECT_EQ(Entries(dir.File("new/deeper")), 4u);
  EXPECT_EQ(fs::status(dir.File("new/deeper")).permissions() & fs::perms::others_read,
            fs::status(dir.File("new")).permissions() & fs::perms::others_read);

  fs::create_directory(dir.File("old"));
  WriteBytes(dir.File("old/0000.png"), {'o'});
  WriteBytes(dir.File("old/notes.txt"), {'n'});
  const std::size_t beside = Entries(dir.Path());
  const auto existing = Qmtool("tileset unpack " + tileset + " " + dir.File("old"), dir);
  ASSERT_EQ(existing.status, 0) << existing.err;
  EXPECT_EQ(Entries(dir.Path()), beside);
  EXPECT_EQ(Entries(dir.File("old")), 5u);
  EXPECT_EQ(ReadBytes(dir.File("old/0000.png")), ReadBytes(dir.File("new/deeper/0000.png")));

  WriteBytes(dir.File("plain"), {'p'});
  const auto onto_file = Qmtool("tileset unpack " + tileset + " " + dir.File("plain"), dir);
  EXPECT_EQ(onto_file.status, 1);
  EXPECT_NE(onto_file.err.find("Not a directory"), std::string::npos) << onto_file.err;
  EXPECT_EQ(Entries(dir.Path()), beside + 1);
}

// A save is flushed, renamed, and then its directory is flushed too: without that
// last step a power cut may undo the rename. Seen through strace where it runs.
TEST(QmtoolFilesTest, SaveFlushesTheDirectoryAfterTheRename) {
  TempDir dir;
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  std::vector<std::unique_ptr<TMap>> levels;
  levels.push_back(std::make_unique<TMap>("Level 1"));
  MemorySink sink;
  WriteMapFile(NewMapHeader(32), levels, sink);
  WriteBytes(dir.File("in.map"), {sink.Bytes().begin(), sink.Bytes().end()});
  fs::create_directory(dir.File("out"));
  const std::string trace = dir.File("trace");
  const std::string command = "strace -f -y -qq -e trace=rename,renameat,renameat2,fsync -o " +
                              trace + " " + QM_BIN_DIR + "/qmtool resave " + dir.File("in.map") +
                              " " + dir.File("out/saved.map") + " 2>/dev/null";
  if (std::system(command.c_str()) != 0 || !fs::exists(dir.File("out/saved.map"))) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  std::ifstream in(trace);
  std::string line;
  bool renamed = false, directory_synced = false;
  const std::string directory = fs::canonical(dir.File("out")).string();
  while (std::getline(in, line)) {
    if (line.find("rename") != std::string::npos && line.find("saved.map") != std::string::npos) {
      renamed = true;
    } else if (renamed && line.find("fsync(") != std::string::npos &&
               line.find("<" + directory + ">") != std::string::npos) {
      directory_synced = true;
    }
  }
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(directory_synced) << ReadBytes(trace).size();
}

}  // namespace
}  // namespace qm
