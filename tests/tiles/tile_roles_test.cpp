/*
 * Tests tile roles: their text form, their place as a text chunk inside a tile's PNG bytes, lookup
 * by tile index, reading them from a tileset, and the qmtool commands that set and carry them.
 * Text tests parse a role, format it and parse it again. Chunk tests check that adding or removing
 * a role leaves every other byte of the PNG as it was. The tool tests build a folder of tile PNGs
 * with MakeTileDir, run qmtool tileset pack, unpack or roles in a temporary folder, and inspect
 * the resulting file through ReadRawTiles.
 */
#include "tiles/tile_roles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/byte_stream.h"
#include "common/errors.h"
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

// Each case gives the input text, the role it must parse to, and the one written form it must
// format back to.
TEST(TileRoleText, ReadsAndWritesEveryRole) {
  struct Case {
    const char* text;
    TileRole role;
    // Padding is trimmed. A 6-digit colour gets alpha ff, while an 8-digit one keeps its own.
    // Intensity defaults to 1 and is left out of the written form when it is 1.
    const char* written;
  } cases[] = {
      {"none", {}, "none"},
      {"wall", {TileRoleKind::Wall}, "wall"},
      {"  door\t", {TileRoleKind::Door}, "door"},
      {"window", {TileRoleKind::Window}, "window"},
      {"light 6 ffb040", {TileRoleKind::Light, 6, 0xffffb040u, 1}, "light 6 ffb040"},
      {"light 2.5 80FF0000 0.5",
       {TileRoleKind::Light, 2.5, 0x80ff0000u, 0.5},
       "light 2.5 80ff0000 0.5"},
      {"light 0 000000", {TileRoleKind::Light, 0, 0xff000000u, 1}, "light 0 000000"},
      // Written back to the last digit, so a role read again is the same role.
      {"light 2.123456789 ffffff 0.3333333",
       {TileRoleKind::Light, 2.123456789, 0xffffffffu, 0.3333333},
       "light 2.123456789 ffffff 0.3333333"},
  };
  for (const Case& c : cases) {
    const TileRole role = ParseTileRoleText(c.text);
    EXPECT_EQ(role, c.role) << c.text;
    EXPECT_EQ(FormatTileRole(role), c.written) << c.text;
    // Formatting then parsing must give back an equal role, so the written form loses nothing.
    EXPECT_EQ(ParseTileRoleText(FormatTileRole(role)), role) << c.text;
  }
}

// Each case gives input that must be refused and a part of the message it must produce.
TEST(TileRoleText, RefusesWhatItCannotRead) {
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "missing"},
      {"pillar", "Unknown tile role \"pillar\""},
      {"Wall", "Unknown tile role"},
      {"wall 3", "takes no values"},
      {"light", "range in cells and its colour"},
      {"light 6", "range in cells and its colour"},
      {"light -1 ffffff", "range of a light"},
      {"light 1e9 ffffff", "range of a light"},
      {"light nan ffffff", "range of a light"},
      {"light 6 fffff", "6 hex digits"},
      {"light 6 fffffg", "6 hex digits"},
      {"light 6 +fffff", "6 hex digits"},
      {"light 6 ffffff 2", "intensity of a light"},
      {"light 6 ffffff 0.5 x", "at most 3 values"},
  };
  for (const Case& c : cases) {
    try {
      ParseTileRoleText(c.text);
      // A parse that succeeds records a failure and moves on to the next case.
      ADD_FAILURE() << "accepted \"" << c.text << "\"";
    } catch (const UserError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.says)) << c.text;
    }
  }
}

std::vector<std::uint8_t> Encoded(const PngImage& image) {
  MemorySink sink;
  image.Save(sink);
  return sink.Bytes();
}

TEST(TileRoleChunk, SetReplaceAndRemoveKeepTheImageAndEveryOtherChunk) {
  const PngImage image = PatternImage(PngColorType::RGBA, 7, 5, 3);
  // A 7 x 5 RGBA image saved without any role text, so TileRoleText finds none.
  const std::vector<std::uint8_t> plain = Encoded(image);
  EXPECT_EQ(TileRoleText(plain), "");

  const auto door = WithTileRole(plain, {TileRoleKind::Door});
  EXPECT_EQ(TileRoleText(door), "door");
  // Only the role chunk was added: the bytes before IEND are the plain file's.
  ASSERT_GT(door.size(), plain.size());
  // Everything before the trailing 12-byte IEND matches the plain file, and IEND is still last, so
  // the role chunk was inserted just before it.
  EXPECT_TRUE(std::equal(plain.begin(), plain.end() - 12, door.begin()));
  EXPECT_TRUE(std::equal(plain.end() - 12, plain.end(), door.end() - 12));

  const auto light = WithTileRole(door, {TileRoleKind::Light, 3, 0xff102030u, 1});
  EXPECT_EQ(TileRoleText(light), "light 3 102030");
  const auto none = WithTileRole(light, {});
  // Setting no role removes the chunk and gives back the plain file byte for byte.
  EXPECT_EQ(none, plain);

  // Every version decodes to the same pixels, and the chunk is consumed whole:
  // what follows the datastream is untouched.
  for (const auto* bytes : {&door, &light}) {
    std::vector<std::uint8_t> with_tail = *bytes;
    // One trailing byte checks that the load stops at the end of the datastream it was given.
    with_tail.push_back(0x5a);
    MemorySource source(with_tail);
    const PngImage back = PngImage::Load(source);
    EXPECT_EQ(source.Position(), bytes->size());
    for (int y = 0; y < image.Height(); ++y) {
      EXPECT_EQ(0, std::memcmp(back.Row(y), image.Row(y), image.RowBytes()));
      EXPECT_EQ(0, std::memcmp(back.AlphaRow(y), image.AlphaRow(y), 7));
    }
  }
}

