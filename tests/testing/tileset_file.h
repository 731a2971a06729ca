#pragma once
// Saves a tileset built in a test as a tileset file, making its folder first.
#include <filesystem>
#include <string>

#include "common/byte_stream.h"
#include "common/file_io.h"
#include "tiles/tileset.h"

namespace qm::testing {

inline void SaveTilesetFile(const Tileset& tileset, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  MemorySink sink;
  WriteTileset(tileset, sink);
  AtomicFileWriter writer(path);
  writer.Write(sink.Bytes().data(), sink.Bytes().size());
  writer.Commit();
}

}  // namespace qm::testing
