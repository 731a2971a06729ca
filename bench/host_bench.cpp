// The script host as qmtool runs it (windows in memory, the event turn a flag
// check): every slot of a level written with MapSet and read back with Map, and
// 100 random levels in a loop.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/host_scripts.h"
#include "document/map_document.h"
#include "maplets/maplet_set.h"
#include "maplets/random_source.h"
#include "script/host/headless_windows.h"
#include "script/host/script_host.h"
#include "tiles/tileset.h"

namespace {

using qm::bench::kAllSlots;

// What qmtool's event turn does: look at a flag a signal may have set.
class FlagPump : public qm::script::EventPump {
 public:
  void ProcessPending() override { benchmark::DoNotOptimize(stop_); }
  void WaitForEvent() override {}
  bool StopWanted() const override { return stop_; }

 private:
  volatile bool stop_ = false;
};

constexpr const char* kRandomLevels = R"(program RandomLevels;
var i: Integer;
begin
  for i := 1 to 100 do LevelRandom;
end.
)";

struct Session {
  qm::MapDocument document;
  qm::Tileset tileset;
  qm::MapletSet maplets;
  qm::RandomSource random{42};
  FlagPump pump;
  qm::script::ScriptHost host{{document, tileset, maplets, random, QM_BIN_DIR}};

  Session() {
    qm::script::ScriptWindows windows;
    windows.events = &pump;
    host.Attach(windows);
  }
};

void Run(benchmark::State& state, const char* script, qm::script::ScriptHost& host) {
  if (!host.CompileScript(script)) {
    state.SkipWithError("the script does not compile");
    return;
  }
  for (auto _ : state) {
    if (!host.ExecuteScript()) state.SkipWithError("the run failed");
  }
}

void BM_HostAllSlotsQmtool(benchmark::State& state) {
  Session s;
  for (int n = 0; n < 5; ++n)
    s.tileset.AddTile(qm::PngImage::Blank(qm::PngColorType::RGB, 4, 4), qm::TTileProperties());
  Run(state, kAllSlots, s.host);
  if (!s.host.Headless().console.lines.empty()) state.SkipWithError("wrong sum");
}
BENCHMARK(BM_HostAllSlotsQmtool)->Unit(benchmark::kMillisecond);

void BM_HostLevelRandom100Qmtool(benchmark::State& state) {
  Session s;
  qm::ReadMapletSetFile(std::string(QM_BIN_DIR) + "/Maplets/default.set", s.maplets);
  Run(state, kRandomLevels, s.host);
}
BENCHMARK(BM_HostLevelRandom100Qmtool)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
