// PngImage itself: blank images, pixels, alpha, drawing and PNG encoding.
#include "tiles/png_image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "common/errors.h"
#include "common/file_io.h"
#include "tiles/png_drawing.h"

namespace qm {

// A negative size is refused; a zero size yields an empty image. A 3 by 2 RGB image gets 18 colour
// bytes and no alpha plane, while a 3 by 2 GreyAlpha image gets 6 colour bytes and 6 alpha bytes.
PngImage PngImage::Blank(PngColorType type, int width, int height) {
  if (width < 0 || height < 0) throw UserError("Invalid image size.");
  PngImage image;
  image.type_ = type;
  image.width_ = width;
  image.height_ = height;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  image.color_.assign(pixels * image.ColorBytesPerPixel(), 0);
  if (image.HasAlpha()) image.alpha_.assign(pixels, 0);
  return image;
}

namespace {

// Shared by the libpng callbacks through the io and error pointers: where the bytes go, an
// exception the sink threw, and the last libpng error text.
struct Encoder {
  ByteSink* sink = nullptr;
  std::exception_ptr failure;
  char message[256] = {};
};

// A sink exception is stored and turned into a libpng error, so encoding stops and Save can
// rethrow the original exception; png_error is raised only after the catch block has finished, so
// the jump leaves no handler open.
void OnWrite(png_structp png, png_bytep data, png_size_t size) {
  auto* e = static_cast<Encoder*>(png_get_io_ptr(png));
  bool ok = true;
  try {
    e->sink->Write(data, size);
  } catch (...) {
    e->failure = std::current_exception();
    ok = false;
  }
  if (!ok) png_error(png, "write failed");
}

void OnFlush(png_structp) {}

// Warnings are dropped; only errors end encoding.
void OnWriteWarning(png_structp, png_const_charp) {}

// The message is copied into the Encoder and control jumps back to the setjmp in Encode, which
// then returns false; a libpng error handler must not return.
void OnWriteError(png_structp png, png_const_charp message) {
  auto* e = static_cast<Encoder*>(png_get_error_ptr(png));
  std::snprintf(e->message, sizeof e->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

// Writes header, palette, transparency and text chunks, then every row and the end chunk; returns
// false when libpng raised an error part way through. row_buffer must hold Width() * 4 bytes.
bool Encode(png_structp png, png_infop info, const PngImage& image, std::uint8_t* row_buffer) {
  if (setjmp(png_jmpbuf(png))) return false;
  int color = PNG_COLOR_TYPE_RGB;
  switch (image.ColorType()) {
    case PngColorType::Grey:
      color = PNG_COLOR_TYPE_GRAY;
      break;
    case PngColorType::RGB:
      color = PNG_COLOR_TYPE_RGB;
      break;
    case PngColorType::Palette:
      color = PNG_COLOR_TYPE_PALETTE;
      break;
    case PngColorType::GreyAlpha:
      color = PNG_COLOR_TYPE_GRAY_ALPHA;
      break;
    case PngColorType::RGBA:
      color = PNG_COLOR_TYPE_RGB_ALPHA;
      break;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
               static_cast<png_uint_32>(image.Height()), 8, color, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (image.ColorType() == PngColorType::Palette) {
    std::array<png_color, 256> entries{};
    const auto& palette = image.Palette();
    // A palette image needs a PLTE; one without colours gets a single black entry.
    const int count = std::clamp(static_cast<int>(palette.size()), 1, 256);
    for (int i = 0; i < count && i < static_cast<int>(palette.size()); ++i) {
      entries[i] = {palette[i].r, palette[i].g, palette[i].b};
    }
    png_set_PLTE(png, info, entries.data(), count);
    const auto& alpha = image.PaletteAlpha();
    // Trailing fully opaque entries are left out of tRNS, since entries it does not list count as
    // opaque; alpha {0, 255, 255} is written as a one-entry tRNS, and an all-opaque palette writes
    // no tRNS at all.
    int trans = std::min(static_cast<int>(alpha.size()), count);
    while (trans > 0 && alpha[trans - 1] == 255) --trans;
    if (trans > 0) {
      std::array<png_byte, 256> t{};
      std::copy(alpha.begin(), alpha.begin() + trans, t.begin());
      png_set_tRNS(png, info, t.data(), trans, nullptr);
    }
  }
  // Written before the image data, where every reader looks for them first.
  std::vector<png_text> texts(image.Texts().size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const PngText& text = image.Texts()[i];
    texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
    // libpng keeps only these pointers, so the strings of the image must outlive png_write_info.
    texts[i].key = const_cast<png_charp>(text.keyword.c_str());
    texts[i].text = const_cast<png_charp>(text.text.c_str());
    texts[i].text_length = text.text.size();
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  const int w = image.Width();
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* c = image.Row(y);
    switch (image.ColorType()) {
      // The image keeps alpha in a separate plane; PNG wants it interleaved after each pixel's
      // colour, so the row is rebuilt in the buffer.
      case PngColorType::RGBA: {
        const std::uint8_t* a = image.AlphaRow(y);
        for (int x = 0; x < w; ++x) {
          row_buffer[4 * x] = c[3 * x];
          row_buffer[4 * x + 1] = c[3 * x + 1];
          row_buffer[4 * x + 2] = c[3 * x + 2];
          row_buffer[4 * x + 3] = a[x];
        }
        break;
      }
      case PngColorType::GreyAlpha: {
        const std::uint8_t* a = image.AlphaRow(y);
        for (int x = 0; x < w; ++x) {
          row_buffer[2 * x] = c[x];
          row_buffer[2 * x + 1] = a[x];
        }
        break;
      }
      default:
        // Grey, RGB and Palette rows already have PNG's layout and are copied as they are.
        std::memcpy(row_buffer, c, image.RowBytes());
        break;
    }
    png_write_row(png, row_buffer);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

// An image with no pixels is refused, since a PNG header may not have a zero width or height.
void PngImage::Save(ByteSink& sink) const {
  if (Empty()) throw UserError("Cannot save an image without pixels as PNG.");
  Encoder e;
  e.sink = &sink;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, OnWriteError, OnWriteWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    throw std::bad_alloc();
  }
  png_set_write_fn(png, &e, OnWrite, OnFlush);
  // Four bytes a pixel is the widest row any colour type needs, RGBA after interleaving.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width_) * 4);
  const bool ok = Encode(png, info, *this, row.data());
  png_destroy_write_struct(&png, &info);
  // The libpng structures are destroyed before any throw; a sink's own exception takes precedence
  // over the libpng message.
  if (e.failure) std::rethrow_exception(e.failure);
  if (!ok) throw UserError(std::string("Cannot write PNG image: ") + e.message + ".");
}

void PngImage::SaveFile(const std::string& path) const {
  AtomicFileWriter file(path);
  // Commit is reached only when Save returns, so a failed encode never commits the file.
  Save(file);
  file.Commit();
}

void PngImage::SetPalette(std::vector<PngRgb> palette, std::vector<std::uint8_t> alpha) {
  // The alpha list is padded or cut to the palette's length with 255, so every valid palette index
  // has an alpha entry.
  alpha.resize(palette.size(), 255);
  palette_ = std::move(palette);
  palette_alpha_ = std::move(alpha);
}

void PngImage::PixelRgba(int x, int y, std::uint8_t rgba[4]) const {
  const std::uint8_t* c = Row(y);
  switch (type_) {
    case PngColorType::RGB:
    case PngColorType::RGBA:
      rgba[0] = c[3 * x];
      rgba[1] = c[3 * x + 1];
      rgba[2] = c[3 * x + 2];
      break;
    case PngColorType::Grey:
    case PngColorType::GreyAlpha:
      rgba[0] = rgba[1] = rgba[2] = c[x];
      break;
    case PngColorType::Palette: {
      const std::size_t index = c[x];
      if (index < palette_.size()) {
        rgba[0] = palette_[index].r;
        rgba[1] = palette_[index].g;
        rgba[2] = palette_[index].b;
        // Indexing palette_alpha_ relies on SetPalette keeping it as long as palette_.
        rgba[3] = palette_alpha_[index];
      } else {
        // An index past the palette: libpng lets it through; it shows black.
        rgba[0] = rgba[1] = rgba[2] = 0;
        rgba[3] = 255;
      }
      return;
    }
  }
  // Only RGB, RGBA, Grey and GreyAlpha reach here; the palette case has already set alpha and
  // returned.
  rgba[3] = HasAlpha() ? AlphaRow(y)[x] : 255;
}

void PngImage::AddAlpha() {
  if (HasAlpha()) return;
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (type_ == PngColorType::Grey) {
    alpha_.assign(pixels, 255);
    type_ = PngColorType::GreyAlpha;
    return;
  }
  if (type_ == PngColorType::Palette) {
    // A palette image is expanded to RGBA; the new vectors start at zero, so an out-of-range index
    // becomes opaque black, as PixelRgba shows it.
    std::vector<std::uint8_t> color(pixels * 3);
    std::vector<std::uint8_t> alpha(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::size_t index = color_[i];
      if (index < palette_.size()) {
        color[3 * i] = palette_[index].r;
        color[3 * i + 1] = palette_[index].g;
        color[3 * i + 2] = palette_[index].b;
        alpha[i] = palette_alpha_[index];
      } else {
        alpha[i] = 255;
      }
    }
    color_ = std::move(color);
    alpha_ = std::move(alpha);
    palette_.clear();
    palette_alpha_.clear();
    type_ = PngColorType::RGBA;
    return;
  }
  // RGB already has the 3 colour bytes RGBA uses, so only the alpha plane is added.
  alpha_.assign(pixels, 255);
  type_ = PngColorType::RGBA;
}

bool IsValidPngKeyword(const std::string& keyword) {
  if (keyword.empty() || keyword.size() > 79) return false;
  if (keyword.front() == ' ' || keyword.back() == ' ') return false;
  char before = 0;
  for (const char c : keyword) {
    const auto byte = static_cast<unsigned char>(c);
    // Allowed bytes are 32 to 126 and 161 to 255; 127 to 160 are refused.
    if (!((byte >= 32 && byte <= 126) || byte >= 161)) return false;
    if (c == ' ' && before == ' ') return false;
    before = c;
  }
  return true;
}

std::string PngImage::Text(const std::string& keyword) const {
  for (const PngText& text : texts_) {
    if (text.keyword == keyword) return text.text;
  }
  return {};
}

void PngImage::SetText(const std::string& keyword, const std::string& text) {
  if (!IsValidPngKeyword(keyword)) {
    throw UserError("\"" + keyword + "\" cannot be the keyword of a PNG text.");
  }
  if (text.find('\0') != std::string::npos) {
    throw UserError("The PNG text under \"" + keyword + "\" holds a NUL character.");
  }
  // Texts already under this keyword will be replaced, so only the other keywords' texts are
  // counted with the new one.
  std::size_t bytes = keyword.size() + text.size();
  for (const PngText& other : texts_) {
    if (other.keyword != keyword) bytes += other.keyword.size() + other.text.size();
  }
  if (bytes > kMaxPngTextBytes) {
    // kMaxPngTextBytes >> 10 turns the byte limit into KiB, 1024 here.
    throw UserError("The texts of a PNG image may take at most " +
                    std::to_string(kMaxPngTextBytes >> 10) + " KiB.");
  }
  const auto first = std::find_if(texts_.begin(), texts_.end(),
                                  [&](const PngText& t) { return t.keyword == keyword; });
  if (first == texts_.end()) {
    texts_.push_back({keyword, text});
    return;
  }
  // The first text under the keyword is updated in place, keeping its position in Texts().
  first->text = text;
  // A file may repeat a keyword; after setting it there is one text under it.
  texts_.erase(std::remove_if(first + 1, texts_.end(),
                              [&](const PngText& t) { return t.keyword == keyword; }),
               texts_.end());
}

void PngImage::RemoveText(const std::string& keyword) {
  std::erase_if(texts_, [&](const PngText& t) { return t.keyword == keyword; });
}

void PngImage::DrawScaled(RgbView target) const {
  // The destination rectangle is the whole target, so the image is stretched to cover all of it.
  DrawImageScaled(*this, {0, 0, target.width, target.height}, target);
}

}  // namespace qm
