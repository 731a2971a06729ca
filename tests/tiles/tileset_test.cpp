/*
 * Tests reading and writing tileset files: a header of kTilesetHeaderBytes that holds the tile
 * count, then one PNG image per tile, each followed by its 340-byte property record. Encode and
 * Props make known images and records, and TilesetBytes joins them into a file that ReadTileset
 * reads from a MemorySource. The tests pin down partial loads. A header error leaves the Tileset
 * as it was. A tile error keeps the tiles read before it, replaces what the Tileset held, and
 * names the failing tile in the message. LoadTilesetTest runs LoadTileset against a temporary
 * program directory, with fake dialogs and a counter for the refresh callback.
 */
#include "tiles/tileset.h"

#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "png_fixtures.h"
#include "testing/document_fakes.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::PatternImage;
using testing::TilesetBytes;

// Saves the image into a memory sink and returns its bytes, so a test can build a tileset file
// from PNG streams whose contents it knows.
std::vector<std::uint8_t> Encode(const PngImage& image) {
  MemorySink sink;
  image.Save(sink);
  return sink.Bytes();
}

// Sets the three named fields and puts a marker in the record's last byte. A record read short or
// shifted loses or moves the marker.
TTileProperties Props(std::int32_t layer, std::uint8_t hidden, std::uint8_t smart,
                      std::uint8_t marker) {
  TTileProperties p;
  p.SetDefaultLayer(layer);
  p.SetHidden(hidden);
  p.SetSmartTool(smart);
  p.Bytes()[339] = marker;  // the last byte shows the record was read to its end
  return p;
}

// Three tiles of different sizes and colour types, each followed by its record.
struct ThreeTiles {
  // The tiles differ in width, height and colour type, so a reader that mixes up tiles or stops
  // early gives the wrong size or type for some tile.
  std::vector<std::vector<std::uint8_t>> pngs = {
      Encode(PatternImage(PngColorType::RGB, 3, 5, 1)),
      Encode(PatternImage(PngColorType::Palette, 7, 2, 2)),
      Encode(PatternImage(PngColorType::RGBA, 4, 4, 3)),
  };
  // The layer -2 checks that the signed layer survives the round trip. The markers 10, 11 and 12
  // tell the three records apart.
  std::vector<TTileProperties> props = {Props(0, 0, 0, 10), Props(5, 1, 0, 11),
                                        Props(-2, 0, 7, 12)};
  std::vector<std::uint8_t> Bytes() const { return TilesetBytes(3, pngs, props); }
};

TEST(ReadTileset, ReadsEachRecordRightAfterItsImage) {
  const ThreeTiles fixture;
  const auto bytes = fixture.Bytes();
  MemorySource source(bytes);
  Tileset tileset;
  ReadTileset(source, tileset);
  // The source must stop exactly at the end of the file. This shows that each 340-byte record is
  // taken right after its image, with no bytes skipped or left over.
  EXPECT_EQ(source.Position(), bytes.size());
  ASSERT_EQ(tileset.TileCount(), 3);
  EXPECT_EQ(tileset.TilePropertyList().size(), 3u);
  const struct {
    int w, h;
    PngColorType type;
    std::int32_t layer;
    bool hidden, smart;
  } expected[] = {{3, 5, PngColorType::RGB, 0, false, false},
                  {7, 2, PngColorType::Palette, 5, true, false},
                  {4, 4, PngColorType::RGBA, -2, false, true}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tileset.Image(i).Width(), expected[i].w);
    EXPECT_EQ(tileset.Image(i).Height(), expected[i].h);
    EXPECT_EQ(tileset.Image(i).ColorType(), expected[i].type);
    EXPECT_EQ(tileset.Properties(i).DefaultLayer(), expected[i].layer);
    EXPECT_EQ(tileset.Properties(i).Hidden(), expected[i].hidden);
    EXPECT_EQ(tileset.Properties(i).SmartTool(), expected[i].smart);
    // The byte-for-byte check also covers bytes that have no getter, including the marker.
    EXPECT_EQ(tileset.Properties(i).Bytes(), fixture.props[i].Bytes());
  }
  // The header is kept, and its tile count agrees with the tiles loaded.
  EXPECT_EQ(HeaderTileCount(tileset.TilesetHeader()), 3);
}

