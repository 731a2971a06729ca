/*
 * Tests PngImage loading, saving, pixel access, scaled drawing and text chunks. Test PNGs come
 * from two places: recipes that the fixtures encode in any layout, and images saved by PngImage
 * itself. Encode and Decode pass an image through a MemorySink and a MemorySource. LoadError turns
 * a refused load into its message. ExpectSamePixels compares two images through PixelRgba, so
 * images of different layouts still match when they look the same. libpng's own decoding serves as
 * the reference for what a correct load yields.
 */
#include "tiles/png_image.h"

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "png_fixtures.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

using testing::Append;
using testing::Chunk;
using testing::EncodePng;
using ::testing::HasSubstr;
using testing::IhdrData;
using testing::PatternImage;
using testing::PngRecipe;
using testing::PngSignature;

// Fills only the header fields and the samples; palette, key, interlace and filter choice keep
// PngRecipe's defaults until a test sets them.
PngRecipe Recipe(int width, int height, int color_type, int bit_depth,
                 std::vector<unsigned> samples) {
  PngRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.color_type = color_type;
  recipe.bit_depth = bit_depth;
  recipe.samples = std::move(samples);
  return recipe;
}

std::vector<std::uint8_t> Encode(const PngImage& image) {
  MemorySink sink;
  image.Save(sink);
  return sink.Bytes();
}

// Any error from the load propagates to the caller; LoadError is the variant that catches it.
PngImage Decode(const std::vector<std::uint8_t>& bytes) {
  MemorySource source(bytes);
  return PngImage::Load(source);
}

// Returns the UserError's message, or "(loaded)" when the load succeeds, so a case that should
// fail shows up as a readable mismatch rather than an uncaught exception. Exceptions other than
// UserError are not caught here.
std::string LoadError(const std::vector<std::uint8_t>& bytes) {
  try {
    Decode(bytes);
  } catch (const UserError& error) {
    return error.what();
  }
  return "(loaded)";
}

// Compares by RGBA, not by stored bytes, so a palette image and its RGBA conversion count as
// equal. An ASSERT failing inside this helper only returns from the helper, and the test goes on.
void ExpectSamePixels(const PngImage& a, const PngImage& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      // Four bytes each: red, green, blue, alpha.
      std::uint8_t p[4], q[4];
      a.PixelRgba(x, y, p);
      b.PixelRgba(x, y, q);
      // Converting to vectors of int makes a failure print numbers instead of raw characters.
      ASSERT_EQ(std::vector<int>(p, p + 4), std::vector<int>(q, q + 4)) << "at " << x << "," << y;
    }
  }
}

// Every row filter, on every 8-bit layout and on widths of one pixel upwards:
// rows are undone pixel by pixel with vector lanes for three and four bytes a
// pixel, and must agree with libpng's own decoding.
TEST(PngLoad, EveryRowFilterDecodesAsLibpngDoes) {
  const struct {
    const char* name;
    int bits;
  } filters[] = {{"none", PNG_FILTER_NONE},
                 {"sub", PNG_FILTER_SUB},
                 {"up", PNG_FILTER_UP},
                 {"average", PNG_FILTER_AVG},
                 {"paeth", PNG_FILTER_PAETH}};
  // PNG colour types: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
  for (int color : {0, 2, 3, 4, 6}) {
    // A width of 1 leaves each row with only its first pixel, which has no left neighbour; 16
    // gives full runs for the vector lanes.
    for (int width : {1, 2, 5, 16}) {
      // Samples per pixel for each colour type; for example, type 4 gives 2 and a width of 5 then
      // needs 5 * 6 * 2 = 60 samples.
      const int channels = color == 2 ? 3 : color == 6 ? 4 : color == 4 ? 2 : 1;
      PngRecipe recipe;
      recipe.width = width;
      recipe.height = 6;
      recipe.color_type = color;
      for (int i = 0; i < width * 6 * channels; ++i) {
        // Runs and jumps, so that each predictor is picked somewhere.
        recipe.samples.push_back(color == 3 ? (i * 7) % 4 : (i % 5 == 0 ? 250 : (i * 37) % 256));
      }
      if (color == 3) recipe.palette = {{1, 2, 3}, {40, 50, 60}, {200, 0, 9}, {255, 255, 255}};
      for (const auto& filter : filters) {
        // One filter per encode, so a failure names exactly which predictor decoded wrongly.
        recipe.filters = filter.bits;
        const std::vector<std::uint8_t> bytes = EncodePng(recipe);
        const PngImage ours = Decode(bytes);
        const PngImage libpng = DecodePngWithLibpng(bytes);
        SCOPED_TRACE(std::string(filter.name) + " filter, colour type " + std::to_string(color) +
                     ", width " + std::to_string(width));
        // The colour type must match as well, not only the look of the pixels.
        ASSERT_EQ(ours.ColorType(), libpng.ColorType());
        ExpectSamePixels(ours, libpng);
      }
    }
  }
}

