// The script host around a run: what it registers, the message list's lines,
// routine error lines, includes, the captions, stopping, and every run starting
// from the same variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "script/host/script_api.h"
#include "script/host_fixture.h"

namespace qm::script {
namespace {

using testing::HostTest;
using Lines = std::vector<std::string>;

// Opening the stream in binary mode writes the text's bytes as they are, with no newline
// translation. The temporary stream is closed at the end of the statement, so the file is complete
// when the call returns.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Only the order of the routine names is checked here. Parameter lists and result types belong to
// the declaration texts themselves.
TEST(ScriptApiRegistration, RoutinesInTheirOrder) {
  // The routine name of each declaration, in registration order.
  const Lines expected = {"Writeln",
                          "readln",
                          "Clr",
                          "ShowMessage",
                          "Confirm",
                          "InputBox",
                          "InputQuery",
                          "TextEdit",
                          "TextSetCaption",
                          "TextWriteln",
                          "TextOpen",
                          "TextSave",
                          "TextClr",
                          "TextShow",
                          "TextHide",
                          "LevelIndex",
                          "LevelCount",
                          "LevelClr",
                          "LevelSet",
                          "LevelID",
                          "LevelAdd",
                          "LevelInsert",
                          "LevelDelete",
                          "LevelRandom",
                          "LayerIndex",
                          "LayerSet",
                          "LayerHide",
                          "LayerShow",
                          "LayerVisible",
                          "ViewRefresh",
                          "ViewZoomMin",
                          "ViewZoomMax",
                          "SelectionLeft",
                          "SelectionTop",
                          "SelectionRight",
                          "SelectionBottom",
                          "MapSet",
                          "Map",
                          "MapName",
                          "MapPath",
                          "MapOpen",
                          "MapSave",
                          "MapNew",
                          "Tilecount",
                          "TileSelect",
                          "TileDefaultTileset",
                          "TileCustomTileset",
                          "Random",
                          "Randomize",
                          "Dice"};
  // Each declaration is taken to start with a keyword and a space, and the name ends at the first
  // '(' or ':' after it. For example, "function Dice(count,sides,modifer: Integer): Integer" gives
  // start 9 and an end at 13, so the name is "Dice".
  Lines names;
  for (const std::string& declaration : ScriptRoutineDeclarations()) {
    const auto start = declaration.find(' ') + 1;
    // A declaration with neither '(' nor ':', such as "procedure Clr", makes find_first_of return
    // npos. substr then takes the rest of the string.
    names.push_back(declaration.substr(start, declaration.find_first_of("(:", start) - start));
  }
  EXPECT_EQ(names, expected);
}

// Every variable's value at the start of a run, as a script reads it.
TEST_F(HostTest, VariablesStartEveryRunWithTheirValues) {
  // The values are not in ascending order, so each one is checked under its own name rather than
  // by its position in a sequence.
  const std::vector<std::pair<std::string, int>> expected = {
      {"MapSize", 72},
      {"TileIndex", 0},
      {"TileRotation", 1},
      {"TileEffect", 2},
      {"TileAll", 3},
      {"EffectPositionFull", 0},
      {"EffectPositionUpperLeft", 1},
      {"EffectPositionUpperCenter", 2},
      {"EffectPositionUpperRight", 3},
      {"EffectPositionCenterLeft", 4},
      {"EffectPositionCenter", 5},
      {"EffectPositionCenterRight", 6},
      {"EffectPositionLowerLeft", 7},
      {"EffectPositionLowerCenter", 8},
      {"EffectPositionLowerRight", 9},
      {"EffectTiledFull", 10},
      {"EffectTiledHorizontalUpper", 11},
      {"EffectTiledHorizontalCenter", 47},
      {"EffectTiledHorizontalLower", 12},
      {"EffectTiledVerticalLeft", 13},
      {"EffectTiledVerticalCenter", 48},
      {"EffectTiledVerticalRight", 14},
      {"EffectTiledUpperLeftDiagonal", 15},
      {"EffectTiledUpperRightDiagonal", 16},
      {"EffectTiledLowerLeftDiagonal", 18},
      {"EffectTiledLowerRightDiagonal", 17},
      {"EffectZoomUpperLeftQuarter", 43},
      {"EffectZoomUpperRightQuarter", 44},
      {"EffectZoomLowerLeftQuarter", 45},
      {"EffectZoomLowerRightQuarter", 46},
      {"EffectMaskUpperLeftDiagonal", 19},
      {"EffectMaskLowerRightDiagonal", 20},
      {"EffectMaskLowerLeftDiagonal", 21},
      {"EffectMaskUpperRightDiagonal", 22},
      {"EffectMaskCrossSection", 23},
      {"EffectMaskHorizontalSection", 24},
      {"EffectMaskVerticalSection", 25},
      {"EffectMaskUpperTSection", 26},
      {"EffectMaskLowerTSection", 27},
      {"EffectMaskLeftTSection", 28},
      {"EffectMaskRightTSection", 29},
      {"EffectMaskUpperLeftSection", 30},
      {"EffectMaskUpperRightSection", 31},
      {"EffectMaskLowerLeftSection", 32},
      {"EffectMaskLowerRightSection", 33},
      {"EffectTransparent10", 34},
      {"EffectTransparent20", 35},
      {"EffectTransparent30", 36},
      {"EffectTransparent40", 37},
      {"EffectTransparent50", 38},
      {"EffectTransparent60", 39},
      {"EffectTransparent70", 40},
      {"EffectTransparent80", 41},
      {"EffectTransparent90", 42},
  };
  // body prints every variable and then overwrites it. want is the expected console in the
  // '|'-joined form that Console() returns, e.g. "72|0|1|…".
  std::string body, want;
  for (const auto& [name, value] : expected) {
    // Each is a variable: the script may change it, and the next run starts over.
    body += "Writeln(IntToStr(" + name + ")); " + name + " := 1000;\n";
    want += (want.empty() ? "" : "|") + std::to_string(value);
  }
  // The second run must print the same values as the first. This shows that the 1000 assigned by
  // the first run does not survive into the next one.
  for (int run = 0; run < 2; ++run) {
    const Lines messages = Run(body);
    EXPECT_EQ(messages.back(), "Execution Complete") << run;
    EXPECT_EQ(Console(), want) << run;
  }
  // The 54 integer variables listed above come first, then Self and Application, for 56 in all.
  EXPECT_EQ(ScriptVariables().size(), 56u);
  EXPECT_EQ(ScriptVariables()[54].name, std::string("Self"));
  EXPECT_EQ(ScriptVariables()[55].name, std::string("Application"));
}

TEST_F(HostTest, SelfIsTheHostWindowAndApplicationTheProgram) {
  // The title is set before the run so that the script reads the value the host holds at that
  // moment.
  windows().application.title = "Quillmarch";
  const Lines messages = Run("Writeln(Self.Caption); Writeln(Application.Title);");
  EXPECT_EQ(messages.back(), "Execution Complete");
  // While it runs, the host window's caption says so.
  EXPECT_EQ(Console(), "Zelic Script (Running)|Quillmarch");
  // After the run the window caption no longer carries the running suffix.
  EXPECT_EQ(windows().form.caption, "Zelic Script");
}

// Whatever the first run's output and Map call left in the console and message list, the second
// run's lists hold only its own lines.
TEST_F(HostTest, TwoRunsInARowStartWithAnEmptyConsoleAndFreshMessages) {
  Run("Writeln('first'); Writeln(IntToStr(Map(0, 1, 0, 0, 0)));");
  const Lines messages = Run("Writeln('second');");
  EXPECT_EQ(Console(), "second");
  EXPECT_EQ(messages, (Lines{"Compilation Successful", "Execution Complete"}));
}

TEST_F(HostTest, RoutineErrorLineQuotesTheTrimmedStatementAndTheRunGoesOn) {
  std::string program = "program Test;\nbegin\n";
  for (int line = 3; line < 12; ++line) program += "  Writeln('" + std::to_string(line) + "');\n";
  // The leading and trailing spaces and tabs must not appear in the quoted statement of the error
  // line.
  program += "   \t  LevelSet(5);   \t\n";  // line 12
  program += "  Writeln('after');\nend.\n";
  const Lines messages = RunProgram(program);
  EXPECT_EQ(messages, (Lines{"Compilation Successful",
                             "Index Out Of Range In Line 12: LevelSet(5);", "Execution Complete"}));
  // The routine error does not stop the run: the statement after it still writes its line.
  EXPECT_EQ(windows().console.lines.back(), "after");
}

TEST_F(HostTest, RuntimeErrorLineHasTextRowColumnAndBytecodePosition) {
  // a is a global Integer that starts at 0, so "7 div a" divides by zero at row 5, column 3, the
  // first character after the two-space indent.
  const Lines messages = RunProgram(
      "program Test;\nvar a: Integer;\nbegin\n  Writeln('x');\n  a := 7 div a;\n  "
      "Writeln('not reached');\nend.\n");
  // Only two messages: a runtime error replaces "Execution Complete" rather than following it.
  ASSERT_EQ(messages.size(), 2u);
  // rfind with position 0 is a prefix test. The bytecode position after the prefix is left
  // unchecked.
  EXPECT_EQ(messages[1].rfind("Runtime Error: Division by zero at [5:3] bytecode pos:", 0), 0u)
      << messages[1];
  EXPECT_EQ(Console(), "x");
}

TEST_F(HostTest, FailureInsideARoutineIsARuntimeErrorTheScriptCanHandle) {
  const Lines messages = Run("try MapOpen('" + dir.File("missing.map") +
                             "'); except Writeln('caught'); end;\n"
                             "MapOpen('" +
                             dir.File("missing.map") + "');");
  EXPECT_EQ(Console(), "caught");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].find("Runtime Error: Cannot open file"), std::string::npos) << messages[1];
  EXPECT_NE(messages[1].find(" at [4:1]"), std::string::npos) << messages[1];
}