TEST(ReadTileset, CutFilesKeepWhatWasRead) {
  const ThreeTiles fixture;
  const auto bytes = fixture.Bytes();
  // tile1_start is the header, plus tile 0's PNG, plus its record: the first byte of tile 1's
  // image. tile2_props adds tile 1's image and record and tile 2's image, which gives the first
  // byte of tile 2's record.
  const std::size_t tile1_start = kTilesetHeaderBytes + fixture.pngs[0].size() + 340;
  const std::size_t tile2_props =
      tile1_start + fixture.pngs[1].size() + 340 + fixture.pngs[2].size();

  // Cut inside tile 1's image: tile 0 stays loaded, the error names tile 1.
  {
    // The file stops 30 bytes into tile 1's PNG, before that image can end.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + tile1_start + 30);
    MemorySource source(cut);
    Tileset tileset;
    // The two placeholder tiles show that loading replaces the old contents. Afterwards only tile
    // 0 from the file remains, and it is 3 pixels wide.
    tileset.AddTile(PatternImage(PngColorType::RGB, 1, 1), {});
    tileset.AddTile(PatternImage(PngColorType::RGB, 1, 1), {});
    try {
      ReadTileset(source, tileset);
      ADD_FAILURE() << "a cut image loaded";
    } catch (const UserError& error) {
      EXPECT_THAT(error.what(), HasSubstr("Tile 1"));
      EXPECT_THAT(error.what(), HasSubstr("ends before the IEND"));
    }
    ASSERT_EQ(tileset.TileCount(), 1);
    EXPECT_EQ(tileset.Image(0).Width(), 3);
  }
  // Cut inside tile 2's record: the bytes that are there are read, the rest stay 0.
  {
    // Only the first 5 bytes of tile 2's record are present. The load still succeeds and throws
    // nothing.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + tile2_props + 5);
    MemorySource source(cut);
    Tileset tileset;
    ReadTileset(source, tileset);
    ASSERT_EQ(tileset.TileCount(), 3);
    // The layer occupies the record's first 4 bytes, so it is complete even though the record was
    // cut.
    EXPECT_EQ(tileset.Properties(2).DefaultLayer(), -2);
    EXPECT_TRUE(tileset.Properties(2).SmartTool() == false);  // byte 5 was cut off
    // The marker lay past the cut, so it reads as zero rather than 12.
    EXPECT_EQ(tileset.Properties(2).Bytes()[339], 0);
  }
}

TEST(ReadTileset, ZeroTilesAndShortHeaders) {
  Tileset tileset;
  tileset.AddTile(PatternImage(PngColorType::RGB, 2, 2), {});
  // A header filled with zeros carries a tile count of 0. Loading it empties a tileset that held
  // one tile.
  const std::vector<std::uint8_t> empty(kTilesetHeaderBytes, 0);
  MemorySource source(empty);
  ReadTileset(source, tileset);
  EXPECT_EQ(tileset.TileCount(), 0);
  EXPECT_TRUE(tileset.TilePropertyList().empty());

  // A file shorter than the header is not a tileset; what was loaded stays.
  tileset.AddTile(PatternImage(PngColorType::RGB, 2, 2), {});
  // These 300 bytes are shorter than a header. The count byte is set to 1, so the refusal comes
  // from the length and not from an empty count.
  std::vector<std::uint8_t> short_header(300, 0);
  short_header[kTileCountOffset] = 1;
  MemorySource short_source(short_header);
  EXPECT_THROW(ReadTileset(short_source, tileset), UserError);
  EXPECT_EQ(tileset.TileCount(), 1);
}

TEST(ReadTileset, RefusesATilesetTooLargeInMemory) {
  // Three 4 x 4 RGBA tiles take 64 bytes each decoded; a limit of 150 admits two.
  std::vector<std::vector<std::uint8_t>> pngs(3, Encode(PatternImage(PngColorType::RGBA, 4, 4)));
  const auto bytes = TilesetBytes(3, pngs, std::vector<TTileProperties>(3));
  MemorySource source(bytes);
  Tileset tileset;
  try {
    // The third argument is the limit on decoded bytes for the whole tileset.
    ReadTileset(source, tileset, 150);
    ADD_FAILURE() << "loaded";
  } catch (const UserError& error) {
    EXPECT_THAT(error.what(), HasSubstr("Tile 2"));
    EXPECT_THAT(error.what(), HasSubstr("too large"));
  }
  EXPECT_EQ(tileset.TileCount(), 2);
}