// Parameterised by colour type, so each of the five layouts makes its own test.
class RoundTrip : public ::testing::TestWithParam<PngColorType> {};

// Saving and loading keeps the colour type, the rows, the alpha plane and the palette,
// and the load stops right after IEND even with more bytes behind it.
TEST_P(RoundTrip, KeepsEveryByteAndStopsAtIend) {
  // An odd width of 13 keeps rows from lining up with any power-of-two size.
  const PngImage image = PatternImage(GetParam(), 13, 7, 3);
  std::vector<std::uint8_t> bytes = Encode(image);
  const std::size_t png_size = bytes.size();
  // Trailing bytes after IEND: the source position must stop at png_size, so the loader reads
  // nothing that belongs to whatever follows.
  Append(bytes, {0xDE, 0xAD, 0xBE, 0xEF});
  MemorySource source(bytes);
  const PngImage loaded = PngImage::Load(source);
  EXPECT_EQ(source.Position(), png_size);
  EXPECT_EQ(loaded.ColorType(), GetParam());
  // Checked before the memcmp below, which reads RowBytes from both images.
  ASSERT_EQ(loaded.RowBytes(), image.RowBytes());
  for (int y = 0; y < image.Height(); ++y) {
    EXPECT_EQ(std::memcmp(loaded.Row(y), image.Row(y), image.RowBytes()), 0) << "row " << y;
    if (image.HasAlpha()) {
      // 13 is the width: the alpha plane holds one byte per pixel.
      EXPECT_EQ(std::memcmp(loaded.AlphaRow(y), image.AlphaRow(y), 13), 0);
    }
  }
  EXPECT_EQ(loaded.PaletteAlpha(), image.PaletteAlpha());
  ExpectSamePixels(loaded, image);
}

INSTANTIATE_TEST_SUITE_P(ColorTypes, RoundTrip,
                         ::testing::Values(PngColorType::Grey, PngColorType::RGB,
                                           PngColorType::Palette, PngColorType::GreyAlpha,
                                           PngColorType::RGBA));

