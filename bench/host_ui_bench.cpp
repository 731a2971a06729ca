// The script host in the editor (offscreen, the main window shown, the hook
// interval as shipped): every slot of a level written with MapSet and read back
// with Map, while the map view repaints as the run lets it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <memory>

#include "app/editor_session.h"
#include "app/main_window.h"
#include "bench/host_scripts.h"

namespace {

using qm::bench::kAllSlots;

void BM_HostAllSlotsEditor(benchmark::State& state) {
  // The program directory of the build: the default tileset, so tiles 1 to 4 exist
  // and the view has pictures to paint.
  qm::EditorSession session(QM_BIN_DIR);
  qm::MainWindowServices services;
  services.show_whats_new = [] {};
  qm::Twinviewform window(session, services);
  window.resize(1200, 800);
  window.show();
  window.FormActivate();
  QApplication::processEvents();
  qm::script::ScriptHost& host = session.script_host;
  if (!host.CompileScript(kAllSlots)) {
    state.SkipWithError("the script does not compile");
    return;
  }
  for (auto _ : state) {
    if (!host.ExecuteScript()) state.SkipWithError("the run failed");
  }
  QApplication::processEvents();
}
BENCHMARK(BM_HostAllSlotsEditor)->Unit(benchmark::kMillisecond);

}  // namespace