// The running total is checked from each tile's header before the tile is
// decoded: the tile past the limit here has broken image data, and it is refused
// for its size, not for its data, by both readers.
TEST(ReadTileset, RefusesATileTooLargeBeforeDecodingIt) {
  const std::vector<std::uint8_t> good = Encode(PatternImage(PngColorType::RGBA, 4, 4));
  std::vector<std::uint8_t> broken = good;
  broken[good.size() - 20] ^= 0x40;  // a byte of the image data: its CRC fails
  const auto bytes = TilesetBytes(3, {good, good, broken}, std::vector<TTileProperties>(3));
  {
    MemorySource source(bytes);
    Tileset tileset;
    try {
      ReadTileset(source, tileset, 150);
      ADD_FAILURE() << "loaded";
    } catch (const UserError& error) {
      // StartsWith makes the size message win. If the tile had been decoded first, its failed CRC
      // would have given a different message.
      EXPECT_THAT(error.what(), ::testing::StartsWith("Tile 2: The tileset is too large"));
    }
    EXPECT_EQ(tileset.TileCount(), 2);
  }
  MemorySource source(bytes);
  std::array<std::uint8_t, kTilesetHeaderBytes> header{};
  try {
    // The raw reader applies the same running limit and numbers its tiles the same way, even
    // though it takes a header buffer and returns tiles.
    ReadRawTiles(source, header, 150);
    ADD_FAILURE() << "read";
  } catch (const UserError& error) {
    EXPECT_THAT(error.what(), ::testing::StartsWith("Tile 2: The tileset is too large"));
  }
}

// Large tilesets are decoded in batches on several threads; whatever goes wrong,
// the load must stop at the tile a one-by-one load stops at, with every tile
// before it in order and nothing after it.
TEST(ReadTileset, ManyTilesStopAtTheSameTileWhateverFails) {
  // 200 tiles are used because, per the comment above, large tilesets are decoded in batches on
  // several threads.
  constexpr int kCount = 200;
  std::vector<std::vector<std::uint8_t>> pngs;
  std::vector<TTileProperties> props;
  std::uint64_t first_100_bytes = 0;
  std::vector<std::size_t> starts;  // of each tile's image in the file
  std::size_t at = kTilesetHeaderBytes;
  for (int i = 0; i < kCount; ++i) {
    // Widths cycle from 1 to 7 and heights from 1 to 5. Every third tile is RGB and the others are
    // RGBA, so the decoded sizes vary from tile to tile.
    const PngImage image =
        PatternImage(i % 3 == 0 ? PngColorType::RGB : PngColorType::RGBA, 1 + i % 7, 1 + i % 5, i);
    // This sums the decoded size of tiles 0 to 99 at 3 or 4 bytes per pixel. For example, tile 0
    // (RGB, 1 x 1) adds 3 and tile 1 (RGBA, 2 x 2) adds 16. A limit of exactly this sum admits
    // tile 99 and refuses tile 100, which has at least one pixel.
    if (i < 100)
      first_100_bytes += std::uint64_t(image.Width()) * image.Height() * (image.HasAlpha() ? 4 : 3);
    pngs.push_back(Encode(image));
    props.push_back(Props(i % 8, 0, 0, static_cast<std::uint8_t>(i)));
    starts.push_back(at);
    // Each tile's image offset is recorded, and at moves past the image and its record. The
    // failures below can then be placed inside a chosen tile.
    at += pngs.back().size() + kTilePropertiesBytes;
  }
  const std::vector<std::uint8_t> good = TilesetBytes(kCount, pngs, props);

  std::vector<std::uint8_t> corrupt = good;  // a data byte of tile 130 flipped
  corrupt[starts[130] + pngs[130].size() - 20] ^= 0x40;
  // The cut falls 40 bytes into tile 150's image.
  const std::vector<std::uint8_t> cut(good.begin(), good.begin() + starts[150] + 40);

  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* bytes;
    std::uint64_t limit;
    int loaded;
    const char* message;  // nullptr: loads completely
  } cases[] = {
      {"whole", &good, kMaxTilesetDecodedBytes, kCount, nullptr},
      {"bad image", &corrupt, kMaxTilesetDecodedBytes, 130, "Tile 130: "},
      {"cut image", &cut, kMaxTilesetDecodedBytes, 150, "Tile 150: "},
      {"memory limit", &good, first_100_bytes, 100, "Tile 100: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(*c.bytes);
    Tileset tileset;
    try {
      ReadTileset(source, tileset, c.limit);
      // Reaching this line without an exception is a failure for any case that expects a message.
      EXPECT_EQ(c.message, nullptr) << "loaded";
    } catch (const UserError& error) {
      // An exception in the case that should load completely stops that case, and the error is
      // printed.
      ASSERT_NE(c.message, nullptr) << error.what();
      EXPECT_THAT(error.what(), ::testing::StartsWith(c.message));
    }
    ASSERT_EQ(tileset.TileCount(), c.loaded);
    // Every tile before the stopping point is checked in its position: its width, its first sample
    // against a 1 x 1 pattern built from the same index, and its marker byte. Tiles loaded out of
    // order show up here.
    for (int i = 0; i < c.loaded; ++i) {
      ASSERT_EQ(tileset.Image(i).Width(), 1 + i % 7) << "tile " << i;
      ASSERT_EQ(tileset.Image(i).Row(0)[0], PatternImage(PngColorType::RGB, 1, 1, i).Row(0)[0])
          << "tile " << i;
      ASSERT_EQ(tileset.Properties(i).Bytes()[339], static_cast<std::uint8_t>(i)) << "tile " << i;
    }
  }
}

