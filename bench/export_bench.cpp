// Exporting a whole level as PNG at 32 and 192 pixels per cell (2304 and 13,824
// pixels square), with the level and tiles of bench_render. The peak resident
// memory of the whole process is reported as "peak RSS MiB" and the CPU time of
// all its threads per export as "process CPU s"; run the 192-pixel case on its
// own to read its memory for that export alone:
//
//   build/bin/bench_export --benchmark_filter=ExportPng/192
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "bench/bench_level.h"
#include "bench/process_usage.h"
#include "output/image_export.h"
#include "tiles/tileset.h"

namespace {

using qm::bench::PeakRssMiB;
using qm::bench::ProcessCpuSeconds;

using namespace qm;

using bench::MakeLevel;
using bench::MakeTileset;

constexpr int kBenchTiles = 120;

void BM_ExportPng(benchmark::State& state) {
  const Tileset tileset = MakeTileset(kBenchTiles);
  const TMap level = MakeLevel(kBenchTiles);
  const int size = static_cast<int>(state.range(0));
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qm-bench-export-" + std::to_string(::getpid()) + ".png"))
                               .string();
  const double cpu_before = ProcessCpuSeconds();
  for (auto _ : state) ExportRegionImage(path, level, tileset, kWholeLevel, size);
  state.counters["process CPU s"] =
      (ProcessCpuSeconds() - cpu_before) / static_cast<double>(state.iterations());
  state.counters["file MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["peak RSS MiB"] = PeakRssMiB();
  std::remove(path.c_str());
}
BENCHMARK(BM_ExportPng)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportPng)->Arg(192)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// An RGBA image with every pixel made a factor x factor block.
PngImage Enlarged(const PngImage& small, int factor) {
  PngImage big =
      PngImage::Blank(PngColorType::RGBA, small.Width() * factor, small.Height() * factor);
  for (int y = 0; y < big.Height(); ++y) {
    for (int x = 0; x < big.Width(); ++x) {
      std::memcpy(big.Row(y) + 3 * x, small.Row(y / factor) + 3 * (x / factor), 3);
      big.AlphaRow(y)[x] = small.AlphaRow(y / factor)[x / factor];
    }
  }
  return big;
}

// Large tiles under random rotations: eight 1024 x 1024 tiles over a 12 x 12
// corner of the level at 192 pixels a cell, every cell turned by its own angle,
// as a map drawn with high-resolution art would be.
void BM_ExportLargeTurnedTiles(benchmark::State& state) {
  Tileset tileset;
  tileset.AddTile(PngImage::Blank(PngColorType::RGBA, 1, 1), TTileProperties());
  for (int n = 0; n < 8; ++n) {
    tileset.AddTile(Enlarged(bench::MakeTile(n, n % 2 == 0), 16), TTileProperties());
  }
  TMap level("Large tiles");
  std::mt19937 random(5);
  for (int x = 1; x <= 12; ++x) {
    for (int y = 1; y <= 12; ++y) {
      level.SetSlot(x, y, 0,
                    {static_cast<std::uint16_t>(1 + random() % 8),
                     static_cast<std::uint8_t>(1 + random() % 179), 0});
    }
  }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qm-bench-large-" + std::to_string(::getpid()) + ".png"))
                               .string();
  const double cpu_before = ProcessCpuSeconds();
  for (auto _ : state) ExportRegionImage(path, level, tileset, {1, 1, 12, 12}, 192);
  state.counters["process CPU s"] =
      (ProcessCpuSeconds() - cpu_before) / static_cast<double>(state.iterations());
  state.counters["peak RSS MiB"] = PeakRssMiB();
  std::remove(path.c_str());
}
BENCHMARK(BM_ExportLargeTurnedTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
