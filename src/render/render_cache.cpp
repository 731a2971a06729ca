#include "render/render_cache.h"

#include <unistd.h>

#include <algorithm>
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

// The quarter a zoom code cuts: its sides come from the tile's width alone.
PixelRect QuarterRect(const PngImage& tile, int effect) {
  const int wt = tile.Width();
  const int t2 = wt / 2;
  switch (effect) {
    case EffectZoomUpperLeftQuarter:
      return {0, 0, t2, t2};
    case EffectZoomUpperRightQuarter:
      return {t2, 0, wt, t2};
    case EffectZoomLowerLeftQuarter:
      return {0, t2, t2, wt};
    default:
      return {t2, t2, wt, wt};
  }
}

std::uint32_t WorkKey(int tile, int kind, int rotation) {
  return (static_cast<std::uint32_t>(tile) << 16) | (static_cast<std::uint32_t>(kind) << 8) |
         static_cast<std::uint32_t>(rotation);
}

// The longer side a turned work image is scaled down to before the turn: twice
// the cell size, for a tile (or quarter) more than that; 0 to keep its own size.
int ReducedSide(const PngImage& tile, int kind, int rotation, int cell_size) {
  if (rotation == 0 || cell_size <= 0) return 0;
  const PixelRect region =
      IsZoom(kind) ? QuarterRect(tile, kind) : PixelRect{0, 0, tile.Width(), tile.Height()};
  const long long longest = std::max(region.Width(), region.Height());
  return longest > 2LL * cell_size ? 2 * cell_size : 0;
}

// The work image before rotation: the tile or its quarter, given alpha, edited.
// With a reduced side, the tile or quarter is first scaled down (nearest pixel,
// keeping its proportions) so that its longer side has that many pixels, and
// edited at that size. Empty when a quarter cannot be cut.
PngImage EditedWork(const PngImage& source, int kind, int reduced_side = 0) {
  PngImage work;
  const PixelRect region =
      IsZoom(kind) ? QuarterRect(source, kind) : PixelRect{0, 0, source.Width(), source.Height()};
  if (IsZoom(kind) && !CropFits(source, region)) return work;
  if (reduced_side > 0) {
    const long long longest = std::max(region.Width(), region.Height());
    auto side = [&](int length) {
      return static_cast<int>(std::max(1LL, (length * reduced_side + longest / 2) / longest));
    };
    work = ScaleImage(source, region, side(region.Width()), side(region.Height()));
  } else if (IsZoom(kind)) {
    work = *CropImage(source, region);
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

std::size_t RenderCache::DefaultByteLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGE_SIZE);
  const std::uint64_t memory =
      pages > 0 && page_size > 0 ? std::uint64_t(pages) * std::uint64_t(page_size) : 0;
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(memory / 8, 64u << 20, 1u << 30));
}

void RenderCache::Match(const Tileset& tileset) {
  if (revision_.load() == tileset.Revision()) return;
  Clear();
  revision_.store(tileset.Revision());
}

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
                                   int rotation, int cell_size) {
  const int kind = DerivationKind(effect);
  const PngImage& source = tileset.Image(tile);
  const int reduced = ReducedSide(source, kind, rotation, cell_size);
  const std::uint64_t key =
      WorkKey(tile, kind, rotation) | (static_cast<std::uint64_t>(reduced) << 32);
  return Find(lock, entries_, key, [&] {
    Work work;
    std::unique_ptr<PngImage> owned;
    std::size_t bytes = 0;
    if (kind == 0 && rotation == 0) {
      // Drawn straight from the tileset: drawing treats an image without alpha as
      // opaque and a palette image by its tRNS alpha, which is exactly what giving
      // it an alpha channel would produce.
      work.image = &source;
    } else {
      PngImage edited = EditedWork(source, kind, reduced);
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
                                           int effect, int rotation, int width, int height,
                                           int cell_size) {
  const int kind = DerivationKind(effect);
  const PngImage& source = tileset.Image(tile);
  const int reduced = ReducedSide(source, kind, rotation, cell_size);
  const std::pair<std::uint64_t, std::uint32_t> key{
      (static_cast<std::uint64_t>(WorkKey(tile, kind, rotation)) << 32) |
          (static_cast<std::uint64_t>(width) << 16) | static_cast<std::uint64_t>(height),
      static_cast<std::uint32_t>(reduced)};
  return Find(lock, scaled_, key, [&] {
    PngImage edited;
    const PngImage* work = &source;  // drawn as it is: see Get()
    if (kind != 0 || rotation != 0) {
      edited = EditedWork(source, kind, reduced);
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

RenderCache::Work RenderCache::Get(const Tileset& tileset, int tile, int effect, int rotation,
                                   int cell_size) {
  Match(tileset);
  SharedLock lock(maps_mutex_, std::defer_lock);
  return Get(lock, tileset, tile, effect, rotation, cell_size);
}

RenderCache::Scaled RenderCache::GetScaled(const Tileset& tileset, int tile, int effect,
                                           int rotation, int width, int height, int cell_size) {
  Match(tileset);
  SharedLock lock(maps_mutex_, std::defer_lock);
  return GetScaled(lock, tileset, tile, effect, rotation, width, height, cell_size);
}

// Entering a cell costs two atomic operations while the cache is under its limit.
// A trim announces itself in trimming_ and then waits for cells_drawing_ to fall
// to 0; a cell counts itself in and then looks at trimming_. Both sequentially
// consistent, so at least one of the two sees the other: either the trim waits
// for the cell, or the cell steps back and waits for the trim.
//
// A cell for another tileset revision trims the same way and sets the revision
// before it lets trimming_ go, so a cell that counted itself in and then sees
// trimming_ false and its own revision is drawn from images of its own tiles.
RenderCache::Cell::Cell(RenderCache& cache, const Tileset& tileset)
    : cache_(cache), lock_(cache.maps_mutex_, std::defer_lock) {
  const std::uint64_t revision = tileset.Revision();
  for (;;) {
    if (!cache.trimming_.load() && cache.revision_.load() == revision &&
        cache.bytes_.load(std::memory_order_relaxed) <= cache.byte_limit_) {
      cache.cells_drawing_.fetch_add(1);
      if (!cache.trimming_.load() && cache.revision_.load() == revision) return;
      Leave();
    }
    // trimming_ changes only under the mutex, so here it is what it seems.
    std::unique_lock lock(cache.trim_mutex_);
    if (cache.trimming_.load()) {
      cache.cells_ended_.wait(lock, [&] { return !cache.trimming_.load(); });
    } else if (cache.bytes_.load(std::memory_order_relaxed) > cache.byte_limit_ ||
               cache.revision_.load() != revision) {
      cache.trimming_.store(true);
      cache.cells_ended_.wait(lock, [&] { return cache.cells_drawing_.load() == 0; });
      cache.Clear();
      cache.revision_.store(revision);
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

RenderCache::Work RenderCache::Cell::Get(const Tileset& tileset, int tile, int effect, int rotation,
                                         int cell_size) {
  return cache_.Get(lock_, tileset, tile, effect, rotation, cell_size);
}

RenderCache::Scaled RenderCache::Cell::GetScaled(const Tileset& tileset, int tile, int effect,
                                                 int rotation, int width, int height,
                                                 int cell_size) {
  return cache_.GetScaled(lock_, tileset, tile, effect, rotation, width, height, cell_size);
}

void RenderCache::Cell::DoneLooking() {
  if (lock_.owns_lock()) lock_.unlock();
}

}  // namespace qm