TEST(TileProperties, FieldsAndName) {
  TTileProperties p;
  EXPECT_EQ(p.Bytes(), (std::array<std::uint8_t, kTilePropertiesBytes>{}));
  // -70000 is 0xFFFEEE90 in two's complement. It is stored little-endian in bytes 0 to 3 as 90 EE
  // FE FF.
  p.SetDefaultLayer(-70000);
  EXPECT_EQ(p.DefaultLayer(), -70000);
  EXPECT_THAT(std::vector<int>(p.Bytes().begin(), p.Bytes().begin() + 4),
              ElementsAre(0x90, 0xEE, 0xFE, 0xFF));
  p.SetTileName("Oak tree");
  EXPECT_EQ(p.TileName(), "Oak tree");
  // A 100-character name is cut to kTileNameCapacity characters.
  p.SetTileName(std::string(100, 'x'));
  EXPECT_EQ(p.TileName(), std::string(kTileNameCapacity, 'x'));
  // Writing names touches none of the reserved bytes.
  EXPECT_TRUE(p.ReservedBytesZero());
  p.SetTileName("a");
  EXPECT_EQ(p.Bytes()[kTileNameOffset + 2], 0) << "a shorter name clears the old one";
  // Byte 200 lies in the reserved range, so one nonzero byte there is enough to fail the check.
  p.Bytes()[200] = 1;
  EXPECT_FALSE(p.ReservedBytesZero());
}

TEST(WriteTileset, ReadsBackWhatWasWritten) {
  Tileset tileset;
  // GreyAlpha and a 64 x 64 image add a colour type and a size that the other fixtures lack.
  tileset.AddTile(PatternImage(PngColorType::GreyAlpha, 5, 5), Props(1, 0, 0, 1));
  tileset.AddTile(PatternImage(PngColorType::RGBA, 64, 64), Props(7, 1, 1, 2));
  MemorySink sink;
  WriteTileset(tileset, sink);
  MemorySource source(sink.Bytes());
  Tileset loaded;
  ReadTileset(source, loaded);
  ASSERT_EQ(loaded.TileCount(), 2);
  EXPECT_EQ(loaded.Image(1).Width(), 64);
  EXPECT_EQ(loaded.Image(0).ColorType(), PngColorType::GreyAlpha);
  EXPECT_EQ(loaded.Properties(1).Bytes(), tileset.Properties(1).Bytes());

  // Raw tiles come back byte for byte.
  std::array<std::uint8_t, kTilesetHeaderBytes> header{};
  MemorySource raw_source(sink.Bytes());
  // The raw reader fills the header and returns the tiles as they were stored. Writing them back
  // must reproduce the file exactly.
  const auto raw = ReadRawTiles(raw_source, header);
  MemorySink again;
  WriteRawTiles(header, raw, again);
  EXPECT_EQ(again.Bytes(), sink.Bytes());
}

// A program directory with a Tilesets folder.
class LoadTilesetTest : public ::testing::Test {
 protected:
  // The temporary directory stands as the program directory. LoadTileset looks in its Tilesets
  // folder.
  void SetUp() override { std::filesystem::create_directories(dir_.File("Tilesets")); }
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    testing::WriteBytes(dir_.File("Tilesets/" + name), bytes);
  }
  bool Load(const std::string& name) {
    // The refresh callback only counts its calls, so tests can tell whether a load asked for a
    // refresh.
    return LoadTileset(tileset_, name, dir_.Path(), dialogs_, [this] { ++refreshes_; });
  }

  testing::TempDir dir_;
  testing::FakeDialogs dialogs_;
  Tileset tileset_;
  int refreshes_ = 0;
};

