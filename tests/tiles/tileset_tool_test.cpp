// qmtool tileset pack, unpack and info, run as a user runs them.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/byte_stream.h"
#include "png_fixtures.h"
#include "testing/qmtool_runner.h"
#include "testing/temp_dir.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

using ::testing::HasSubstr;
using testing::PatternImage;
using testing::Qmtool;
using testing::ReadBytes;
using testing::TempDir;

// Writes the text in binary mode, so line endings such as CRLF reach the tool unchanged.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A tile directory as a tileset maker writes it.
void MakeTileDir(const TempDir& dir, const std::string& tsv) {
  // Tile images are named by four-digit index. The three tiles use three different colour types.
  std::filesystem::create_directories(dir.File("tiles"));
  PatternImage(PngColorType::RGBA, 8, 8, 1).SaveFile(dir.File("tiles/0000.png"));
  PatternImage(PngColorType::Palette, 5, 3, 2).SaveFile(dir.File("tiles/0001.png"));
  PatternImage(PngColorType::Grey, 2, 9, 3).SaveFile(dir.File("tiles/0002.png"));
  WriteText(dir.File("tiles/tiles.tsv"), tsv);
}

// The TSV includes a comment line, a CRLF line end, a blank line, and a name with a comma and a
// tab. The test expects the name to keep everything after the fourth tab.
constexpr const char* kTsv =
    "# number\tDefaultLayer\tHidden\tSmartTool\tname\n"
    "0\t0\t0\t0\tBlank\n"
    "1\t3\t1\t0\tSecret door\r\n"
    "\n"
    "2\t1\t0\t1\tForest, with\ttabs\n";

TEST(TilesetTool, PackThenInfoThenUnpackGivesTheSameFile) {
  TempDir dir;
  MakeTileDir(dir, kTsv);
  // Qmtool runs the command as a user would and returns the exit status and both output streams.
  const auto pack = Qmtool("tileset pack " + dir.File("tiles") + " " + dir.File("a.qts"), dir);
  ASSERT_EQ(pack.status, 0) << pack.err;

  Tileset tileset;
  {
    const auto bytes = ReadBytes(dir.File("a.qts"));
    MemorySource source(bytes);
    ReadTileset(source, tileset);
  }
  ASSERT_EQ(tileset.TileCount(), 3);
  EXPECT_EQ(tileset.Properties(1).DefaultLayer(), 3);
  EXPECT_TRUE(tileset.Properties(1).Hidden());
  EXPECT_TRUE(tileset.Properties(2).SmartTool());
  EXPECT_EQ(tileset.Properties(2).TileName(), "Forest, with\ttabs");
  EXPECT_EQ(tileset.Image(1).ColorType(), PngColorType::Palette);

  const auto info = Qmtool("tileset info " + dir.File("a.qts"), dir);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_THAT(info.out, HasSubstr("tiles: 3\n"));
  // info prints one line per tile: index, width x height, colour type, layer, hidden, smart tool
  // and name, separated by tabs.
  EXPECT_THAT(info.out, HasSubstr("1\t5x3\tpalette\t3\t1\t0\tSecret door\n"));
  EXPECT_THAT(info.out, HasSubstr("2\t2x9\tgrey\t1\t0\t1\tForest, with\ttabs\n"));
  EXPECT_THAT(info.out, HasSubstr("smart-tool groups: 1\n"));
  EXPECT_THAT(info.out, HasSubstr("incomplete"));

  const auto unpack = Qmtool("tileset unpack " + dir.File("a.qts") + " " + dir.File("out"), dir);
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  // Unpacking writes each tile's PNG byte for byte as it was packed.
  EXPECT_EQ(ReadBytes(dir.File("out/0001.png")), ReadBytes(dir.File("tiles/0001.png")));
  const auto repack = Qmtool("tileset pack " + dir.File("out") + " " + dir.File("b.qts"), dir);
  ASSERT_EQ(repack.status, 0) << repack.err;
  // Repacking the unpacked directory gives an identical file, so unpack writes a TSV that pack
  // accepts.
  EXPECT_EQ(ReadBytes(dir.File("b.qts")), ReadBytes(dir.File("a.qts")));
}