TEST(TileRoleChunk, RefusesBytesThatAreNoWholeDatastream) {
  const std::vector<std::uint8_t> plain = Encoded(PatternImage(PngColorType::RGB, 4, 4, 1));
  // Cutting 5 bytes leaves an incomplete IEND. The junk has no PNG signature at all.
  const std::vector<std::uint8_t> cut(plain.begin(), plain.end() - 5);
  const std::vector<std::uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_THROW(WithTileRole(cut, {TileRoleKind::Wall}), UserError);
  EXPECT_THROW(WithTileRole(junk, {TileRoleKind::Wall}), UserError);
  EXPECT_THROW(TileRoleText(cut), UserError);
}

TEST(TileRoles, TilesOutsideTheListHaveNone) {
  // A list for tiles 0 to 2; Any stays false until some tile has a role.
  TileRoles roles(3);
  EXPECT_FALSE(roles.Any());
  roles.Set(2, {TileRoleKind::Wall});
  EXPECT_TRUE(roles.Any());
  EXPECT_EQ(roles.Of(2).kind, TileRoleKind::Wall);
  // Indexes outside 0 to 2, negative or far too large, read as no role rather than failing.
  EXPECT_EQ(roles.Of(-1).kind, TileRoleKind::None);
  EXPECT_EQ(roles.Of(3).kind, TileRoleKind::None);
  EXPECT_EQ(roles.Of(60000).kind, TileRoleKind::None);
}