// The host drives the pump while the loop runs. On the third ProcessPending call the pump stops
// the host, and the endless loop ends as an ordinary completion.
TEST_F(HostTest, StoppedRunReportsExecutionComplete) {
  int turns = 0;
  struct StopAfter : EventPump {
    ScriptHost* host;
    int* turns;
    void ProcessPending() override {
      if (++*turns == 3) host->Stop();
    }
    void WaitForEvent() override {}
  } pump;
  pump.host = &host;
  pump.turns = &turns;
  // This window set carries only the fixture's dialogs and the stopping pump.
  ScriptWindows windows_with_pump;
  windows_with_pump.dialogs = &dialogs;
  windows_with_pump.events = &pump;
  host.Attach(windows_with_pump);
  const Lines messages = Run("while true do ;");
  EXPECT_EQ(messages, (Lines{"Compilation Successful", "Execution Complete"}));
  EXPECT_EQ(turns, 3);
  // Once the run has ended, the current line reads 0 and the host no longer reports itself as
  // running.
  EXPECT_EQ(host.ExecLine(), 0);
  EXPECT_FALSE(host.Running());
}

// A failed compile gives only the compiler's messages, with no success line, and nothing is
// written to the console.
TEST_F(HostTest, CompilerMessagesWithoutSuccessAndNothingRuns) {
  const Lines messages = Run("Writeln(x);");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "[Error] Unnamed(3:9): Unknown identifier 'x'");
  EXPECT_TRUE(windows().console.lines.empty());
}

