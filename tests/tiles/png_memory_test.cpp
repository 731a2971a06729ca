// How much memory decoding takes beside the image it makes. Every allocation of
// this test program goes through the counting operator new below; libpng's own
// row buffers (malloc) are not counted, but every buffer of ours is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "common/byte_stream.h"
#include "png_fixtures.h"
#include "tiles/png_image.h"

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};

// Each block carries its size in front, so delete knows what to take off.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = live_bytes.fetch_add(size) + size;
  std::size_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void Release(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  live_bytes.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}

namespace qm {
namespace {

// Decoding an image needs the image, the datastream it comes from and a few rows
// besides, on every decoding path: never a second copy of the picture (all rows
// inflated before unfiltering, or an interleaved copy of an interlaced image).
TEST(PngMemory, DecodingTakesLittleMoreThanTheImage) {
  constexpr int kSide = 1024;
  struct Case {
    const char* name;
    int color_type;
    int bit_depth;
    bool interlaced;
  };
  const Case cases[] = {
      {"RGBA, our decoder", 6, 8, false},
      {"RGBA interlaced, libpng", 6, 8, true},
      {"RGB 16-bit, libpng", 2, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PngRecipe recipe;
    recipe.width = recipe.height = kSide;
    recipe.color_type = c.color_type;
    recipe.bit_depth = c.bit_depth;
    recipe.interlaced = c.interlaced;
    const int channels = c.color_type == 6 ? 4 : 3;
    recipe.samples.assign(std::size_t{kSide} * kSide * channels, 0);
    for (std::size_t i = 0; i < recipe.samples.size(); i += 97) recipe.samples[i] = 200;
    const std::vector<std::uint8_t> bytes = testing::EncodePng(recipe);
    recipe.samples = {};

    MemorySource source(bytes);
    const PngDatastream datastream = PngImage::ReadDatastream(source);
    const std::size_t before = live_bytes.load();
    peak_bytes.store(before);
    const PngImage image = PngImage::Decode(datastream);
    const std::size_t image_bytes = std::size_t{kSide} * kSide * (c.color_type == 6 ? 4 : 3);
    ASSERT_EQ(datastream.DecodedBytes(), image_bytes);
    EXPECT_LE(peak_bytes.load() - before, image_bytes + (1u << 20));
  }
}

}  // namespace
}  // namespace qm
