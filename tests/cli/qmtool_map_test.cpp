// qmtool info and resave, run as the user runs them.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "common/byte_stream.h"
#include "document/map_file.h"
#include "maplets/maplet_set.h"
#include "testing/qmtool_runner.h"
#include "testing/temp_dir.h"
#include "tiles/tileset.h"

namespace qm {
namespace {

using testing::Qmtool;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A two-level map with a marked cell, a hidden layer and a non-ASCII title.
std::string SampleMap(const TempDir& dir) {
  // The header declares 2 levels to match the two TMap objects below. InfoAsJson reads back cell
  // size 48, last level ID 7 (the Cellar's ID) and the name given to layer 2.
  MapHeader header = NewMapHeader(48);
  header.SetStoredLevelCount(2);
  header.SetLastLevelID(7);
  header.SetLayerName(2, "Walls");
  std::vector<std::unique_ptr<TMap>> levels;
  // 0xE9 is the single Windows-1252 byte for é. The JSON check expects the two-byte UTF-8 form C3
  // A9.
  levels.push_back(std::make_unique<TMap>("Caf\xE9"));
  levels.back()->SetLevelID(1);
  levels.back()->SetShowHidden(1);
  levels.back()->SetBackgroundTile(12);
  // Two entries on cell (3,4) with different third arguments; InfoAsJson expects usedSlots 2 for
  // this level and 0 for the Cellar, which gets none.
  levels.back()->SetTileIndex(3, 4, 0, 5);
  levels.back()->SetTileIndex(3, 4, 6, 9);
  levels.push_back(std::make_unique<TMap>("Cellar"));
  levels.back()->SetLevelID(7);
  // The only hidden layer in the sample. JSON reports it as layerVisible[2] false, and the text
  // output leaves 3 out of its list.
  levels.back()->SetLayerVisible(2, false);
  MemorySink sink;
  WriteMapFile(header, levels, sink);
  const std::string path = dir.File("sample.map");
  WriteBytes(path, {sink.Bytes().begin(), sink.Bytes().end()});
  return path;
}

TEST(QmtoolMapTest, InfoAsJson) {
  TempDir dir;
  const testing::ToolRun run = Qmtool("info --json " + SampleMap(dir), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["levelCount"], 2);
  EXPECT_EQ(json["cellSize"], 48);
  EXPECT_EQ(json["lastLevelId"], 7);
  // All 8 layer names are listed even though only index 2 was named.
  EXPECT_EQ(json["layerNames"].size(), 8u);
  EXPECT_EQ(json["layerNames"][2], "Walls");
  const auto& first = json["levels"][0];
  EXPECT_EQ(first["title"], "Caf\xC3\xA9");
  EXPECT_EQ(first["levelId"], 1);
  EXPECT_EQ(first["backgroundTile"], 12);
  EXPECT_EQ(first["showHidden"], true);
  EXPECT_EQ(first["usedSlots"], 2);
  EXPECT_EQ(json["levels"][1]["layerVisible"][2], false);
  // Layers that were never hidden stay visible.
  EXPECT_EQ(json["levels"][1]["layerVisible"][3], true);
  EXPECT_EQ(json["levels"][1]["usedSlots"], 0);
}

TEST(QmtoolMapTest, InfoAsText) {
  TempDir dir;
  const testing::ToolRun run = Qmtool("info " + SampleMap(dir), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("levels: 2"), std::string::npos) << run.out;
  // Levels are numbered from 0 in the text but layers from 1. The hidden JSON index 2 is therefore
  // the missing 3 in 1,2,4,5,6,7,8. The Cellar sets no background, so it shows 0.
  EXPECT_NE(run.out.find("1: \"Cellar\" id 7, background 0, visible layers 1,2,4,5,6,7,8"),
            std::string::npos)
      << run.out;
}

TEST(QmtoolMapTest, ResaveKeepsEveryByte) {
  TempDir dir;
  const std::string in = SampleMap(dir);
  const std::string out = dir.File("out.map");
  const testing::ToolRun run = Qmtool("resave " + in + " " + out, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // Resave must give back the input byte for byte, with the non-ASCII title, the hidden layer and
  // the showHidden flag all unchanged.
  EXPECT_EQ(ReadBytes(out), ReadBytes(in));
}

TEST(QmtoolMapTest, FailuresExitNonZeroWithOneLine) {
  TempDir dir;
  const std::string map = SampleMap(dir);
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"info " + dir.File("missing.map"), "Cannot open file"},
      {"info", "usage: qmtool info"},
      {"info --colour " + map, "unknown option --colour"},
      {"resave " + map + " " + dir.File("no/dir/out.map"), "Cannot create file"},
      {"frobnicate", "unknown subcommand"},
  };
  for (const auto& c : cases) {
    const testing::ToolRun run = Qmtool(c.args, dir);
    EXPECT_NE(run.status, 0) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << ": " << run.err;
    // Each failure prints exactly one line to stderr: one newline, no stack of messages.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// Every subcommand that reads a map refuses one that does not look complete,
// names the cause, writes nothing, and opens it with --force.
TEST(QmtoolMapTest, IncompleteMapsAreRefusedUnlessForced) {
  TempDir dir;
  // The sample is loaded so the cut copy can drop its last 1000 bytes. The expected cause says
  // this leaves one level whole and part of the second.
  const auto sample = ReadBytes(SampleMap(dir));
  WriteBytes(dir.File("empty.map"), {});
  // Only the eight-byte PNG signature, a file of another kind whose name ends in .map.
  WriteBytes(dir.File("picture.map"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  WriteBytes(dir.File("cut.map"), {sample.begin(), sample.end() - 1000});
  const struct {
    std::string map, cause;
  } maps[] = {
      {dir.File("empty.map"), "the file is empty"},
      {dir.File("picture.map"), "it does not begin with the map signature"},
      {dir.File("cut.map"),
       "its header declares 2 levels but the file holds only 1 and part of another"},
  };
  // No extension here: each command adds .map or .png, so one existence check covers both targets.
  const std::string out = dir.File("out");
  for (const auto& m : maps) {
    for (const std::string& command :
         {"info " + m.map, "info --json " + m.map, "resave " + m.map + " " + out + ".map",
          "export " + m.map + " " + out + ".png --cell-size 4"}) {
      SCOPED_TRACE(command);
      // The shell redirects stdin to /dev/null, so any read from input gets end of file and cannot
      // wait on the test's terminal.
      const testing::ToolRun refused = Qmtool(command + " </dev/null", dir);
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.err, "qmtool: \"" + m.map +
                                 "\" does not look like a complete Quillmarch map: " + m.cause +
                                 " (--force opens it anyway)\n");
      EXPECT_EQ(refused.out, "");
      // A refused command writes no output file at all.
      EXPECT_FALSE(std::filesystem::exists(out + ".map") || std::filesystem::exists(out + ".png"));

      // The same command with --force added must succeed, even on the empty file.
      const testing::ToolRun forced = Qmtool(command + " --force", dir);
      EXPECT_EQ(forced.status, 0) << forced.err;
      // The forced run's outputs are removed, so the next command's refusal check starts with no
      // files.
      std::filesystem::remove(out + ".map");
      std::filesystem::remove(out + ".png");
    }
  }
}

// Titles and names come from files anyone may have made; printed raw, ESC ] 0 ;
// retitles the terminal window and ESC [ 2 J clears it. The text output shows
// them escaped; --json escapes them as JSON does.
TEST(QmtoolMapTest, TextOutputEscapesControlCharacters) {
  TempDir dir;
  // The text contains OSC and CSI sequences, BEL, a newline, DEL, byte 0x81 and a tab: 22 bytes.
  // The literal is split after \x07 because a hex escape would otherwise take in the B.
  const std::string hostile =
      "A\x1B]0;owned\x07"
      "B\x1B[2J\nC\x7F\x81\tD";
  const std::string shown = "A\\x1B]0;owned\\x07B\\x1B[2J\\nC\\x7F\\u0081\tD";

  MapHeader header = NewMapHeader(32);
  header.SetLayerName(3, "L\x1B[31m");
  std::vector<std::unique_ptr<TMap>> levels;
  levels.push_back(std::make_unique<TMap>(hostile));
  MemorySink map;
  WriteMapFile(header, levels, map);
  WriteBytes(dir.File("hostile.map"), {map.Bytes().begin(), map.Bytes().end()});

  // The set's tileset name is one length byte at kSetTilesetNameOffset followed by the text. The
  // 22 bytes fit in that byte.
  std::vector<unsigned char> set(kMapletSetBytes, 0);
  set[kSetTilesetNameOffset] = static_cast<unsigned char>(hostile.size());
  std::copy(hostile.begin(), hostile.end(), set.begin() + kSetTilesetNameOffset + 1);
  WriteBytes(dir.File("hostile.set"), set);

  RawTile tile;
  MemorySink png;
  // A 1×1 grey image gives the tile valid PNG data, so tileset info gets as far as printing its
  // name.
  PngImage::Blank(PngColorType::Grey, 1, 1).Save(png);
  tile.png = png.Bytes();
  tile.properties.SetTileName(hostile);
  tile.properties.SetSmartTool(1);
  MemorySink tileset;
  WriteRawTiles({}, {tile}, tileset);
  WriteBytes(dir.File("hostile.qts"), {tileset.Bytes().begin(), tileset.Bytes().end()});

  const struct {
    std::string args;
    std::vector<std::string> expected;
  } cases[] = {
      {"info " + dir.File("hostile.map"), {"0: \"" + shown + "\" id", ", \"L\\x1B[31m\", "}},
      {"maplets info " + dir.File("hostile.set"), {"tileset: \"" + shown + "\"\n"}},
      {"tileset info " + dir.File("hostile.qts"), {"\t" + shown + "\n", "group\t0-15\t" + shown}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const testing::ToolRun run = Qmtool(c.args, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& text : c.expected) EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
    // No raw ESC, BEL or DEL appears anywhere in the text output.
    EXPECT_EQ(run.out.find_first_of("\x1B\x07\x7F"), std::string::npos) << run.out;
  }
  const testing::ToolRun json = Qmtool("info --json " + dir.File("hostile.map"), dir);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.find('\x1B'), std::string::npos);
  // When parsed back, the title is the original text with 0x81 in its UTF-8 form C2 81.
  EXPECT_EQ(nlohmann::json::parse(json.out)["levels"][0]["title"],
            "A\x1B]0;owned\x07"
            "B\x1B[2J\nC\x7F\xC2\x81\tD");
}

TEST(QmtoolMapTest, HelpListsTheSubcommands) {
  TempDir dir;
  const testing::ToolRun run = Qmtool("--help", dir);
  EXPECT_EQ(run.status, 0);
  // Help is printed on stdout with status 0 and shows the usage forms of info and resave.
  EXPECT_NE(run.out.find("info [--json] MAP"), std::string::npos);
  EXPECT_NE(run.out.find("resave IN OUT"), std::string::npos);
}

}  // namespace
}  // namespace qm
