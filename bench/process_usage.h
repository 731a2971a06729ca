#pragma once
// What the whole process used, for benchmarks whose work runs on worker threads
// (the benchmark's own CPU time counts only the main thread) and for memory
// targets.
#include <sys/resource.h>

namespace qm::bench {

// CPU seconds of every thread of the process so far.
inline double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's peak resident memory so far.
inline double PeakRssMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

}  // namespace qm::bench
