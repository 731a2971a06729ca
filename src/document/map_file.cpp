/*
 * Reads and writes map files. MapFileReader's constructor reads the header over a copy of the
 * previous one, works out how many levels to make, refuses counts above kMaxLevels and records why
 * the bytes may not be a complete map. ReadLevels then builds the levels. LoadMapFile puts the
 * accept callback between these two steps. SaveMapFile writes a refreshed copy of the header and
 * the levels through an atomic writer, and it copies that header into the document only after the
 * commit.
 */
#include "document/map_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/errors.h"
#include "common/file_io.h"

namespace qm {

namespace {

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  // Example: Plural(1, "level", "levels") gives "1 level", and Plural(3, ...) gives "3 levels".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The signature a map written by this program begins with: the text and the
// end-of-file mark after it.
bool HasSignature(const MapHeader& header, std::size_t header_bytes_read) {
  const auto bytes = header.Bytes();
  // The signature and the byte after it must both have been read; otherwise the comparison would
  // look at bytes kept from the previous header.
  if (header_bytes_read < kMapSignature.size() + 1) return false;
  return std::equal(kMapSignature.begin(), kMapSignature.end(), bytes.begin()) &&
         bytes[kMapSignature.size()] == 0x1A;
}

std::string CauseOfIncompleteness(const MapHeader& header, std::size_t header_bytes_read,
                                  std::uint64_t size) {
  // The checks run from the most basic fault to the most specific, so each message names the first
  // thing that is wrong.
  if (size == 0) return "the file is empty";
  if (!HasSignature(header, header_bytes_read)) return "it does not begin with the map signature";
  if (header_bytes_read < kHeaderBytes) {
    return "it ends inside its header, after " + std::to_string(header_bytes_read) + " of " +
           std::to_string(kHeaderBytes) + " bytes";
  }
  const std::uint64_t declared = header.StoredLevelCount();
  const std::uint64_t level_bytes = size - kHeaderBytes;
  const std::uint64_t whole = level_bytes / kLevelBytes;
  // Example: declared 5 with the header, two whole levels and 100 more bytes gives whole 2 and a
  // remainder, so the cause reads "its header declares 5 levels but the file holds only 2 and part
  // of another".
  if (whole >= declared) return "";
  std::string held = whole == 0 ? "none" : "only " + std::to_string(whole);
  if (level_bytes % kLevelBytes != 0) {
    held = whole == 0 ? "only part of one" : held + " and part of another";
  }
  return "its header declares " + Plural(declared, "level", "levels") + " but the file holds " +
         held;
}

// How many levels reading makes: every level the file holds or begins, then
// empty ones for the rest of the count, up to kMaxMissingLevels of them.
std::uint64_t LevelsToMake(std::uint64_t declared, std::uint64_t size) {
  const std::uint64_t level_bytes = size > kHeaderBytes ? size - kHeaderBytes : 0;
  // Rounds up, so a partly present level counts as begun. Example: declared 500 and 2.3 levels of
  // bytes gives begun 3, and min(500, 103) makes 103. Declared 0 still gives 1.
  const std::uint64_t begun = (level_bytes + kLevelBytes - 1) / kLevelBytes;
  return std::max<std::uint64_t>(1, std::min(declared, begun + kMaxMissingLevels));
}

}  // namespace

MapFileReader::MapFileReader(ByteSource& source, std::uint64_t size, const MapHeader& previous,
                             const std::string& name)
    : source_(source), header_(previous) {
  const std::size_t read = source_.Read(header_.Bytes().data(), kHeaderBytes);
  const std::uint64_t declared = header_.StoredLevelCount();
  const std::uint64_t make = LevelsToMake(declared, size);
  // The check uses the levels that would be made, not the declared count, so a huge count in a
  // short file can still open. The MB figure is rounded to the nearest megabyte.
  if (make > static_cast<std::uint64_t>(kMaxLevels)) {
    throw UserError(CannotOpenMessage(
        name, "Its header declares " + std::to_string(declared) +
                  " levels; a map may have at most " + std::to_string(kMaxLevels) + " (about " +
                  std::to_string((kMaxLevels * kLevelBytes + 500000) / 1000000) +
                  " MB in memory)"));
  }
  levels_to_make_ = static_cast<int>(make);
  cause_ = CauseOfIncompleteness(header_, read, size);
}

LoadedMap MapFileReader::ReadLevels() {
  LoadedMap map{header_, {}};
  map.levels.reserve(static_cast<std::size_t>(levels_to_make_));
  // A count of 0 reads nothing (what follows the header is not a level of the
  // map) and gives the one empty level every map must have.
  const bool read = header_.StoredLevelCount() > 0;
  for (int k = 0; k < levels_to_make_; ++k) {
    auto level = std::make_unique<TMap>("");
    // Every level is read even after the source runs out; the ones past the end keep their
    // new-level defaults.
    if (read) level->ReadLevel(source_);
    map.levels.push_back(std::move(level));
  }
  return map;
}

LoadedMap ReadMapFile(ByteSource& source, std::uint64_t size, const MapHeader& previous) {
  // The empty name and the ignored cause mean this reads whatever the bytes hold.
  return MapFileReader(source, size, previous, "").ReadLevels();
}

void WriteMapFile(const MapHeader& header, const std::vector<std::unique_ptr<TMap>>& levels,
                  ByteSink& sink) {
  sink.Write(header.Bytes().data(), kHeaderBytes);
  for (const auto& level : levels) level->WriteLevel(sink);
}

std::optional<LoadedMap> LoadMapFile(const std::string& path, const MapHeader& previous,
                                     const AcceptIncompleteMap& accept) {
  InputFile file(path);
  MapFileReader reader(file, file.Size(), previous, path);
  // The cause is known before any level is made, so a declined file costs only its header read.
  if (!reader.IncompleteCause().empty() && !accept(path, reader.IncompleteCause())) {
    return std::nullopt;
  }
  return reader.ReadLevels();
}

LoadedMap LoadMapFile(const std::string& path, const MapHeader& previous) {
  // The callback always accepts, so the optional always holds a value.
  return *LoadMapFile(path, previous, [](const std::string&, const std::string&) { return true; });
}

void SaveMapFile(MapDocument& document, const std::string& path, int view_cell_size) {
  MapHeader header = document.Header();
  // The 16-bit cast is exact while levels stay within kMaxLevels.
  header.SetStoredLevelCount(static_cast<std::uint16_t>(document.LevelCount()));
  header.SetCellSize(static_cast<std::uint8_t>(view_cell_size));
  AtomicFileWriter writer(path);
  WriteMapFile(header, document.LevelList(), writer);
  writer.Commit();
  // Runs only after Commit succeeds, so a failed write leaves the document's header as it was.
  document.Header() = header;
}

int OpeningCellSize(int stored_cell_size) {
  // Negative values also open at 8.
  return stored_cell_size > 0 ? stored_cell_size : 8;
}

}  // namespace qm
