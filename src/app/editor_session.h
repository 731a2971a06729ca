#pragma once
// Everything the program holds from start to exit: one map document, one loaded
// tileset, one maplet set, the random source of random levels and scripts, and the
// one script host. The program entry owns it and hands it to the windows; nothing
// of it is global.
#include <string>

#include "common/user_folders.h"
#include "document/map_document.h"
#include "maplets/maplet_set.h"
#include "maplets/random_source.h"
#include "script/host/script_host.h"
#include "tiles/tileset.h"

namespace qm {

struct EditorSession {
  explicit EditorSession(std::string directory)
      : EditorSession(ProgramFolders(std::move(directory))) {}
  explicit EditorSession(ProgramFolders where)
      : program_directory(where.ProgramDirectory()), folders(std::move(where)) {}

  // The directory of the running program, holding Tilesets, Maplets, Files and the
  // help. Computed once by the program entry.
  std::string program_directory;
  // Where the user's maps, scripts, tilesets and maplet sets are: the program
  // directory itself, or for an installed copy the user's own folders.
  ProgramFolders folders;
  MapDocument document;
  Tileset tileset;
  MapletSet maplets;
  RandomSource random;
  // Made with the session, before any window: until the main window attaches its
  // windows, scripts talk to windows kept in memory.
  script::ScriptHost script_host{{document, tileset, maplets, random, program_directory}};
};

}  // namespace qm