TEST_F(HostTest, IncludesComeFromTheProgramDirectoryOrTheScriptsDirectory) {
  WriteFile(dir.File("lib.inc"), "procedure Hello;\nbegin\n  Writeln('program dir');\nend;\n");
  std::filesystem::create_directory(dir.File("maps"));
  WriteFile(dir.File("maps/lib.inc"), "procedure Hello;\nbegin\n  Writeln('maps dir');\nend;\n");
  const std::string program = "program Test;\n{$I lib.inc}\nbegin\n  Hello;\nend.\n";

  // With no script file set, lib.inc is taken from the program's directory and the first Hello is
  // used.
  RunProgram(program);  // unnamed: the program's own directory
  EXPECT_EQ(Console(), "program dir");
  // Once the script file is in maps, the include next to it is found, and it prints "maps dir".
  host.SetScriptFile(dir.File("maps/s.run"));
  RunProgram(program);
  EXPECT_EQ(Console(), "maps dir");
}

TEST_F(HostTest, MissingIncludeThrowsAndKeepsTheMessageList) {
  Run("Writeln('ok');");
  // The missing include escapes CompileScript as an IncludeError rather than becoming a message
  // line.
  EXPECT_THROW(host.CompileScript("program Test;\n{$I nowhere.inc}\nbegin\nend.\n"), IncludeError);
  // The message list still holds the earlier run's lines, untouched by the abandoned compile.
  EXPECT_EQ(windows().messages.lines, (Lines{"Compilation Successful", "Execution Complete"}));
}

