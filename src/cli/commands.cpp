/*
 * Lists each qmtool subcommand as its name, usage line, summary and the function that runs it.
 * qmtool's help prints this table in its order, and its dispatcher looks a command up here by its
 * one or two words. The print entry is compiled in only when QM_TOOL_PRINT is defined.
 */
#include "cli/commands.h"

namespace qm::cli {

// The table is built on the first call and kept for the program's life, so a Subcommand pointer a
// caller holds stays valid.
const std::vector<Subcommand>& Subcommands() {
  // Names that share a first word, like the tileset commands, may come in any order, because the
  // lookup prefers the two-word match; the entry order only sets the order of the help listing.
  static const std::vector<Subcommand> kSubcommands = {
      {"info", "info [--json] MAP [--force]", "print the header and levels of a map", RunInfo},
      {"resave", "resave IN OUT [--force]", "open a map and save it as the editor does", RunResave},
      {"run",
       "run SCRIPT [--map IN.map] [--save OUT.map] [--tileset NAME] [--maplets SET] [--seed N] "
       "[--level Z] [--region C0,R0,C1,R1] [--timeout SECONDS]",
       "run a script on a map, its console on the terminal (run --help lists the routines)",
       RunScript},
      {"maplets info", "maplets info [--json] SET",
       "print a maplet set's tileset, editor state and which maplets are drawn", RunMapletsInfo},
      {"random", "random MAP --maplets SET [--level N] [--seed S] [-o OUT] [--force]",
       "fill a level (of a new map if MAP does not exist) with a random level", RunRandom},
      {"tileset pack", "tileset pack DIR OUT.qts", "make a tileset from PNG files and tiles.tsv",
       RunTilesetPack},
      {"tileset unpack", "tileset unpack IN.qts DIR", "write a tileset's PNG files and tiles.tsv",
       RunTilesetUnpack},
      {"export",
       "export MAP OUT [--level N] [--cell-size S] [--region C0,R0,C1,R1] [--tileset NAME] "
       "[--quarters] [--walls-overlay OVERLAY.png] [--force]",
       "write a level or a region of it as a BMP, JPEG or PNG picture, or as a Universal VTT "
       "file (.uvtt, .dd2vtt) with its walls, doors and lights",
       RunExport},
      {"tileset info", "tileset info QTS", "list a tileset's tiles and smart-tool groups",
       RunTilesetInfo},
      {"tileset roles", "tileset roles QTS TILE ROLE [VALUES]",
       "give a tile a role for virtual tabletops: wall, door, window, light RANGE RRGGBB "
       "[INTENSITY] or none",
       RunTilesetRoles},
#ifdef QM_TOOL_PRINT
      {"print",
       "print MAP OUT.pdf [--level N] [--region C0,R0,C1,R1] [--scale fit|0.25|...|1.50] "
       "[--margins L,T,R,B] [--no-title] [--grid none|aligned|offset|crosshair|hexes|overlay] "
       "[--paper letter|a4|legal|a3] [--landscape] [--dpi N] [--tileset NAME]",
       "print a level or a region of it to a PDF, as File, Print lays out the pages", RunPrint},
#endif
  };
  return kSubcommands;
}

}  // namespace qm::cli
