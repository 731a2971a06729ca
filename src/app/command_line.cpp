/*
 * Turns the program's arguments into a CommandLine and classifies the file named at start.
 * ParseCommandLine walks the arguments once and settles on the first option it meets.
 * AnswerWithoutDisplay only scans for a help or version request before "--" and passes over
 * everything else. KindOfStartFile picks how a file opens from its extension, letter case aside.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cctype>

namespace qm {

namespace {

// Compares from the back, so "MAP.SET" ends with ".set". Each char goes through unsigned char
// because std::tolower takes only values an unsigned char can hold or EOF.
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

bool IsHelp(const std::string& argument) {
  return argument == "--help" || argument == "-h";
}

bool IsVersion(const std::string& argument) {
  return argument == "--version" || argument == "-v";
}

}  // namespace

StartFileKind KindOfStartFile(const std::string& path) {
  // Only ".set" and ".run" are told apart; a name with no extension, or any other one, opens as a
  // map.
  if (EndsWithNoCase(path, ".set")) return StartFileKind::MapletSet;
  if (EndsWithNoCase(path, ".run")) return StartFileKind::Script;
  return StartFileKind::Map;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    // A lone "-" has size 1, so it is taken as a file name rather than an option. After "--",
    // every argument is a file name, dashes or not.
    if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--") {
        options_ended = true;
        continue;
      }
      // The first option settles the result and the rest are not read: "-h --bogus" gives Help,
      // while "--bogus -h" gives Fail.
      if (IsHelp(argument)) return {CommandLine::Action::Help, {}, {}};
      if (IsVersion(argument)) return {CommandLine::Action::Version, {}, {}};
      return {CommandLine::Action::Fail, {}, "unknown option " + argument};
    }
    if (argument.empty()) return {CommandLine::Action::Fail, {}, "an empty file name"};
    // A second file name fails whatever follows it, so "a.map b.map" is refused rather than
    // opening either one.
    if (!line.file.empty()) {
      return {CommandLine::Action::Fail,
              {},
              "one file at a time, not both " + line.file + " and " + argument};
    }
    line.file = argument;
  }
  return line;
}

CommandLine::Action AnswerWithoutDisplay(const std::vector<std::string>& arguments) {
  // An unknown option is passed over here, unlike in ParseCommandLine, so "-platform offscreen
  // --help" still answers Help.
  for (const std::string& argument : arguments) {
    if (argument == "--") break;
    if (IsHelp(argument)) return CommandLine::Action::Help;
    if (IsVersion(argument)) return CommandLine::Action::Version;
  }
  return CommandLine::Action::Start;
}

std::string CommandLineHelp() {
  return "Usage: quillmarch [FILE]\n"
         "A tile map editor for tabletop role-playing games.\n"
         "\n"
         "  FILE           a map (.map) to open, a maplet set (.set) to open in the\n"
         "                 maplet editor, or a script (.run) to open in the script IDE,\n"
         "                 once the editor has started\n"
         "  -h, --help     show this text and exit\n"
         "  -v, --version  show the version and exit\n"
         "\n"
         "The windowing toolkit's own options (such as -platform offscreen) work too.\n";
}

}  // namespace qm
