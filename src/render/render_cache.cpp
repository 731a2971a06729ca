#include "render/render_cache.h"

#include <optional>
#include <tuple>

#include "render/cell_renderer.h"
#include "render/image_drawing.h"
#include "render/image_transforms.h"

namespace qm {
namespace {

// Codes that change the work image; every other code draws the tile as it is, so
// they share one derivation.
int DerivationKind(int effect) {
  return IsMask(effect) || IsOpacity(effect) || IsZoom(effect) ? effect : 0;
}

std::optional<PngImage> ZoomQuarter(const PngImage& tile, int effect) {
  const int wt = tile.Width();
  const int t2 = wt / 2;
  switch (effect) {
    case EffectZoomUpperLeftQuarter:
      return CropImage(tile, {0, 0, t2, t2});
    case EffectZoomUpperRightQuarter:
      return CropImage(tile, {t2, 0, wt, t2});
    case EffectZoomLowerLeftQuarter:
      return CropImage(tile, {0, t2, t2, wt});
    default:
      return CropImage(tile, {t2, t2, wt, wt});
  }
}

std::uint32_t WorkKey(int tile, int kind, int rotation) {
  return (static_cast<std::uint32_t>(tile) << 16) | (static_cast<std::uint32_t>(kind) << 8) |
         static_cast<std::uint32_t>(rotation);
}

// The work image before rotation: the tile or its quarter, given alpha, edited.
// Empty when a quarter cannot be cut.
PngImage EditedWork(const PngImage& source, int kind) {
  PngImage work;
  if (IsZoom(kind)) {
    std::optional<PngImage> quarter = ZoomQuarter(source, kind);
    if (quarter) work = std::move(*quarter);
  } else {
    work = source;
  }
  if (!work.Empty()) {
    if (work.ColorType() != PngColorType::RGBA) work.AddAlpha();
    ApplyAlphaEdit(work, kind);
  }
  return work;
}

}  // namespace

void RenderCache::Clear() {
  std::unique_lock lock(maps_mutex_);
  entries_.clear();
  scaled_.clear();
  work_images_.clear();
  scaled_pixels_.clear();
  bytes_.store(0, std::memory_order_relaxed);
}

void RenderCache::Own(std::unique_ptr<PngImage> image) {
  if (image) work_images_.push_back(std::move(image));
}

void RenderCache::Own(std::unique_ptr<ScaledPixels> pixels) {
  if (pixels) scaled_pixels_.push_back(std::move(pixels));
}

template <typename Map, typename Derive>
typename Map::mapped_type RenderCache::Find(SharedLock& lock, Map& map, typename Map::key_type key,
                                            Derive derive) {
  if (!lock.owns_lock()) lock.lock();
  if (auto it = map.find(key); it != map.end()) return it->second;
  lock.unlock();
  auto [handed_out, owner, bytes] = derive();
  std::unique_lock exclusive(maps_mutex_);
  const auto [it, added] = map.try_emplace(key, handed_out);
  if (added) {
    Own(std::move(owner));
    bytes_.fetch_add(bytes, std::memory_order_relaxed);
  }
  return it->second;
}

RenderCache::Work RenderCache::Get(SharedLock& lock, const Tileset& tileset, int tile, int effect,
                                   int rotation) {
  const int kind = DerivationKind(effect);
  return Find(lock, entries_, WorkKey(tile, kind, rotation), [&] {
    const PngImage& source = tileset.Image(tile);
    Work work;
    std::unique_ptr<PngImage> owned;
    std::size_t bytes = 0;
    if (kind == 0 && rotation == 0) {
      // Drawn straight from the tileset: drawing treats an image without alpha as
      // opaque and a palette image by its tRNS alpha, which is exactly what giving
      // it an alpha channel would produce.
      work.image = &source;
    } else {
      PngImage edited = EditedWork(source, kind);
      if (!edited.Empty()) {
        if (rotation != 0) {
          RotateImage(edited, RotationToDegrees(static_cast<std::uint8_t>(rotation)));
        }
        bytes =
            edited.RowBytes() * static_cast<std::size_t>(edited.Height()) +
            static_cast<std::size_t>(edited.Width()) * static_cast<std::size_t>(edited.Height());
        owned = std::make_unique<PngImage>(std::move(edited));
        work.image = owned.get();
      }
    }
    work.opaque = work.image != nullptr && IsFullyOpaque(*work.image);
    return std::tuple{work, std::move(owned), bytes};
  });
}

RenderCache::Scaled RenderCache::GetScaled(SharedLock& lock, const Tileset& tileset, int tile,
                                           int effect, int rotation, int width, int height) {
  const int kind = DerivationKind(effect);
  const std::uint64_t key = (static_cast<std::uint64_t>(WorkKey(tile, kind, rotation)) << 32) |
                            (static_cast<std::uint64_t>(width) << 16) |
                            static_cast<std::uint64_t>(height);
  return Find(lock, scaled_, key, [&] {
    const PngImage& source = tileset.Image(tile);
    PngImage edited;
    const PngImage* work = &source;  // drawn as it is: see Get()
    if (kind != 0 || rotation != 0) {
      edited = EditedWork(source, kind);
      work = &edited;
    }
    Scaled scaled;
    std::unique_ptr<ScaledPixels> owned;
    std::size_t bytes = 0;
    if (!work->Empty()) {
      owned = std::make_unique<ScaledPixels>();
      std::vector<std::uint8_t>& pixels = owned->pixels;
      pixels.resize(4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
      std::uint8_t* out = pixels.data();
      bool opaque = true;
      if (rotation != 0) {
        const RotatedSampler turned(*work, RotationToDegrees(static_cast<std::uint8_t>(rotation)));
        const ImageSize size = turned.Size();
        for (int j = 0; j < height; ++j) {
          const int sy = ScaledSample(j, size.height, height);
          for (int i = 0; i < width; ++i, out += 4) {
            turned.Sample(ScaledSample(i, size.width, width), sy, out, out[3]);
            opaque = opaque && out[3] == 255;
          }
        }
      } else {
        for (int j = 0; j < height; ++j) {
          const int sy = ScaledSample(j, work->Height(), height);
          for (int i = 0; i < width; ++i, out += 4) {
            work->PixelRgba(ScaledSample(i, work->Width(), width), sy, out);
            opaque = opaque && out[3] == 255;
          }
        }
      }
      owned->spans.resize(3 * static_cast<std::size_t>(height));
      MeasureRgbaSpans(pixels.data(), width, height, owned->spans.data());
      bytes = pixels.size() + 2 * owned->spans.size() + 64;
      scaled = {pixels.data(), owned->spans.data(), opaque};
    }
    return std::tuple{scaled, std::move(owned), bytes};
  });
}

RenderCache::Work RenderCache::Get(const Tileset& tileset, int tile, int effect, int rotation) {
  SharedLock lock(maps_mutex_, std::defer_lock);
  return Get(lock, tileset, tile, effect, rotation);
}

RenderCache::Scaled RenderCache::GetScaled(const Tileset& tileset, int tile, int effect,
                                           int rotation, int width, int height) {
  SharedLock lock(maps_mutex_, std::defer_lock);
  return GetScaled(lock, tileset, tile, effect, rotation, width, height);
}

// Entering a cell costs two atomic operations while the cache is under its limit.
// A trim announces itself in trimming_ and then waits for cells_drawing_ to fall
// to 0; a cell counts itself in and then looks at trimming_. Both sequentially
// consistent, so at least one of the two sees the other: either the trim waits
// for the cell, or the cell steps back and waits for the trim.
RenderCache::Cell::Cell(RenderCache& cache)
    : cache_(cache), lock_(cache.maps_mutex_, std::defer_lock) {
  for (;;) {
    if (!cache.trimming_.load() &&
        cache.bytes_.load(std::memory_order_relaxed) <= cache.byte_limit_) {
      cache.cells_drawing_.fetch_add(1);
      if (!cache.trimming_.load()) return;
      Leave();
    }
    // trimming_ changes only under the mutex, so here it is what it seems.
    std::unique_lock lock(cache.trim_mutex_);
    if (cache.trimming_.load()) {
      cache.cells_ended_.wait(lock, [&] { return !cache.trimming_.load(); });
    } else if (cache.bytes_.load(std::memory_order_relaxed) > cache.byte_limit_) {
      cache.trimming_.store(true);
      cache.cells_ended_.wait(lock, [&] { return cache.cells_drawing_.load() == 0; });
      cache.Clear();
      cache.trimming_.store(false);
      cache.cells_ended_.notify_all();
    }
  }
}

RenderCache::Cell::~Cell() {
  if (lock_.owns_lock()) lock_.unlock();
  Leave();
}

void RenderCache::Cell::Leave() {
  if (cache_.cells_drawing_.fetch_sub(1) == 1 && cache_.trimming_.load()) {
    // Taking the mutex first: the trim either has not yet looked at the count, or
    // is waiting and gets the signal.
    std::lock_guard lock(cache_.trim_mutex_);
    cache_.cells_ended_.notify_all();
  }
}

RenderCache::Work RenderCache::Cell::Get(const Tileset& tileset, int tile, int effect,
                                         int rotation) {
  return cache_.Get(lock_, tileset, tile, effect, rotation);
}

RenderCache::Scaled RenderCache::Cell::GetScaled(const Tileset& tileset, int tile, int effect,
                                                 int rotation, int width, int height) {
  return cache_.GetScaled(lock_, tileset, tile, effect, rotation, width, height);
}

void RenderCache::Cell::DoneLooking() {
  if (lock_.owns_lock()) lock_.unlock();
}

}  // namespace qm
