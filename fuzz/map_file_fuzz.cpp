// Any bytes as a map file: reading never crashes, never reads past the input, never
// makes more levels than a map may have, and what was read saves to a file of the
// size its levels say.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "document/map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::MemorySource source({data, size});
  std::optional<qm::MapFileReader> reader;
  try {
    reader.emplace(source, size, qm::NewMapHeader(32), "fuzz.map");
  } catch (const qm::UserError&) {
    return 0;  // more levels than a map may have
  }
  const bool complete = reader->IncompleteCause().empty();
  const qm::LoadedMap map = reader->ReadLevels();
  if (map.levels.empty() || map.levels.size() > qm::kMaxLevels) std::abort();
  // A complete map holds every level its header declares.
  if (complete && map.levels.size() != std::max<std::size_t>(1, map.header.StoredLevelCount())) {
    std::abort();
  }
  qm::MemorySink sink;
  qm::WriteMapFile(map.header, map.levels, sink);
  if (sink.Bytes().size() != qm::kHeaderBytes + map.levels.size() * qm::kLevelBytes) std::abort();
  for (const auto& level : map.levels) {
    volatile auto title = level->Title();
    (void)title;
  }
  return 0;
}
