/*
 * Checks how the editor reads its command line, mostly by tables. ParseCommandLine's action, file
 * and message are compared per argument list, and a message appears only for Fail.
 * AnswerWithoutDisplay must find Help and Version among toolkit options such as -platform and
 * -style. The help text must mention --version. A start file's kind comes from its last extension,
 * in any letter case, and never from a folder name.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using Action = CommandLine::Action;

// "-" counts as a file name, and "--" makes every later argument a file. An option after a file
// still decides the action, as "keep.map -v" gives Version with no file. An empty argument, an
// unknown option or two files give Fail.
TEST(CommandLineTest, ParsesWhatTheEditorIsAskedToDo) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string file;
  };
  const std::vector<Case> cases = {
      {{}, Action::Start, ""},
      {{"/home/u/Maps/keep.map"}, Action::Start, "/home/u/Maps/keep.map"},
      {{"--help"}, Action::Help, ""},
      {{"-h"}, Action::Help, ""},
      {{"--version"}, Action::Version, ""},
      {{"keep.map", "-v"}, Action::Version, ""},
      {{"-"}, Action::Start, "-"},
      {{"--", "-odd name.map"}, Action::Start, "-odd name.map"},
      {{"--", "--help"}, Action::Start, "--help"},
      {{"--frobnicate"}, Action::Fail, ""},
      {{"a.map", "b.map"}, Action::Fail, ""},
      {{""}, Action::Fail, ""},
      {{"/home/u/Scripts/fill.run"}, Action::Start, "/home/u/Scripts/fill.run"},
      {{"--help", "fill.run"}, Action::Help, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.file, c.file);
    // Help and Version leave the message empty just as Start does.
    EXPECT_EQ(line.message.empty(), c.action != Action::Fail);
  }
  EXPECT_EQ(ParseCommandLine({"--frobnicate"}).message, "unknown option --frobnicate");
  EXPECT_NE(ParseCommandLine({"a.map", "b.map"}).message.find("a.map and b.map"),
            std::string::npos);
}

TEST(CommandLineTest, HelpAndVersionAreFoundAmongTheToolkitsOptions) {
  // These are answered before the toolkit starts, so its options are still there.
  EXPECT_EQ(AnswerWithoutDisplay({"-platform", "xcb", "--version"}), Action::Version);
  EXPECT_EQ(AnswerWithoutDisplay({"-style", "fusion", "-h"}), Action::Help);
  EXPECT_EQ(AnswerWithoutDisplay({"-platform", "offscreen", "keep.map"}), Action::Start);
  // "--" still ends the options here, so "--version" is a file to open.
  EXPECT_EQ(AnswerWithoutDisplay({"--", "--version"}), Action::Start);
  EXPECT_NE(CommandLineHelp().find("--version"), std::string::npos);
}

TEST(CommandLineTest, StartFileKindFollowsTheExtension) {
  EXPECT_EQ(KindOfStartFile("/a/caves.set"), StartFileKind::MapletSet);
  EXPECT_EQ(KindOfStartFile("CAVES.SET"), StartFileKind::MapletSet);
  EXPECT_EQ(KindOfStartFile("keep.map"), StartFileKind::Map);
  // Only the last extension counts, so ".bak" makes this a map.
  EXPECT_EQ(KindOfStartFile("keep.map.bak"), StartFileKind::Map);
  EXPECT_EQ(KindOfStartFile("set"), StartFileKind::Map);
  // The ".set" belongs to a folder, not to the file name.
  EXPECT_EQ(KindOfStartFile("/a.set/keep"), StartFileKind::Map);
  EXPECT_EQ(KindOfStartFile("fill.run"), StartFileKind::Script);
}

}  // namespace
}  // namespace qm