TEST(TileRoles, ReadFromTheImagesOfATilesetFile) {
  // Written and read back as a file, so the roles travel in the PNG text chunks.
  Tileset written;
  // Tile 0 gets no text. "moat" is no known role, so tile 2 must read as none and be reported.
  const char* texts[] = {"", "wall", "moat", "light 3 ff0000 0.5", "door"};
  for (int t = 0; t < 5; ++t) {
    PngImage image = PatternImage(PngColorType::RGBA, 4, 4, t);
    if (*texts[t]) image.SetText(kTileRoleKeyword, texts[t]);
    written.AddTile(std::move(image), TTileProperties());
  }
  MemorySink sink;
  WriteTileset(written, sink);
  Tileset tileset;
  MemorySource source(sink.Bytes());
  // Round trip through WriteTileset and ReadTileset, so the roles are read from the saved PNG text
  // chunks.
  ReadTileset(source, tileset);

  std::vector<std::string> problems;
  // Problems are collected instead of thrown, so one bad tile does not stop the rest from being
  // read.
  const TileRoles roles = ReadTileRoles(tileset, &problems);
  EXPECT_EQ(roles.Of(0), TileRole{});
  EXPECT_EQ(roles.Of(1), TileRole{TileRoleKind::Wall});
  EXPECT_EQ(roles.Of(2), TileRole{});  // unreadable: none, and said
  EXPECT_EQ(roles.Of(3), (TileRole{TileRoleKind::Light, 3, 0xffff0000u, 0.5}));
  EXPECT_EQ(roles.Of(4), TileRole{TileRoleKind::Door});
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_THAT(problems[0], HasSubstr("tile 2"));
  EXPECT_THAT(problems[0], HasSubstr("\"moat\""));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Writes four 8 x 8 RGBA tiles named 0000.png to 0003.png, each with a different pattern, plus a
// tiles.tsv with one line per tile.
void MakeTileDir(const TempDir& dir) {
  std::filesystem::create_directories(dir.File("tiles"));
  for (int t = 0; t < 4; ++t) {
    char name[32];
    std::snprintf(name, sizeof name, "tiles/%04d.png", t);
    PatternImage(PngColorType::RGBA, 8, 8, t + 1).SaveFile(dir.File(name));
  }
  WriteText(dir.File("tiles/tiles.tsv"),
            "0\t0\t0\t0\tBlank\n1\t2\t0\t0\tWall\n2\t3\t0\t0\tDoor\n3\t4\t0\t0\tTorch\n");
}

std::vector<RawTile> RawTilesOf(const std::string& path) {
  const auto bytes = ReadBytes(path);
  MemorySource source(bytes);
  // ReadRawTiles fills this with the file's header bytes; the test uses only the tiles.
  std::array<std::uint8_t, kTilesetHeaderBytes> header{};
  return ReadRawTiles(source, header);
}

TEST(TilesetRolesTool, PackTakesTheRolesFileAndUnpackWritesItBack) {
  TempDir dir;
  MakeTileDir(dir);
  WriteText(dir.File("tiles/roles.txt"),
            "# file role\n0001.png wall\n\n0002.png\tdoor\n0003.png light 4 ffb040 0.8\n");
  const auto pack = Qmtool("tileset pack " + dir.File("tiles") + " " + dir.File("a.qts"), dir);
  ASSERT_EQ(pack.status, 0) << pack.err;
  const auto tiles = RawTilesOf(dir.File("a.qts"));
  ASSERT_EQ(tiles.size(), 4u);
  EXPECT_EQ(TileRoleText(tiles[0].png), "");
  EXPECT_EQ(TileRoleText(tiles[1].png), "wall");
  EXPECT_EQ(TileRoleText(tiles[2].png), "door");
  EXPECT_EQ(TileRoleText(tiles[3].png), "light 4 ffb040 0.8");

  const auto unpack = Qmtool("tileset unpack " + dir.File("a.qts") + " " + dir.File("out"), dir);
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  const auto listed = ReadBytes(dir.File("out/roles.txt"));
  EXPECT_THAT(std::string(listed.begin(), listed.end()),
              HasSubstr("0001.png\twall\n0002.png\tdoor\n0003.png\tlight 4 ffb040 0.8\n"));
  const auto repack = Qmtool("tileset pack " + dir.File("out") + " " + dir.File("b.qts"), dir);
  ASSERT_EQ(repack.status, 0) << repack.err;
  // Repacking the unpacked folder must give the same bytes, so roles survive a full cycle.
  EXPECT_EQ(ReadBytes(dir.File("b.qts")), ReadBytes(dir.File("a.qts")));
}

TEST(TilesetRolesTool, PackRefusesABadRolesLine) {
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {{"0009.png wall\n", "roles.txt line 1: no tile file \"0009.png\""},
               {"0001.png tower\n", "roles.txt line 1: Unknown tile role \"tower\""},
               {"# ok\n0001.png light 3\n", "roles.txt line 2: A light needs"}};
  for (const Case& c : cases) {
    TempDir dir;
    MakeTileDir(dir);
    WriteText(dir.File("tiles/roles.txt"), c.line);
    const auto pack = Qmtool("tileset pack " + dir.File("tiles") + " " + dir.File("a.qts"), dir);
    EXPECT_NE(pack.status, 0) << c.line;
    EXPECT_THAT(pack.err, HasSubstr(c.says)) << c.line;
    // A refused pack must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.qts"))) << c.line;
  }
}

TEST(TilesetRolesTool, RolesSetsOneTileAndLeavesEveryOtherByteAlone) {
  TempDir dir;
  MakeTileDir(dir);
  ASSERT_EQ(Qmtool("tileset pack " + dir.File("tiles") + " " + dir.File("a.qts"), dir).status, 0);
  const auto before = RawTilesOf(dir.File("a.qts"));

  const auto set = Qmtool("tileset roles " + dir.File("a.qts") + " 3 light 5 ff8000", dir);
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "tile 3: light 5 ff8000\n");
  auto after = RawTilesOf(dir.File("a.qts"));
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(TileRoleText(after[3].png), "light 5 ff8000");
  for (int t = 0; t < 3; ++t) EXPECT_EQ(after[t].png, before[t].png) << t;
  // Only tile 3's PNG may change; every tile's properties must keep the same bytes.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(after[t].properties.Bytes(), before[t].properties.Bytes());

  ASSERT_EQ(Qmtool("tileset roles " + dir.File("a.qts") + " 3 none", dir).status, 0);
  // After the role is removed, the file is back to the header plus each original PNG and its
  // properties, so nothing was left behind.
  EXPECT_EQ(ReadBytes(dir.File("a.qts")).size(), [&] {
    std::size_t size = kTilesetHeaderBytes;
    for (const RawTile& t : before) size += t.png.size() + kTilePropertiesBytes;
    return size;
  }());

  // Refusals leave the file as it was.
  const auto kept = ReadBytes(dir.File("a.qts"));
  // Tile 4 is past the last of the four tiles. The other refusals are a negative or non-numeric
  // index, an unknown role, a missing role, and a bad colour.
  for (const char* bad : {" 4 wall", " -1 wall", " x wall", " 1 gate", " 1", " 1 light 3 zz"}) {
    const auto run = Qmtool("tileset roles " + dir.File("a.qts") + bad, dir);
    EXPECT_NE(run.status, 0) << bad;
    EXPECT_FALSE(run.err.empty()) << bad;
    EXPECT_EQ(ReadBytes(dir.File("a.qts")), kept) << bad;
  }
}

}  // namespace
}  // namespace qm
