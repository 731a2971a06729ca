#pragma once
// What the editor is asked to do by its command line: start, perhaps with a file to
// open (the file manager passes the file the user opened), or only answer --help or
// --version, which need no display.
#include <string>
#include <vector>

namespace qm {

struct CommandLine {
  enum class Action { Start, Help, Version, Fail };
  Action action = Action::Start;
  std::string file;     // Start: the file to open after start-up, or empty
  std::string message;  // Fail: what was wrong, for stderr
};

// The kinds of file named at start, told by the name's extension; any other name is
// opened as a map, as File, Open does with whatever it is given. A script (".run")
// opens in the script IDE: read as a map it would become a broken one.
enum class StartFileKind { Map, MapletSet, Script };
StartFileKind KindOfStartFile(const std::string& path);

// `arguments` are those after the program name, with the windowing toolkit's own
// options already taken out. "--" ends the options, so a file may start with '-'.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Help or Version when any argument before "--" asks for it, wherever it stands
// among the windowing toolkit's options: those are answered before the toolkit
// starts, which would need a display. Start otherwise.
CommandLine::Action AnswerWithoutDisplay(const std::vector<std::string>& arguments);

// The text of --help.
std::string CommandLineHelp();

}  // namespace qm
