// Any bytes as a script that is compiled and, when it compiles, run: every run
// must end in success, a run-time error or a stop, within a bounded number of
// statements and a small memory budget, never in a crash or a hang.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "script/engine/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qm::script::Engine engine;
  std::size_t written = 0;
  engine.RegisterRoutine("procedure Writeln(s: string)",
                         [&written](qm::script::HostCall& c) { written += c.Str(0).size(); });
  engine.RegisterRoutine("function InputQuery(c,p: String; Var v: String): Boolean",
                         [](qm::script::HostCall& c) {
                           c.SetStr(2, "answer");
                           c.ReturnBool(true);
                         });
  engine.RegisterVariable("MapSize", "Integer");
  engine.SetText(text);
  // Small enough to keep one input fast, large enough for real programs.
  engine.memory_limit = 16 << 20;
  int statements = 0;
  engine.on_line = [&] {
    if (++statements == 20000) engine.Stop();
  };
  engine.on_idle = [&engine] { engine.Stop(); };  // nobody resumes a pause
  engine.on_execute = [&engine] { engine.SetGlobalInt("MapSize", 72); };
  try {
    if (!engine.Compile()) return 0;
  } catch (const qm::script::IncludeError&) {
    return 0;
  }
  // A Sleep sees no statements go by: a watchdog stops what the count cannot.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::milliseconds(250), [&] { return done; }))
      engine.RequestStop();
  });
  engine.Execute();
  {
    const std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  cv.notify_one();
  watchdog.join();
  return 0;
}
