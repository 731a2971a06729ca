#pragma once
// The work images the cell renderer draws from, derived from tile images and kept
// between cells.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"

#include "tiles/png_image.h"
#include "tiles/tileset.h"

namespace qm {

// Work images derived from tile images (cut, masked, made transparent, rotated),
// kept between cells. The result of a derivation depends only on the tile image,
// the slot's effect and rotation and (for large tiles turned) the cell size, so a
// kept image is exactly what would be derived again. Everything kept belongs to
// one revision of one tileset (Tileset::Revision); a cell drawn from any other
// drops it all first, so no kept image outlives the tiles it was made from.
//
// Threads drawing cells of one picture share one cache, so each image is derived
// once however many threads draw. Lookups share a lock; a derivation runs
// outside it, and when two threads derive the same image at once the first one
// kept wins.
class RenderCache {
 public:
  // Past `byte_limit` bytes of kept images everything is dropped and derived anew.
  explicit RenderCache(std::size_t byte_limit = DefaultByteLimit()) : byte_limit_(byte_limit) {}
  // The budget a picture's cache gets: an eighth of the machine's memory, from 64
  // MiB to 1 GiB, so that an export derives each image once where memory allows.
  static std::size_t DefaultByteLimit();
  RenderCache(const RenderCache&) = delete;
  RenderCache& operator=(const RenderCache&) = delete;

  // Not while a cell is being drawn from the cache.
  void Clear();
  std::size_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }

  struct Work {
    const PngImage* image = nullptr;  // nullptr: the layer draws nothing
    bool opaque = false;              // every pixel alpha 255
  };
  // The work image of `tile` under `effect` and `rotation` (stored units of 2
  // degrees), for cells `cell_size` pixels wide. A tile (or zoomed quarter) more
  // than twice the cell size is turned from a copy scaled down to twice the cell
  // size: the cell shows no more of its detail, and the turn costs the cell's
  // pixels rather than the tile's. Smaller tiles, unturned ones and a cell size
  // of 0 keep the tile's own resolution. Throws what RotateImage throws. Looked
  // up outside a Cell (below), it stays valid until the cache is cleared or
  // trimmed, or a lookup for another tileset drops it; not while cells are drawn.
  Work Get(const Tileset& tileset, int tile, int effect, int rotation, int cell_size = 0);

  // The same work image already scaled to a width x height rectangle, 4 bytes a
  // pixel: what DrawImageScaled would sample from it, kept for small rectangles
  // (a view cell samples a fraction of a big tile's pixels, so this is both less
  // memory and less work than the work image). pixels is null when the layer
  // draws nothing.
  struct Scaled {
    const std::uint8_t* pixels = nullptr;
    const std::uint16_t* spans = nullptr;  // for DrawRgbaAt
    bool opaque = false;
  };
  Scaled GetScaled(const Tileset& tileset, int tile, int effect, int rotation, int width,
                   int height, int cell_size = 0);
  // Rectangles up to this many pixels are drawn from scaled copies.
  static constexpr int kScaledMaxPixels = 64 * 64;

  // One cell being drawn from `tileset`: the images it hands out stay alive until
  // it ends. A cell that starts while the kept images exceed the limit or belong
  // to another tileset revision waits for the cells under way on other threads to
  // end, and then everything is dropped. Its lookups take the cache's lock once
  // and hold it until DoneLooking(), letting it go only to derive an image.
  class Cell {
   public:
    Cell(RenderCache& cache, const Tileset& tileset);
    ~Cell();
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    Work Get(const Tileset& tileset, int tile, int effect, int rotation, int cell_size);
    Scaled GetScaled(const Tileset& tileset, int tile, int effect, int rotation, int width,
                     int height, int cell_size);
    // After the last lookup, before drawing: other threads may keep what they
    // derive meanwhile.
    void DoneLooking();

   private:
    void Leave();
    RenderCache& cache_;
    std::shared_lock<std::shared_mutex> lock_;
  };

 private:
  using SharedLock = std::shared_lock<std::shared_mutex>;
  struct ScaledPixels {
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint16_t> spans;
  };
  Work Get(SharedLock& lock, const Tileset& tileset, int tile, int effect, int rotation,
           int cell_size);
  Scaled GetScaled(SharedLock& lock, const Tileset& tileset, int tile, int effect, int rotation,
                   int width, int height, int cell_size);
  // For lookups outside a Cell: drops everything kept for another tileset.
  void Match(const Tileset& tileset);
  // What `map` hands out for `key`, looked up under `lock` (taken when not held).
  // A miss is derived with the lock let go and kept, unless another thread kept
  // one first.
  template <typename Map, typename Derive>
  typename Map::mapped_type Find(SharedLock& lock, Map& map, typename Map::key_type key,
                                 Derive derive);
  void Own(std::unique_ptr<PngImage> image);
  void Own(std::unique_ptr<ScaledPixels> pixels);

  // What lookups hand out, by key, and the images behind them. The images never
  // move, so what a lookup handed out stays where it is until they are dropped,
  // which only happens while no cell is drawn. The maps are flat, so a lookup
  // probes one compact table instead of chasing a node of its own.
  std::shared_mutex maps_mutex_;
  absl::flat_hash_map<std::uint64_t, Work> entries_;
  absl::flat_hash_map<std::pair<std::uint64_t, std::uint32_t>, Scaled> scaled_;
  std::vector<std::unique_ptr<PngImage>> work_images_;
  std::vector<std::unique_ptr<ScaledPixels>> scaled_pixels_;
  std::atomic<std::size_t> bytes_{0};
  std::size_t byte_limit_;
  // The Tileset::Revision everything kept was derived from; 0 before the first.
  std::atomic<std::uint64_t> revision_{0};

  std::atomic<int> cells_drawing_{0};
  std::atomic<bool> trimming_{false};
  std::mutex trim_mutex_;
  std::condition_variable cells_ended_;
};

}  // namespace qm
