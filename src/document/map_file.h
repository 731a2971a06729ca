#pragma once
// The .map file: the 1180-byte header, then each level's cell block and tail.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_stream.h"
#include "document/map_document.h"

namespace qm {

struct LoadedMap {
  MapHeader header;
  std::vector<std::unique_ptr<TMap>> levels;  // never empty
};

// Levels a file may claim beyond its end that are still created as empty levels.
// Past that a damaged count would only fill memory with levels that hold nothing.
inline constexpr int kMaxMissingLevels = 100;

// A map file read in two steps, so that what is wrong with it can be told (and
// the file refused) before a single level is made. The header is read at once.
class MapFileReader {
 public:
  // source holds size bytes; a short header is read over previous (the header of
  // the map open before). Throws UserError naming `name` when the levels would
  // need more than kMaxLevels.
  MapFileReader(ByteSource& source, std::uint64_t size, const MapHeader& previous,
                const std::string& name);

  // Empty when the bytes look like a complete map; otherwise why they do not,
  // e.g. "the file is empty" or "it does not begin with the map signature".
  const std::string& IncompleteCause() const { return cause_; }

  // Reads the levels. Nothing is validated: levels the file ends inside keep the
  // defaults of a new untitled level, and a count of 0 gives one empty level.
  // Call once.
  LoadedMap ReadLevels();

 private:
  ByteSource& source_;
  MapHeader header_;
  int levels_to_make_ = 0;
  std::string cause_;
};

// Reads a map from source (size bytes) whatever it holds, as MapFileReader does.
LoadedMap ReadMapFile(ByteSource& source, std::uint64_t size, const MapHeader& previous);

// Writes header and levels as given; the caller has refreshed StoredLevelCount
// and CellSize.
void WriteMapFile(const MapHeader& header, const std::vector<std::unique_ptr<TMap>>& levels,
                  ByteSink& sink);

// Decides whether a file that does not look like a complete map is opened all the
// same, given its path and the cause. The editor asks the user; qmtool has --force.
using AcceptIncompleteMap = std::function<bool(const std::string& path, const std::string& cause)>;

// Reads the file at path; when it does not look like a complete map, accept
// decides, and nothing is returned when it declines. Throws UserError "Cannot
// open file ..." (also for a pipe, a device or too many levels) or a read error.
std::optional<LoadedMap> LoadMapFile(const std::string& path, const MapHeader& previous,
                                     const AcceptIncompleteMap& accept);
// Reads the file at path whatever it holds.
LoadedMap LoadMapFile(const std::string& path, const MapHeader& previous);

// Saves the document to path with StoredLevelCount and CellSize refreshed, through a
// temporary file renamed over the target. On success the document's header holds
// the refreshed fields; on failure (UserError) nothing in the document changes and
// the previous file is intact.
void SaveMapFile(MapDocument& document, const std::string& path, int view_cell_size);

// The cell size a map shows at when it is opened (and exports at unless told
// otherwise): the stored one, on the zoom ladder or not, except 0, which no view
// can show and which opens at the smallest zoom step, 8.
int OpeningCellSize(int stored_cell_size);

}  // namespace qm