TEST(TilesetTool, PackRefusesBadInput) {
  struct Case {
    const char* name;
    std::string tsv;
    const char* message;
  };
  // Each case must exit with status 1, name the problem, and leave no output file.
  const Case cases[] = {
      {"numbers out of order", "0\t0\t0\t0\ta\n2\t0\t0\t0\tb\n", "tile 1 expected, not 2"},
      {"missing field", "0\t0\t0\n", "separated by tabs"},
      {"Hidden out of range", "0\t0\t256\t0\tx\n", "Hidden must be a whole number from 0 to 255"},
      {"DefaultLayer not a number", "0\tlow\t0\t0\tx\n", "DefaultLayer"},
      {"no image for the tile", "0\t0\t0\t0\ta\n1\t0\t0\t0\tb\n2\t0\t0\t0\tc\n3\t0\t0\t0\td\n",
       "0003.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeTileDir(dir, c.tsv);
    const auto run = Qmtool("tileset pack " + dir.File("tiles") + " " + dir.File("a.qts"), dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.qts")));
  }
  // A file that is not a PNG is named in the message.
  TempDir dir;
  MakeTileDir(dir, "0\t0\t0\t0\ta\n");
  // Replaces the first image with plain text. The error names the file.
  WriteText(dir.File("tiles/0000.png"), "not a picture");
  const auto run = Qmtool("tileset pack " + dir.File("tiles") + " " + dir.File("a.qts"), dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("0000.png: Invalid PNG image"));
}

// A tile's file holds one PNG image. Anything after it is refused, however much
// there is: here a gigabyte of (sparse) zeros, which must not be read, and a
// single stray byte.
TEST(TilesetTool, PackRefusesBytesAfterTheImage) {
  // The extra bytes are 1 << 30, one gibibyte, and then a single byte. resize_file pads with
  // zeros, and both sizes must give the same refusal.
  for (const std::uintmax_t extra : {std::uintmax_t{1} << 30, std::uintmax_t{1}}) {
    SCOPED_TRACE(std::to_string(extra) + " bytes after the image");
    TempDir dir;
    MakeTileDir(dir, "0\t0\t0\t0\ta\n");
    const std::string png = dir.File("tiles/0000.png");
    std::filesystem::resize_file(png, std::filesystem::file_size(png) + extra);
    const auto run = Qmtool("tileset pack " + dir.File("tiles") + " " + dir.File("a.qts"), dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("0000.png: the file goes on after the PNG image"));
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.qts")));
  }
}

TEST(TilesetTool, InfoAndUnpackReportBrokenFiles) {
  TempDir dir;
  // Four bytes are shorter than a tileset header. Both commands must fail and mention the header.
  WriteText(dir.File("short.qts"), "tiny");
  for (const std::string& command :
       {"tileset info " + dir.File("short.qts"),
        "tileset unpack " + dir.File("short.qts") + " " + dir.File("out")}) {
    const auto run = Qmtool(command, dir);
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_THAT(run.err, HasSubstr("header"));
  }
}

TEST(TilesetTool, UnpackWarnsAboutBytesItCannotKeep) {
  TempDir dir;
  Tileset tileset;
  TTileProperties p;
  // A nonzero byte in the record's reserved range. unpack still succeeds with status 0, but warns
  // on stderr because the tile directory has no place for that byte.
  p.Bytes()[300] = 9;
  tileset.AddTile(PatternImage(PngColorType::RGB, 2, 2), p);
  MemorySink sink;
  WriteTileset(tileset, sink);
  testing::WriteBytes(dir.File("odd.qts"), {sink.Bytes().begin(), sink.Bytes().end()});
  const auto run = Qmtool("tileset unpack " + dir.File("odd.qts") + " " + dir.File("out"), dir);
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err, HasSubstr("tile 0: reserved property bytes are not zero"));
}

}  // namespace
}  // namespace qm