TEST_F(LoadTilesetTest, LoadsByNameFromTheProgramDirectory) {
  Put("dungeon.qts", ThreeTiles().Bytes());
  // Some other directory holds a file of the same name: it is not the one loaded.
  testing::TempDir elsewhere;
  // This file holds zero tiles. If it were loaded, the tile count would be 0 instead of 3.
  testing::WriteBytes(elsewhere.File("dungeon.qts"),
                      std::vector<std::uint8_t>(kTilesetHeaderBytes, 0));
  // A bare name, an absolute path elsewhere, and a Windows-style path all resolve to the same file
  // name inside Tilesets.
  for (const std::string& name : {std::string("dungeon.qts"), elsewhere.File("dungeon.qts"),
                                  std::string("C:\\maps\\dungeon.qts")}) {
    SCOPED_TRACE(name);
    // Clearing first means each load is judged on its own.
    tileset_.Clear();
    EXPECT_TRUE(Load(name));
    EXPECT_EQ(tileset_.TileCount(), 3);
    EXPECT_EQ(tileset_.TilesetFileName(), "dungeon.qts");
  }
  // Each successful load refreshes once.
  EXPECT_EQ(refreshes_, 3);
  EXPECT_TRUE(dialogs_.errors.empty());
}

TEST_F(LoadTilesetTest, EmptyNameMeansTheDefault) {
  Put("default.qts", ThreeTiles().Bytes());
  // An empty name loads default.qts and records that name.
  EXPECT_TRUE(Load(""));
  EXPECT_EQ(tileset_.TilesetFileName(), "default.qts");
  EXPECT_EQ(tileset_.TileCount(), 3);
}

TEST_F(LoadTilesetTest, MissingFileChangesNothingButTheName) {
  Put("default.qts", ThreeTiles().Bytes());
  ASSERT_TRUE(Load(""));
  // A missing file returns false. It keeps the tiles, shows no dialog and skips the refresh, but
  // the requested name is still recorded.
  EXPECT_FALSE(Load("nowhere.qts"));
  EXPECT_EQ(tileset_.TileCount(), 3);
  EXPECT_EQ(tileset_.TilesetFileName(), "nowhere.qts");
  EXPECT_TRUE(dialogs_.errors.empty());
  EXPECT_EQ(refreshes_, 1);
}

TEST_F(LoadTilesetTest, BadImageIsShownAndEarlierTilesStay) {
  ThreeTiles fixture;
  // The second byte of tile 2's PNG signature is changed, so that image is refused while tiles 0
  // and 1 load.
  fixture.pngs[2][1] = 'X';  // tile 2 no longer starts like a PNG
  Put("broken.qts", fixture.Bytes());
  EXPECT_FALSE(Load("broken.qts"));
  ASSERT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_THAT(dialogs_.errors[0], HasSubstr("broken.qts"));
  EXPECT_THAT(dialogs_.errors[0], HasSubstr("Tile 2"));
  EXPECT_THAT(dialogs_.errors[0], HasSubstr("PNG signature"));
  EXPECT_EQ(tileset_.TileCount(), 2);
  // A failed load does not refresh, even though the tileset changed to two tiles.
  EXPECT_EQ(refreshes_, 0) << "the palette keeps its layout";
}

TEST_F(LoadTilesetTest, UnopenableFileIsShownAndTilesStay) {
  Put("default.qts", ThreeTiles().Bytes());
  ASSERT_TRUE(Load(""));
  // A directory where the file should be cannot be read as one.
  std::filesystem::create_directories(dir_.File("Tilesets/folder.qts"));
  EXPECT_FALSE(Load("folder.qts"));
  ASSERT_EQ(dialogs_.errors.size(), 1u);
  // Opening fails here, so nothing is read and the three tiles from default.qts remain.
  EXPECT_THAT(dialogs_.errors[0], HasSubstr("Cannot open file"));
  EXPECT_EQ(tileset_.TileCount(), 3);
}

TEST_F(LoadTilesetTest, ReadOnlyFileLoads) {
  Put("locked.qts", ThreeTiles().Bytes());
  // With write permission removed, the load still succeeds, so LoadTileset needs only read access.
  ASSERT_EQ(::chmod(dir_.File("Tilesets/locked.qts").c_str(), 0444), 0);
  EXPECT_TRUE(Load("locked.qts"));
  EXPECT_EQ(tileset_.TileCount(), 3);
}

}  // namespace
}  // namespace qm