// Files from other tools come in every bit depth and layout; each must arrive as
// 8-bit rows of its own colour type.
TEST(PngLoad, ReducesOtherLayoutsToEightBitRows) {
  // rgba lists the expected pixels in row-major order, the same order the loop below walks with i
  // % width and i / width.
  struct Case {
    const char* name;
    PngRecipe recipe;
    PngColorType type;
    std::vector<std::array<int, 4>> rgba;  // expected pixels, row by row
  };
  // 16-bit samples 0x0000 and 0xFFFF must come out as 0 and 255.
  const PngRecipe grey16 = Recipe(2, 1, 0, 16, {0x0000, 0xFFFF});
  // Expected result is (255, 128, 0, 128): 0x8080 and 0x8000 both land on 128.
  const PngRecipe rgba16 = Recipe(1, 1, 6, 16, {0xFFFF, 0x8080, 0x0000, 0x8000});
  const PngRecipe grey1 = Recipe(3, 1, 0, 1, {1, 0, 1});
  // 4-bit grey scales by 17, so 0xF gives 255 and 0x5 gives 85.
  const PngRecipe grey4 = Recipe(2, 1, 0, 4, {0xF, 0x5});
  // 2-bit indexes 2, 0, 1. tRNS gives alpha only to entries 0 and 1 (0 and 128), so entry 2 must
  // come out opaque.
  PngRecipe pal2 = Recipe(3, 1, 3, 2, {2, 0, 1});
  pal2.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  pal2.palette_alpha = {0, 128};
  // Grey 7 is the transparent key. The image becomes GreyAlpha, with alpha 0 where the sample is 7
  // and 255 elsewhere.
  PngRecipe grey_key = Recipe(2, 1, 0, 8, {7, 9});
  grey_key.key = 7;
  // Key (4, 5, 6) matches the second pixel only, so the RGB image becomes RGBA with that pixel at
  // alpha 0.
  PngRecipe rgb_key = Recipe(2, 1, 2, 8, {1, 2, 3, 4, 5, 6});
  rgb_key.key_rgb[0] = 4, rgb_key.key_rgb[1] = 5, rgb_key.key_rgb[2] = 6;
  const Case cases[] = {
      {"16-bit grey", grey16, PngColorType::Grey, {{0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"16-bit RGBA", rgba16, PngColorType::RGBA, {{255, 128, 0, 128}}},
      {"1-bit grey",
       grey1,
       PngColorType::Grey,
       {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
      {"4-bit grey", grey4, PngColorType::Grey, {{255, 255, 255, 255}, {85, 85, 85, 255}}},
      {"2-bit palette",
       pal2,
       PngColorType::Palette,
       {{70, 80, 90, 255}, {10, 20, 30, 0}, {40, 50, 60, 128}}},
      {"grey colour key", grey_key, PngColorType::GreyAlpha, {{7, 7, 7, 0}, {9, 9, 9, 255}}},
      {"RGB colour key", rgb_key, PngColorType::RGBA, {{1, 2, 3, 255}, {4, 5, 6, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PngImage image = Decode(EncodePng(c.recipe));
    EXPECT_EQ(image.ColorType(), c.type);
    // Checks the pixel count first, so indexing c.rgba below cannot run past its end.
    ASSERT_EQ(image.Width() * image.Height(), static_cast<int>(c.rgba.size()));
    for (int i = 0; i < static_cast<int>(c.rgba.size()); ++i) {
      std::uint8_t p[4];
      image.PixelRgba(i % image.Width(), i / image.Width(), p);
      EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), c.rgba[i]) << "pixel " << i;
    }
  }
}

TEST(PngLoad, InterlacedImageDecodesLikeAPlainOne) {
  // RGB and RGBA at 11 x 9, a size that is not a multiple of 8 either way, so the interlace passes
  // are not all full.
  for (int type : {2, 6}) {
    PngRecipe recipe = Recipe(11, 9, type, 8, {});
    const int channels = type == 2 ? 3 : 4;
    for (int i = 0; i < 11 * 9 * channels; ++i) recipe.samples.push_back((i * 37) % 256);
    // The same samples decoded without interlace give the expected pixels.
    const PngImage plain = Decode(EncodePng(recipe));
    recipe.interlaced = true;
    std::vector<std::uint8_t> bytes = EncodePng(recipe);
    const std::size_t size = bytes.size();
    // Three bytes after IEND test that the interlaced path also stops reading at the end of the
    // datastream.
    Append(bytes, {1, 2, 3});
    MemorySource source(bytes);
    const PngImage interlaced = PngImage::Load(source);
    EXPECT_EQ(source.Position(), size);
    ExpectSamePixels(interlaced, plain);
  }
}

// Every way a datastream can be broken ends in a UserError that says what is wrong,
// never in a crash or a half image.
TEST(PngLoad, RefusesBrokenData) {
  // An 8 x 8 RGBA file from our own saver; each broken variant below is derived from it.
  const std::vector<std::uint8_t> good = Encode(PatternImage(PngColorType::RGBA, 8, 8));
  std::vector<std::uint8_t> bad_crc = good;
  bad_crc[40] ^= 0x55;  // inside the IDAT data
  std::vector<std::uint8_t> bad_sig = good;
  // Breaks the second byte of the eight-byte signature.
  bad_sig[1] = 'Q';
  // A signature followed straight by IEND, with no header.
  std::vector<std::uint8_t> no_ihdr = PngSignature();
  Append(no_ihdr, Chunk("IEND", {}));
  std::vector<std::uint8_t> no_idat = PngSignature();
  // A valid header for 4 x 4, 8-bit RGB, then IEND with no IDAT between them.
  Append(no_idat, Chunk("IHDR", IhdrData(4, 4, 8, 2)));
  Append(no_idat, Chunk("IEND", {}));
  std::vector<std::uint8_t> bad_depth = PngSignature();
  // Bit depth 3 is not a depth PNG allows for RGB. The stream also lacks IEND, yet the expected
  // message is the invalid-image one, so the depth must be refused before the missing end is
  // noticed.
  Append(bad_depth, Chunk("IHDR", IhdrData(4, 4, 3, 2)));
  std::vector<std::uint8_t> huge_length = PngSignature();
  // Chunk length 0x80000000, one past the 2^31 - 1 limit that PNG sets on chunk lengths.
  Append(huge_length, {0x80, 0, 0, 0, 'I', 'H', 'D', 'R'});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // "cut in IHDR" stops at byte 20, inside the 25-byte IHDR chunk that starts at byte 8. The IEND
  // case drops only the last byte.
  const Case cases[] = {
      {"empty", {}, "PNG signature"},
      {"bad signature", bad_sig, "PNG signature"},
      {"cut in the signature", {good.begin(), good.begin() + 5}, "PNG signature"},
      {"cut in IHDR", {good.begin(), good.begin() + 20}, "ends before the IEND"},
      {"cut in IDAT", {good.begin(), good.begin() + 45}, "ends before the IEND"},
      {"cut in IEND's CRC", {good.begin(), good.end() - 1}, "ends before the IEND"},
      {"CRC error", bad_crc, "Invalid PNG image"},
      {"first chunk not IHDR", no_ihdr, "IHDR"},
      {"no image data", no_idat, "Invalid PNG image"},
      {"bad bit depth", bad_depth, "Invalid PNG image"},
      {"chunk length out of range", huge_length, "chunk length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(LoadError(c.bytes), HasSubstr(c.message));
  }
}

// The size check runs on IHDR alone: the stream here has nothing after IHDR, so a
// message about size (rather than about the missing data) shows the check came first.
TEST(PngLoad, RefusesOversizedImagesFromTheHeader) {
  struct Case {
    std::uint32_t width, height;
    int color_type;
    const char* message;
  };
  // 9000 wide and 8193 high are refused, while 8192 x 8192 below passes. A zero width gets its own
  // message. For 0xFFFFFFFF only "pixels" is required, so the way that number is printed stays
  // open.
  const Case cases[] = {
      {9000, 10, 2, "9000 x 10 pixels"},
      {10, 8193, 0, "10 x 8193 pixels"},
      {0, 10, 2, "no pixels"},
      {0xFFFFFFFF, 1, 6, "pixels"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = PngSignature();
    Append(bytes, Chunk("IHDR", IhdrData(c.width, c.height, 8, c.color_type)));
    EXPECT_THAT(LoadError(bytes), HasSubstr(c.message)) << c.width << "x" << c.height;
  }
  // At the largest accepted size the header passes and the missing data is the complaint.
  std::vector<std::uint8_t> largest = PngSignature();
  // 8192 x 8192 RGBA passes the header check, so the complaint is about the missing rest of the
  // stream.
  Append(largest, Chunk("IHDR", IhdrData(8192, 8192, 8, 6)));
  EXPECT_THAT(LoadError(largest), HasSubstr("ends before the IEND"));
}

TEST(PngImage, BlankIsBlackAndTransparent) {
  const PngImage image = PngImage::Blank(PngColorType::RGBA, 5, 4);
  // 15 = 5 * 3: colour rows of an RGBA image hold only RGB, and alpha lives in a separate plane.
  EXPECT_EQ(image.RowBytes(), 15u);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      std::uint8_t p[4];
      image.PixelRgba(x, y, p);
      // OR-ing the four bytes is 0 only when red, green, blue and alpha are all 0.
      EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0);
    }
  }
  EXPECT_TRUE(PngImage().Empty());
  // A default image is Empty, and saving it is refused with a UserError rather than writing a file
  // with no pixels.
  EXPECT_THROW(PngImage().Save(*std::make_unique<MemorySink>()), UserError);
}

TEST(PngImage, AddAlphaKeepsColoursAndMakesThemOpaque) {
  for (PngColorType type : {PngColorType::Grey, PngColorType::RGB, PngColorType::Palette,
                            PngColorType::GreyAlpha, PngColorType::RGBA}) {
    SCOPED_TRACE(static_cast<int>(type));
    const PngImage before = PatternImage(type, 6, 3);
    PngImage after = before;
    after.AddAlpha();
    EXPECT_TRUE(after.HasAlpha());
    // Grey and GreyAlpha end as GreyAlpha; RGB, Palette and RGBA all end as RGBA.
    const PngColorType expected = type == PngColorType::Grey        ? PngColorType::GreyAlpha
                                  : type == PngColorType::GreyAlpha ? PngColorType::GreyAlpha
                                                                    : PngColorType::RGBA;
    EXPECT_EQ(after.ColorType(), expected);
    // Pixels look the same; a palette's tRNS alpha becomes the alpha plane.
    ExpectSamePixels(after, before);
  }
}

// An RGB byte buffer with pad pixels after each row and one spare row, all preset to fill, so any
// write outside the view changes bytes that should stay as they were.
struct Target {
  int width, height;
  std::size_t stride;
  std::vector<std::uint8_t> bytes;
  // For example, Target(5, 3, 2, 99) gives a stride of (5 + 2) * 3 = 21 and 21 * 4 = 84 bytes of
  // 99.
  Target(int w, int h, int pad, std::uint8_t fill)
      : width(w),
        height(h),
        stride(static_cast<std::size_t>(w + pad) * 3),
        bytes(stride * (h + 1), fill) {}
  // The view covers only width x height; the padding and the spare row stay outside it.
  RgbView View() { return {bytes.data(), width, height, stride}; }
  const std::uint8_t* At(int x, int y) const { return bytes.data() + y * stride + 3 * x; }
};

TEST(PngImage, DrawScaledBlendsByAlpha) {
  // Three pixels of colour (200, 0, 100) with alpha 0, 255 and 128 over a background of 50. Alpha
  // 0 must leave the background alone, and alpha 255 must replace it.
  PngImage image = PngImage::Blank(PngColorType::RGBA, 3, 1);
  const std::uint8_t alpha[] = {0, 255, 128};
  for (int x = 0; x < 3; ++x) {
    // Three bytes per pixel: the colour row has no alpha byte.
    image.Row(0)[3 * x] = 200;
    image.Row(0)[3 * x + 1] = 0;
    image.Row(0)[3 * x + 2] = 100;
    image.AlphaRow(0)[x] = alpha[x];
  }
  Target target(3, 1, 0, 50);
  image.DrawScaled(target.View());
  EXPECT_THAT(std::vector<int>(target.At(0, 0), target.At(0, 0) + 3),
              ::testing::ElementsAre(50, 50, 50));
  EXPECT_THAT(std::vector<int>(target.At(1, 0), target.At(1, 0) + 3),
              ::testing::ElementsAre(200, 0, 100));
  // 200 * 128/255 + 50 * 127/255 = 125.3; 0 + 24.9; 50.2 + 24.9
  EXPECT_THAT(std::vector<int>(target.At(2, 0), target.At(2, 0) + 3),
              ::testing::ElementsAre(125, 25, 75));
}

TEST(PngImage, DrawScaledFillsTheRectangleAndNothingElse) {
  // 2 x 2 source with four distinct grey levels.
  PngImage image = PngImage::Blank(PngColorType::Grey, 2, 2);
  // The levels 10, 20, 30 and 40 make each value name its source pixel: 10 * (1 + sx + 2 * sy).
  image.Row(0)[0] = 10, image.Row(0)[1] = 20, image.Row(1)[0] = 30, image.Row(1)[1] = 40;
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{2, 2}, Case{4, 4}, Case{5, 3}, Case{1, 1}, Case{7, 2}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Two pad pixels and the spare row, preset to 99, must stay 99.
    Target target(c.width, c.height, 2, 99);
    image.DrawScaled(target.View());
    // Walks past the rectangle on purpose: through the pad columns and the spare row.
    for (int y = 0; y <= c.height; ++y) {
      for (int x = 0; x < c.width + 2; ++x) {
        const int v = *target.At(x, y);
        if (x >= c.width || y >= c.height) {
          EXPECT_EQ(v, 99) << "outside at " << x << "," << y;
          continue;
        }
        // Each target pixel shows the source pixel under its centre.
        const int sx = (2 * x + 1) * 2 / (2 * c.width), sy = (2 * y + 1) * 2 / (2 * c.height);
        EXPECT_EQ(v, 10 * (1 + sx + 2 * sy)) << x << "," << y;
      }
    }
  }
}

TEST(PngImage, DrawScaledUsesPaletteAlpha) {
  PngImage image = PngImage::Blank(PngColorType::Palette, 2, 1);
  // Entry 0 is red with alpha 0 and entry 1 is green and opaque. The first target pixel must keep
  // its 7s, and the second must turn green.
  image.SetPalette({{255, 0, 0}, {0, 255, 0}}, {0, 255});
  image.Row(0)[0] = 0;
  image.Row(0)[1] = 1;
  Target target(2, 1, 0, 7);
  image.DrawScaled(target.View());
  // The first six bytes are the two RGB target pixels.
  EXPECT_THAT(std::vector<int>(target.bytes.begin(), target.bytes.begin() + 6),
              ::testing::ElementsAre(7, 7, 7, 0, 255, 0));
}

// Texts set on an image survive a save and a load on both decoding paths (the
// direct one for plain 8-bit images, libpng for interlaced ones), in order and
// byte for byte, Latin-1 and line breaks included.
TEST(PngText, SetTextsRoundTripThroughSaveAndLoad) {
  // Includes an empty text, non-ASCII bytes, and CR, LF and tab, all of which must come back
  // unchanged.
  const std::vector<PngText> texts = {
      {"Tile roles", "wall=1,3-7\ndoor=12"},
      {"Empty", ""},
      {"Caf\xE9 \xBFqu\xE9?", "\xC0 la carte\r\n\ttab"},
  };
  PngImage image = PatternImage(PngColorType::RGBA, 11, 9);
  for (const PngText& text : texts) image.SetText(text.keyword, text.text);
  const PngImage plain = Decode(Encode(image));
  EXPECT_EQ(plain.Texts(), texts);
  EXPECT_EQ(plain.Text("Tile roles"), "wall=1,3-7\ndoor=12");
  // A keyword that is not present reads as an empty string.
  EXPECT_EQ(plain.Text("Absent"), "");

  // The same texts spliced into an interlaced file, which libpng decodes.
  PngRecipe recipe = Recipe(5, 4, 2, 8, {});
  for (int i = 0; i < 5 * 4 * 3; ++i) recipe.samples.push_back((i * 53) % 256);
  recipe.interlaced = true;
  std::vector<std::uint8_t> interlaced = EncodePng(recipe);
  // 33 = 8 signature bytes plus the 25-byte IHDR chunk (4 length, 4 type, 13 data, 4 CRC). The
  // texts go in right after the header.
  std::vector<std::uint8_t> with_texts(interlaced.begin(), interlaced.begin() + 33);
  for (const PngText& text : texts) {
    std::vector<std::uint8_t> data(text.keyword.begin(), text.keyword.end());
    data.push_back(0);
    data.insert(data.end(), text.text.begin(), text.text.end());
    Append(with_texts, Chunk("tEXt", data));
  }
  with_texts.insert(with_texts.end(), interlaced.begin() + 33, interlaced.end());
  const PngImage libpng_read = Decode(with_texts);
  EXPECT_EQ(libpng_read.Texts(), texts);
  // The added text chunks must not change the decoded pixels.
  ExpectSamePixels(libpng_read, Decode(interlaced));
}

// Only well-formed uncompressed text is read, wherever it stands; compressed and
// international text and malformed chunks are passed over without complaint.
TEST(PngText, ReadsOnlyWellFormedUncompressedText) {
  const std::vector<std::uint8_t> image = Encode(PatternImage(PngColorType::RGB, 3, 2));
  auto text_chunk = [](const std::string& type, const std::string& data) {
    return Chunk(type, std::vector<std::uint8_t>(data.begin(), data.end()));
  };
  using namespace std::string_literals;
  // The last 12 bytes are the empty IEND chunk (length, type, CRC). Dropping them lets chunks go
  // after the image data.
  std::vector<std::uint8_t> bytes(image.begin(), image.end() - 12);  // up to IEND
  Append(bytes, text_chunk("tEXt", "After data\0kept"s));
  Append(bytes, text_chunk("zTXt", "Packed\0\0x\x9c\x03\0\0\0\0\x01"s));
  Append(bytes, text_chunk("iTXt", "World\0\0\0\0\0hello"s));
  // From here on, each tEXt breaks one rule: no NUL separator, a leading space, a doubled space,
  // an empty keyword, an 80-character keyword, or a second NUL. Each must be skipped without
  // error.
  Append(bytes, text_chunk("tEXt", "no separator"s));
  Append(bytes, text_chunk("tEXt", " Leading space\0x"s));
  Append(bytes, text_chunk("tEXt", "Two  spaces\0x"s));
  Append(bytes, text_chunk("tEXt", "\0no keyword"s));
  Append(bytes, text_chunk("tEXt", std::string(80, 'k') + "\0too long"s));
  Append(bytes, text_chunk("tEXt", "Nul\0in\0text"s));
  Append(bytes, text_chunk("tEXt", "Last\0also kept"s));
  Append(bytes, Chunk("IEND", {}));
  const PngImage loaded = Decode(bytes);
  // Only the two well-formed tEXt chunks survive, in file order.
  EXPECT_EQ(loaded.Texts(), (std::vector<PngText>{{"After data", "kept"}, {"Last", "also kept"}}));
}

TEST(PngText, SetTextReplacesAndRefusesWhatCannotBeWritten) {
  PngImage image = PatternImage(PngColorType::Grey, 2, 2);
  image.SetText("A", "one");
  image.SetText("B", "two");
  // Setting an existing keyword replaces its text in place, so A keeps its place ahead of B.
  image.SetText("A", "three");
  EXPECT_EQ(image.Texts(), (std::vector<PngText>{{"A", "three"}, {"B", "two"}}));
  image.RemoveText("A");
  EXPECT_EQ(image.Texts(), (std::vector<PngText>{{"B", "two"}}));

  struct Case {
    const char* name;
    std::string keyword;
    std::string text;
  };
  using namespace std::string_literals;
  const Case refused[] = {
      {"empty keyword", "", "x"},
      {"80-character keyword", std::string(80, 'k'), "x"},
      {"leading space", " A", "x"},
      {"trailing space", "A ", "x"},
      {"doubled space", "A  B", "x"},
      {"control character", "A\tB", "x"},
      {"NUL in the text", "A", "x\0y"s},
      {"past the size limit", "Big", std::string(kMaxPngTextBytes, 'x')},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(image.SetText(c.keyword, c.text), UserError);
  }
  // Each refused SetText leaves the stored texts as they were.
  EXPECT_EQ(image.Texts(), (std::vector<PngText>{{"B", "two"}}));
  // The longest keyword and a text that fills the limit exactly are written and read back.
  const std::string longest(79, 'k');
  // A 79-byte keyword with a text of kMaxPngTextBytes - 83 bytes is the case this test holds to
  // fill the limit exactly.
  image.SetText(longest, std::string(kMaxPngTextBytes - longest.size() - 4, 'x'));
  EXPECT_EQ(Decode(Encode(image)).Texts(), image.Texts());
}

TEST(PngImage, SaveFileAndLoadFile) {
  testing::TempDir dir;
  const PngImage image = PatternImage(PngColorType::RGBA, 9, 4);
  image.SaveFile(dir.File("tile.png"));
  ExpectSamePixels(PngImage::LoadFile(dir.File("tile.png")), image);
  EXPECT_THAT(
      [&] {
        try {
          // If the load does not throw, the lambda returns an empty string and HasSubstr fails.
          PngImage::LoadFile(dir.File("missing.png"));
        } catch (const UserError& e) {
          return std::string(e.what());
        }
        return std::string();
      }(),
      HasSubstr("Cannot open file"));
}

}  // namespace
}  // namespace qm
