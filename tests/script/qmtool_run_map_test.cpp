// qmtool run on maps: a script builds levels and the map is saved only after a
// run that completed; signals and the timeout stop a run cleanly; --help lists
// what scripts can call.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "document/map_file.h"
#include "script/host/script_api.h"
#include "testing/qmtool_runner.h"
#include "testing/temp_dir.h"

// The process environment, passed to posix_spawn so the spawned shell and qmtool see the same
// variables as the test.
extern char** environ;

namespace qm {
namespace {

using testing::Qmtool;
using testing::TempDir;

// The bytes of the string are written unchanged, with no newline translation.
void WriteText(const std::string& path, const std::string& text) {
  testing::WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string ReadText(const std::string& path) {
  const auto bytes = testing::ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Randomises level 0 and writes one cell, then adds a level, randomises it and writes a row at x 1
// to 5; LevelAdd is what makes LevelCount print 2.
constexpr const char* kDungeon = R"(program Dungeon;
var x: Integer;
begin
  LevelRandom;
  MapSet(10, 12, 0, 7, TileIndex, 3);
  MapSet(10, 12, 0, 7, TileRotation, 90);
  LevelAdd;
  LevelRandom;
  for x := 1 to 5 do MapSet(x, 1, 1, 6, TileIndex, 2);
  Writeln('levels: ' + IntToStr(LevelCount));
end.
)";

TEST(QmtoolRunMap, BuildsADungeonAndSavesItAfterACompleteRun) {
  TempDir dir;
  WriteText(dir.File("dungeon.run"), kDungeon);
  const std::string out = dir.File("dungeon.map");
  const auto run =
      Qmtool("run " + dir.File("dungeon.run") + " --seed 7 --save " + out + " </dev/null", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "levels: 2\n");
  EXPECT_EQ(run.err, "Compilation Successful\nExecution Complete\n");

  const LoadedMap map = LoadMapFile(out, MapHeader());
  ASSERT_EQ(map.levels.size(), 2u);
  // The slot holds the stored form of the cell, index 3 and 45 for the rotation, while the script
  // reading the same cell through Map gets 90 back.
  EXPECT_EQ(map.levels[0]->Slot(10, 12, 7), (LayerSlot{3, 45, 0}));
  for (int x = 1; x <= 5; ++x) EXPECT_EQ(map.levels[1]->TileIndex(x, 1, 6), 2) << x;
  // Both levels were filled from the default maplet set.
  for (const auto& level : map.levels) {
    // More than 1000 non-zero cell bytes on each level shows LevelRandom filled it, not just the
    // few cells the script set.
    const auto cells = level->Cells();
    EXPECT_GT(std::count_if(cells.begin(), cells.end(), [](std::uint8_t b) { return b != 0; }),
              1000);
  }

  // The saved map reopens with the cells the script wrote.
  WriteText(dir.File("read.run"), R"(program Read;
begin
  Writeln(IntToStr(LevelIndex) + ' ' + IntToStr(Map(10, 12, 0, 7, TileIndex)) + ' ' +
    IntToStr(Map(10, 12, 0, 7, TileRotation)) + ' ' + IntToStr(Map(3, 1, 1, 6, TileIndex)) +
    ' ' + MapName);
end.
)");
  // With --level 1 the current level is the second one, yet the script still reads cells written
  // on both levels, and MapName gives the file name without its extension.
  const auto reread =
      Qmtool("run " + dir.File("read.run") + " --map " + out + " --level 1 </dev/null", dir);
  EXPECT_EQ(reread.status, 0) << reread.err;
  EXPECT_EQ(reread.out, "1 3 90 2 dungeon\n");
}

TEST(QmtoolRunMap, NothingIsSavedAfterARunTimeError) {
  TempDir dir;
  WriteText(dir.File("fail.run"),
            "program P;\nvar a: Integer;\nbegin\n  LevelAdd;\n  a := 1 div a;\nend.\n");
  const auto run =
      Qmtool("run " + dir.File("fail.run") + " --save " + dir.File("x.map") + " </dev/null", dir);
  // Status 2 is what a run ending in a run-time error returns.
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.map")));
}

TEST(QmtoolRunMap, RoutineErrorsViewSelectionTilesAndTextOnTheTerminal) {
  TempDir dir;
  WriteText(dir.File("s.run"),
            "program P;\nbegin\n"
            "  Writeln(IntToStr(SelectionLeft) + ',' + IntToStr(SelectionTop) + ',' +\n"
            "    IntToStr(SelectionRight) + ',' + IntToStr(SelectionBottom));\n"
            "  ViewZoomMax;\n"
            "    MapSet(73, 1, 0, 0, TileIndex, 1);  \n"
            "  Writeln(IntToStr(TileSelect('')));\n"
            "  Writeln(IntToStr(TileSelect('Again')));\n"
            "  TextWriteln('kept'); TextSave('" +
                dir.File("notes.txt") +
                "');\n"
                "  TileCustomTileset('/elsewhere/nowhere.qts');\n"
                "end.\n");
  // One answer: the second question meets the end of input, which is a close box.
  WriteText(dir.File("answers.txt"), "4\n");
  // The selection printed first comes from --region 3,4,10,20.
  const auto run =
      Qmtool("run " + dir.File("s.run") + " --region 3,4,10,20 <" + dir.File("answers.txt"), dir);
  EXPECT_EQ(run.status, 0) << run.err;
  // TileSelect with an empty title asks under the title Tile Selector.
  EXPECT_EQ(run.out.rfind("3,4,10,20\nTile Selector: tile 0-", 0), 0u) << run.out;
  // The first question offers [0] and takes the answer 4; the second, titled Again, offers [4].
  EXPECT_NE(run.out.find(" [0] 4\nAgain: tile 0-"), std::string::npos) << run.out;
  // At end of input the second question counts as closed and yields 0.
  EXPECT_EQ(run.out.substr(run.out.size() - 7), " [4] 0\n") << run.out;
  // x 73 is past MapSize 72, so MapSet fails; each routine error names the script line with its
  // surrounding spaces trimmed, and the tileset error shows only the file name. Neither error
  // stops the run, which still reports Execution Complete and exits with 0.
  EXPECT_EQ(run.err,
            "Compilation Successful\n"
            "Index Out Of Range In Line 6: MapSet(73, 1, 0, 0, TileIndex, 1);\n"
            "Tileset (nowhere.qts) Not Found In Line 10: "
            "TileCustomTileset('/elsewhere/nowhere.qts');\n"
            "Execution Complete\n");
  // TextSave ends each line with a carriage return and line feed.
  EXPECT_EQ(ReadText(dir.File("notes.txt")), "kept\r\n");
}

TEST(QmtoolRunMap, HelpListsEveryRoutineAndVariable) {
  TempDir dir;
  const auto run = Qmtool("run --help", dir);
  EXPECT_EQ(run.status, 0);
  // Every declaration in ScriptRoutineDeclarations must appear on its own line, indented by two
  // spaces.
  for (const std::string& declaration : script::ScriptRoutineDeclarations())
    EXPECT_NE(run.out.find("  " + declaration + "\n"), std::string::npos) << declaration;
  // Constants are listed with their values, while variables such as Application show only their
  // type.
  EXPECT_NE(run.out.find("  MapSize: Integer = 72\n"), std::string::npos);
  EXPECT_NE(run.out.find("  EffectTransparent90: Integer = 42\n"), std::string::npos);
  EXPECT_NE(run.out.find("  Application: TApplication\n"), std::string::npos);
}

// Starts qmtool with its output in files and returns its process id.
pid_t StartQmtool(const std::string& args, const TempDir& dir) {
  // exec replaces the shell with qmtool, so the returned pid is qmtool's own and a signal sent to
  // it reaches qmtool rather than the shell.
  const std::string command = "exec " + std::string(QM_BIN_DIR) + "/qmtool " + args + " >" +
                              dir.File("out.txt") + " 2>" + dir.File("err.txt") + " </dev/null";
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  // A failed spawn returns -1, which the callers reject with ASSERT_GT(pid, 0).
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return -1;
  return pid;
}

bool WaitForFile(const std::string& path) {
  // Polls 2000 times at 5 milliseconds, giving up after about 10 seconds.
  for (int i = 0; i < 2000; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  // Returns -2 when waitpid fails and -1 when the process ended without exiting normally, so a
  // result of 130 means qmtool itself exited with 130 and was not simply killed.
  if (::waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The script says it is running by saving a file, then loops or sleeps for ever.
std::string ScriptThatHangs(const TempDir& dir, const std::string& how) {
  // The stdout line comes before the marker file, LevelAdd leaves a changed map that a save could
  // write, and the hang follows; 'not reached' must never print.
  return "program P;\nbegin\n  Writeln('buffered output');\n  TextWriteln('up');\n  TextSave('" +
         dir.File("running") + "');\n  LevelAdd;\n  " + how + "\n  Writeln('not reached');\nend.\n";
}

TEST(QmtoolRunMap, SignalsStopTheRunAsCompleteWithStatus130AndSaveNothing) {
  struct Case {
    int signal;
    const char* hang;
  };
  // Covers both signals against a busy loop and against a sleep.
  const Case cases[] = {{SIGINT, "while true do ;"},
                        {SIGTERM, "while true do ;"},
                        {SIGINT, "Sleep(2147483647);"},
                        {SIGTERM, "repeat Sleep(1000) until false;"}};
  for (const Case& c : cases) {
    TempDir dir;
    WriteText(dir.File("hang.run"), ScriptThatHangs(dir, c.hang));
    const pid_t pid =
        StartQmtool("run " + dir.File("hang.run") + " --save " + dir.File("x.map"), dir);
    ASSERT_GT(pid, 0);
    // Waiting for the marker ensures the signal arrives during the hang and not while qmtool is
    // still starting or compiling.
    ASSERT_TRUE(WaitForFile(dir.File("running"))) << c.hang;
    ::kill(pid, c.signal);
    EXPECT_EQ(ExitStatus(pid), 130) << c.hang;
    // Output written before the signal is still flushed, and the run is reported as complete.
    EXPECT_EQ(ReadText(dir.File("out.txt")), "buffered output\n") << c.hang;
    EXPECT_EQ(ReadText(dir.File("err.txt")), "Compilation Successful\nExecution Complete\n")
        << c.hang;
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.map"))) << c.hang;
  }
}

TEST(QmtoolRunMap, TimeoutStopsTheRun) {
  for (const char* hang : {"while true do ;", "Sleep(2147483647);"}) {
    TempDir dir;
    WriteText(dir.File("hang.run"), ScriptThatHangs(dir, hang));
    // With --timeout 1 the hang is cut off after one second.
    const pid_t pid = StartQmtool("run " + dir.File("hang.run") + " --timeout 1", dir);
    ASSERT_GT(pid, 0);
    // A timeout exits with 124, unlike the 130 of a signal.
    EXPECT_EQ(ExitStatus(pid), 124) << hang;
    EXPECT_EQ(ReadText(dir.File("out.txt")), "buffered output\n") << hang;
    EXPECT_EQ(ReadText(dir.File("err.txt")),
              "Compilation Successful\nExecution Complete\n"
              "qmtool: the run was stopped after 1 seconds\n")
        << hang;
  }
}

}  // namespace
}  // namespace qm
