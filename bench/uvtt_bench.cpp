// Universal VTT export on the level of bench_render: every tile whose number is a
// multiple of three has the wall role, so about a third of the slots are walls
// under every mask, position, tiling and rotation the level uses (quarter turns
// and odd angles alike).
//
//   build/bin/bench_uvtt --benchmark_filter=TraceWalls
//   build/bin/bench_uvtt --benchmark_filter=ExportUvtt
//
// The second reports the peak resident memory of the whole process as "peak RSS
// MiB" (run it on its own to read it for that export alone) and the CPU time of
// all its threads as "process CPU s".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bench/bench_level.h"
#include "bench/process_usage.h"
#include "output/uvtt_export.h"
#include "output/wall_tracing.h"
#include "tiles/tile_roles.h"

namespace {

using qm::bench::PeakRssMiB;
using qm::bench::ProcessCpuSeconds;

using namespace qm;

constexpr int kBenchTiles = 120;

TileRoles WallRoles() {
  TileRoles roles(kBenchTiles);
  for (int t = 3; t < kBenchTiles; t += 3) roles.Set(t, {TileRoleKind::Wall});
  return roles;
}

void BM_TraceWalls(benchmark::State& state) {
  const Tileset tileset = bench::MakeTileset(kBenchTiles);
  const TMap level = bench::MakeLevel(kBenchTiles);
  const TileRoles roles = WallRoles();
  std::size_t outlines = 0, points = 0;
  for (auto _ : state) {
    const auto walls = TraceWalls(level, tileset, roles, kWholeLevel);
    outlines = walls.size();
    points = 0;
    for (const auto& w : walls) points += w.size();
    benchmark::DoNotOptimize(walls.data());
  }
  // How much of the level is wall: slots on wall tiles, of all filled slots.
  int wall_slots = 0, slots = 0;
  for (int x = 1; x <= MapSize; ++x)
    for (int y = 1; y <= MapSize; ++y)
      for (int s = 0; s < kLayerCount; ++s) {
        const int t = level.Slot(x, y, s).TileIndex;
        slots += t != 0;
        wall_slots += roles.Of(t).kind == TileRoleKind::Wall;
      }
  state.counters["wall slot share"] = static_cast<double>(wall_slots) / slots;
  state.counters["outlines"] = static_cast<double>(outlines);
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_TraceWalls)->Unit(benchmark::kMillisecond);

void BM_ExportUvtt(benchmark::State& state) {
  const Tileset tileset = bench::MakeTileset(kBenchTiles);
  const TMap level = bench::MakeLevel(kBenchTiles);
  const TileRoles roles = WallRoles();
  VttExportOptions options;
  options.cell_size = static_cast<int>(state.range(0));
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("qm-bench-uvtt-" + std::to_string(::getpid()) + ".uvtt"))
                               .string();
  const double cpu_before = ProcessCpuSeconds();
  for (auto _ : state) ExportUniversalVtt(path, level, tileset, roles, options);
  state.counters["process CPU s"] =
      (ProcessCpuSeconds() - cpu_before) / static_cast<double>(state.iterations());
  state.counters["file MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["peak RSS MiB"] = PeakRssMiB();
  std::remove(path.c_str());
}
BENCHMARK(BM_ExportUvtt)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