TEST_F(HostTest, RoutineErrorInAnIncludedFileQuotesThatFile) {
  WriteFile(dir.File("lib.inc"), "procedure Bad;\nbegin\n    LayerHide(9);\nend;\n");
  const Lines messages = RunProgram("program Test;\n{$I lib.inc}\nbegin\n  Bad;\nend.\n");
  // The error line gives the row inside the included file and quotes the statement without its
  // indent.
  EXPECT_EQ(messages, (Lines{"Compilation Successful",
                             "Index Out Of Range In Line 3: LayerHide(9);", "Execution Complete"}));
}

TEST_F(HostTest, CaptionsAndTheMainFileName) {
  EXPECT_EQ(host.IdeCaption(false), "Zelic Script");
  EXPECT_EQ(host.IdeCaption(true), "Zelic Script (Running)");
  EXPECT_EQ(host.ScriptEngine().MainFileName(), "Unnamed");
  host.SetScriptFile(dir.File("s.run"));
  EXPECT_EQ(host.ScriptFileName(), dir.File("s.run"));
  EXPECT_EQ(host.ScriptEngine().MainFileName(), "s.run");
  EXPECT_EQ(host.IdeCaption(false), "Zelic Script - s.run");
  EXPECT_EQ(host.IdeCaption(true), "Zelic Script - s.run (Running)");
  Run("Writeln(Self.Caption);");
  EXPECT_EQ(Console(), "Zelic Script - s.run (Running)");
  EXPECT_EQ(windows().form.caption, "Zelic Script - s.run");
  // An empty file name takes the engine back to the "Unnamed" main file.
  host.SetScriptFile("");
  EXPECT_EQ(host.ScriptEngine().MainFileName(), "Unnamed");
}

TEST_F(HostTest, ExecLineFollowsTheRunAndIsZeroOutsideIt) {
  // Each console write records the host's current line at that moment, so the recording shows
  // which script line was executing.
  struct Recorder : ScriptConsole {
    ScriptHost* host;
    std::vector<int> lines;
    void ClearConsole() override {}
    void WriteLine(const std::string&) override { lines.push_back(host->ExecLine()); }
  } recorder;
  recorder.host = &host;
  ScriptWindows w;
  w.console = &recorder;
  host.Attach(w);
  Run("Writeln('a');\n  Writeln('b');");
  EXPECT_EQ(recorder.lines, (std::vector<int>{3, 4}));
  EXPECT_EQ(host.ExecLine(), 0);
}

TEST_F(HostTest, CompilingDuringARunLeavesTheRunningProgramAlone) {
  // Writing "go" tries to compile another program in the middle of the run, and writing "again"
  // tries to start a second run.
  struct Recompile : ScriptConsole {
    ScriptHost* host;
    bool compiled = true;
    void ClearConsole() override {}
    void WriteLine(const std::string& line) override {
      if (line == "go") compiled = host->CompileScript("program Other;\nbegin\nend.\n");
      if (line == "again") host->ExecuteScript();
    }
  } console;
  console.host = &host;
  ScriptWindows w;
  w.console = &console;
  host.Attach(w);
  const Lines messages = Run("Writeln('go');\nWriteln('again');\nLevelSet(9);");
  EXPECT_FALSE(console.compiled);
  // One "Cannot compile" line is added, and no second pair of compile and execute messages
  // appears, so neither nested call disturbed the run.
  EXPECT_EQ(messages, (Lines{"Compilation Successful", "Cannot compile while the script is running",
                             "Index Out Of Range In Line 5: LevelSet(9);", "Execution Complete"}));
}

}  // namespace
}  // namespace qm::script
