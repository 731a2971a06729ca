// Feeds arbitrary bytes to the PNG reader. Whatever decodes must behave as an
// image: data for every row, the same pixels as libpng alone gives, every pixel
// readable, drawable, and saved and read back unchanged, texts included.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "tiles/png_image.h"

namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The bytes of filtered rows the header asks for: every row of every Adam7 pass
// with pixels for an interlaced image, every row otherwise.
std::uint64_t RowBytesNeeded(const std::uint8_t* ihdr) {
  const std::uint64_t width = BigEndian32(ihdr), height = BigEndian32(ihdr + 4);
  const int depth = ihdr[8], color = ihdr[9];
  const int channels = color == 2 ? 3 : color == 4 ? 2 : color == 6 ? 4 : 1;
  auto rows = [&](std::uint64_t w, std::uint64_t h) {
    return w == 0 || h == 0 ? 0 : h * (1 + (w * channels * depth + 7) / 8);
  };
  if (ihdr[12] == 0) return rows(width, height);
  static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t total = 0;
  for (const auto& p : kPasses) {
    const std::uint64_t w = width > std::uint64_t(p[0]) ? (width - p[0] + p[2] - 1) / p[2] : 0;
    const std::uint64_t h = height > std::uint64_t(p[1]) ? (height - p[1] + p[3] - 1) / p[3] : 0;
    total += rows(w, h);
  }
  return total;
}

// How many bytes the image data inflates to, counting no further than `enough`.
std::uint64_t InflatedBytes(const std::uint8_t* png, std::size_t size, std::uint64_t enough) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) std::abort();
  std::vector<std::uint8_t> out(64 * 1024);
  std::uint64_t total = 0;
  bool ended = false;
  for (std::size_t at = 8; at + 12 <= size && !ended && total < enough;) {
    const std::uint32_t length = BigEndian32(png + at);
    if (std::memcmp(png + at + 4, "IDAT", 4) == 0) {
      z.next_in = const_cast<Bytef*>(png + at + 8);
      z.avail_in = length;
      while (z.avail_in > 0 && !ended && total < enough) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        total += out.size() - z.avail_out;
        if (rc != Z_OK) ended = true;
      }
    }
    at += 12 + std::size_t{length};
  }
  inflateEnd(&z);
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::MemorySource source({data, size});
  qm::PngImage image;
  try {
    image = qm::PngImage::Load(source);
  } catch (const qm::UserError&) {
    return 0;
  }
  if (source.Position() > size || image.Empty()) std::abort();

  // An image is accepted only when its data holds every row.
  const std::uint64_t needed = RowBytesNeeded(data + 16);
  if (InflatedBytes(data, source.Position(), needed) < needed) std::abort();

  // The direct decoder and libpng must see the same picture.
  try {
    const qm::PngImage reference = qm::DecodePngWithLibpng({data, source.Position()});
    if (reference.Width() != image.Width() || reference.Height() != image.Height()) std::abort();
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        std::uint8_t p[4], q[4];
        image.PixelRgba(x, y, p);
        reference.PixelRgba(x, y, q);
        if (std::memcmp(p, q, 4) != 0) std::abort();
      }
    }
  } catch (const qm::UserError&) {
  }

  std::uint8_t rgba[4];
  for (int y = 0; y < image.Height(); y += 7) {
    for (int x = 0; x < image.Width(); x += 7) image.PixelRgba(x, y, rgba);
  }
  std::vector<std::uint8_t> target(17 * 9 * 3, 0x55);
  image.DrawScaled({target.data(), 17, 9, 17 * 3});

  // Large images are decoded but not re-encoded, to keep each run quick.
  if (std::uint64_t(image.Width()) * image.Height() <= 512 * 512) {
    qm::MemorySink sink;
    image.Save(sink);
    qm::MemorySource again(sink.Bytes());
    const qm::PngImage copy = qm::PngImage::Load(again);
    if (copy.ColorType() != image.ColorType() || copy.Width() != image.Width() ||
        copy.Height() != image.Height() || copy.Texts() != image.Texts()) {
      std::abort();
    }
    for (int y = 0; y < image.Height(); ++y) {
      if (std::memcmp(copy.Row(y), image.Row(y), image.RowBytes()) != 0) std::abort();
      if (image.HasAlpha() &&
          std::memcmp(copy.AlphaRow(y), image.AlphaRow(y), image.Width()) != 0) {
        std::abort();
      }
    }
  }
  image.AddAlpha();
  image.DrawScaled({target.data(), 17, 9, 17 * 3});
  return 0;
}
