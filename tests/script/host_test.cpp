// What a host does with the engine: routines from declaration texts, global
// variables by name and type name, include files, hooks and stopping.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "common/errors.h"
#include "script/script_harness.h"
#include "testing/temp_dir.h"

namespace qm::script {
namespace {

using testing::RunScript;

TEST(HostRoutines, ReceiveArgumentsWriteBackVarAndReturnResults) {
  Engine engine;
  std::vector<std::string> seen;
  // The arguments are read by position. SetStr on the Var parameter at index 2 writes back into
  // the script's v, which is why the script prints "typed".
  engine.RegisterRoutine("function InputQuery(c,p: String; Var v: String): Boolean",
                         [&](HostCall& c) {
                           seen.push_back(c.Str(0) + "/" + c.Str(1) + "/" + c.Str(2));
                           c.SetStr(2, "typed");
                           c.ReturnBool(true);
                         });
  // The three arguments are packed as digits so that their order shows in the result: 3*100 + 6*10
  // + 2 = 362.
  engine.RegisterRoutine("function Dice(count,sides,modifer: Integer): Integer", [](HostCall& c) {
    c.ReturnInt(c.Int(0) * 100 + c.Int(1) * 10 + c.Int(2));
  });
  // Index 5 is the sixth argument, datavalue, so this records "66".
  engine.RegisterRoutine("Procedure MapSet(const x,y,z,layer,datatype,datavalue: Integer)",
                         [&](HostCall& c) { seen.push_back(std::to_string(c.Int(5))); });
  // A declaration with no parameter list is called in the script as a bare "Clr;".
  engine.RegisterRoutine("procedure Clr", [&](HostCall&) { seen.push_back("clr"); });
  std::string out;
  testing::AddWriteln(engine, out);
  engine.SetText(R"(program P;
var v: string;
begin
  v := 'old';
  if InputQuery('cap', 'prompt', v) then Writeln(v);
  Writeln(IntToStr(Dice(3, 6, 2)));
  MapSet(1, 2, 3, 4, 5, 66);
  Clr;
end.)");
  ASSERT_TRUE(engine.Compile());
  ASSERT_TRUE(engine.Execute()) << engine.LastError().message;
  EXPECT_EQ(out, "typed\n362\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"cap/prompt/old", "66", "clr"}));
}

// The exception's what() text becomes E.Message inside the script. The uncaught second call ends
// the run.
TEST(HostRoutines, FailureBecomesScriptException) {
  Engine engine;
  std::string out;
  engine.RegisterRoutine("procedure MapOpen(f: String)", [](HostCall& c) {
    throw std::runtime_error("Cannot open file \"" + c.Str(0) + "\".");
  });
  testing::AddWriteln(engine, out);
  engine.SetText(R"(program P;
begin
  try
    MapOpen('a.map');
  except
    on E: Exception do Writeln('caught: ' + E.Message);
  end;
  Writeln('goes on');
  MapOpen('b.map');
  Writeln('not reached');
end.)");
  ASSERT_TRUE(engine.Compile());
  EXPECT_FALSE(engine.Execute());
  EXPECT_EQ(out, "caught: Cannot open file \"a.map\".\ngoes on\n");
  EXPECT_EQ(engine.LastError().message, "Cannot open file \"b.map\".");
  // The rows count from "program P;" as row 1, so the uncaught MapOpen('b.map') is at row 9,
  // column 3, after its two-space indent.
  EXPECT_EQ(engine.LastError().row, 9);
  EXPECT_EQ(engine.LastError().col, 3);
}

TEST(HostRoutines, BadDeclarationIsAnError) {
  Engine engine;
  // A declaration that cannot be parsed is reported by Compile as a message, not at registration.
  engine.RegisterRoutine("procedure (x: Nope)", [](HostCall&) {});
  engine.SetText("program P;\nbegin\nend.");
  EXPECT_FALSE(engine.Compile());
  ASSERT_EQ(engine.Messages().size(), 1u);
  EXPECT_NE(engine.Messages()[0].text.find("host routine"), std::string::npos);
}

// Records the caption and the number of Show calls, so the test can check what the script did
// through Self.
struct FakeForm : ScriptForm {
  std::string caption = "Zelic Script";
  int shows = 0;
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  void Show() override { ++shows; }
  void Hide() override {}
};

// Records the title and the number of ProcessMessages calls made through Application.
struct FakeApp : ScriptApplication {
  std::string title = "Quillmarch";
  int processed = 0;
  std::string Title() const override { return title; }
  void SetTitle(const std::string& t) override { title = t; }
  void ProcessMessages() override { ++processed; }
};

TEST(HostVariables, RegisteredInOnCompileAndSetInOnExecuteForEveryRun) {
  Engine engine;
  FakeForm form;
  FakeApp app;
  std::string out;
  int compiles = 0;
  // on_compile runs on every Compile, as compiles == 2 shows, so the Writeln routine and the
  // variables are registered again each time here.
  engine.on_compile = [&] {
    ++compiles;
    testing::AddWriteln(engine, out);
    engine.RegisterVariable("MapSize", "Integer");
    engine.RegisterVariable("TileRotation", "Integer");
    engine.RegisterVariable("Self", "TForm");
    engine.RegisterVariable("Application", "TApplication");
  };
  // on_execute gives the variables their values before each run. Binding Self and Application here
  // points them at the fakes.
  engine.on_execute = [&] {
    EXPECT_TRUE(engine.SetGlobalInt("MapSize", 72));
    EXPECT_TRUE(engine.SetGlobalInt("TileRotation", 1));
    EXPECT_TRUE(engine.BindForm("Self", &form));
    EXPECT_TRUE(engine.BindApplication("Application", &app));
    // Setting a name that was never registered returns false.
    EXPECT_FALSE(engine.SetGlobalInt("NoSuchVariable", 1));
  };
  engine.SetText(R"(program P;
begin
  Writeln(IntToStr(MapSize) + ' ' + IntToStr(TileRotation));
  MapSize := 10;
  Self.Caption := Self.Caption + '!';
  Self.Show;
  Application.ProcessMessages;
  Writeln(Application.Title);
end.)");
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(engine.Compile()) << engine.Messages()[0].Formatted();
    ASSERT_TRUE(engine.Execute()) << engine.LastError().message;
  }
  EXPECT_EQ(compiles, 2);
  // The second run prints 72 again even though the first run assigned 10, because on_execute
  // resets MapSize.
  EXPECT_EQ(out, "72 1\nQuillmarch\n72 1\nQuillmarch\n");
  // The form object outlives both runs, so each run appends one '!' to its caption, giving two in
  // all.
  EXPECT_EQ(form.caption, "Zelic Script!!");
  EXPECT_EQ(form.shows, 2);
  EXPECT_EQ(app.processed, 2);
}

TEST(HostVariables, UnboundFormIsANilAccessNotACrash) {
  Engine engine;
  // Self is registered here but never bound, so Self.Show meets an unset object and must end the
  // run with an error.
  engine.RegisterVariable("Self", "TForm");
  engine.SetText("program P;\nbegin\n  Self.Show;\nend.");
  ASSERT_TRUE(engine.Compile());
  EXPECT_FALSE(engine.Execute());
  EXPECT_NE(engine.LastError().message.find("nil"), std::string::npos);
}

TEST(Includes, ComeThroughTheHostAndReportTheirOwnRows) {
  Engine engine;
  std::vector<std::string> asked;
  // The hook is asked for the include name exactly as written in the directive. Returning false
  // reports the file as missing.
  engine.on_need_file = [&](const std::string& name, std::string& text) {
    asked.push_back(name);
    if (name != "lib.inc") return false;
    text =
        "procedure Hello;\nbegin\n  Writeln('hello from lib');\n  Writeln(IntToStr(1 div "
        "Zero));\nend;\n";
    return true;
  };
  std::string out;
  testing::AddWriteln(engine, out);
  engine.SetText("program P;\nvar Zero: Integer;\n{$I lib.inc}\nbegin\n  Hello;\nend.");
  ASSERT_TRUE(engine.Compile()) << engine.Messages()[0].Formatted();
  EXPECT_FALSE(engine.Execute());
  EXPECT_EQ(out, "hello from lib\n");
  EXPECT_EQ(asked, std::vector<std::string>{"lib.inc"});
  // The error names the included file, and its row and column count within that file's own text.
  EXPECT_EQ(engine.LastError().file, "lib.inc");
  EXPECT_EQ(engine.LastError().row, 4);
  EXPECT_EQ(engine.LastError().col, 3);
}

TEST(Includes, MissingFileAbandonsTheCompilationWithAnException) {
  Engine engine;
  // Every include is reported as missing, so {$INCLUDE} must raise IncludeError naming the file.
  engine.on_need_file = [](const std::string&, std::string&) { return false; };
  engine.SetText("program P;\n{$INCLUDE missing.inc}\nbegin\nend.");
  try {
    engine.Compile();
    FAIL() << "no exception";
  } catch (const IncludeError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.inc"), std::string::npos);
  }
  // After the abandoned compile, the engine does not count as compiled.
  EXPECT_FALSE(engine.Compiled());
}

// A host's include text over the size limit abandons the compilation like a
// missing file; ReadScriptFile, which hosts read scripts and includes with,
// refuses such files (and directories) before reading them.
TEST(Includes, FilesOverTheSizeLimitAreRefused) {
  Engine engine;
  engine.on_need_file = [](const std::string&, std::string& text) {
    // One byte over kMaxScriptFileSize is enough to refuse the text even though the hook reported
    // success.
    text.assign(kMaxScriptFileSize + 1, ' ');
    return true;
  };
  engine.SetText("program P;\n{$I big.inc}\nbegin\nend.");
  try {
    engine.Compile();
    FAIL() << "no exception";
  } catch (const IncludeError& e) {
    EXPECT_EQ(std::string(e.what()), "Include file 'big.inc' is larger than 16 MiB");
  }
  EXPECT_FALSE(engine.Compiled());

  qm::testing::TempDir dir;
  const std::string small = dir.File("small.inc"), big = dir.File("big.inc");
  qm::testing::WriteBytes(small, {'x', ':', '=', '1', ';'});
  EXPECT_EQ(ReadScriptFile(small), "x:=1;");
  // A file of exactly the limit is still read in full.
  std::filesystem::resize_file(small, kMaxScriptFileSize);
  EXPECT_EQ(ReadScriptFile(small).size(), kMaxScriptFileSize);
  qm::testing::WriteBytes(big, {});
  std::filesystem::resize_file(big, kMaxScriptFileSize + 1);  // sparse: nothing on disk
  // Refused are a file one byte over the limit, a directory and a path that does not exist. Each
  // raises UserError whose text begins with the quoted path.
  for (const std::string& refused : {big, dir.Path(), dir.File("none.inc")}) {
    try {
      ReadScriptFile(refused);
      ADD_FAILURE() << refused << " was read";
    } catch (const UserError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + refused + "\".", 0), 0u)
          << e.what();
    }
  }
}

TEST(Includes, SelfIncludeEndsInAnErrorNotARecursion) {
  Engine engine;
  // Every request returns text that includes again, so the include chain never ends on its own.
  engine.on_need_file = [](const std::string&, std::string& text) {
    text = "{$I again.inc}";
    return true;
  };
  engine.SetText("program P;\n{$I again.inc}\nbegin\nend.");
  // Compile returns false here rather than throwing or recursing without end.
  EXPECT_FALSE(engine.Compile());
}

// A run starts from fresh globals and locals whatever the run before it left
// behind, also when that run ended in an error deep in a recursion.
// SaveToFile replaces the file as a whole (a hard link to the old file keeps
// the old text, which an in-place rewrite would have overwritten); a file that
// cannot be created is a script exception the script can handle.
TEST(StringListFiles, SaveReplacesTheWholeFileAndLoadReadsItBack) {
  qm::testing::TempDir dir;
  const std::string target = dir.File("list.txt");
  const std::string link = dir.File("old.txt");
  qm::testing::WriteBytes(target, {'o', 'l', 'd', '\n'});
  // The hard link keeps a second name for the old file, so afterwards it shows whether SaveToFile
  // replaced the file or rewrote it in place.
  ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
  const auto run = testing::RunScript(
      "program P;\nvar sl, back: TStringList;\nbegin\n  sl := TStringList.Create;\n"
      "  sl.Add('one'); sl.Add('two');\n  sl.SaveToFile('" +
      target +
      "');\n"
      "  back := TStringList.Create;\n  back.LoadFromFile('" +
      target +
      "');\n"
      "  Writeln(IntToStr(back.Count) + back[1]);\n  try\n"
      "    sl.SaveToFile('" +
      dir.File("missing/x.txt") +
      "');\n  except\n"
      "    on E: Exception do Writeln(Copy(E.Message, 1, 20));\n  end;\nend.");
  ASSERT_TRUE(run.compiled) << run.messages;
  ASSERT_TRUE(run.ok) << run.error.message;
  // Copy keeps 20 characters, exactly 'Cannot create file "', so the temporary path stays out of
  // the compared output.
  EXPECT_EQ(run.out, "2two\nCannot create file \"\n");
  const auto saved = qm::testing::ReadBytes(target);
  // The saved lines end in CR LF.
  EXPECT_EQ(std::string(saved.begin(), saved.end()), "one\r\ntwo\r\n");
  const auto old = qm::testing::ReadBytes(link);
  EXPECT_EQ(std::string(old.begin(), old.end()), "old\n");
  // A failed save does not create the missing parent directory.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
}

TEST(Runs, EveryRunStartsFresh) {
  Engine engine;
  std::string out;
  testing::AddWriteln(engine, out);
  engine.SetText(R"(program P;
var s: string; n: Integer; a: array of string; fail: Boolean;
function Deep(k: Integer; t: string): Integer;
var local: string; count: Integer;
begin
  count := count + 1;
  local := local + t;
  if (k = 0) and fail then Result := 1 div k
  else if k = 0 then Result := count
  else Result := Deep(k - 1, local + 'y');
end;
begin
  Writeln('[' + s + IntToStr(n) + IntToStr(Length(a)) + ']');
  fail := n = 0;
  s := 'left'; n := 7; SetLength(a, 3); a[1] := 'x';
  Writeln(IntToStr(Deep(50, 'z')));
end.)");
  ASSERT_TRUE(engine.Compile());
  // Each run prints [00]: an empty s, n = 0 and an empty array. Deep then recurses 50 levels and
  // divides by zero at row 8. If the previous run's n of 7 carried over, fail would be false and
  // Execute would succeed.
  for (int run = 0; run < 3; ++run) {
    out.clear();
    EXPECT_FALSE(engine.Execute()) << run;  // n is 0 at the start of every run
    EXPECT_EQ(out, "[00]\n") << run;
    EXPECT_EQ(engine.LastError().row, 8) << run;
  }
}

TEST(Hooks, LineHookRunsForEveryStatementAndCanStopAnEndlessLoop) {
  Engine engine;
  std::string out;
  testing::AddWriteln(engine, out);
  int lines = 0;
  // on_line runs before each statement. Calling Stop on the 1000th call ends the endless loop.
  engine.on_line = [&] {
    if (++lines == 1000) engine.Stop();
  };
  bool after = false;
  engine.on_after_execute = [&] { after = true; };
  engine.SetText(
      "program P;\nvar i: Integer;\nbegin\n  Writeln('start');\n  while True do\n    i := i + "
      "1;\nend.");
  ASSERT_TRUE(engine.Compile());
  EXPECT_TRUE(engine.Execute());  // a stop ends the run without an error
  EXPECT_EQ(lines, 1000);
  EXPECT_EQ(out, "start\n");
  // on_after_execute runs after a stopped run as well.
  EXPECT_TRUE(after);
  EXPECT_FALSE(engine.Running());
}

// A stop leaves through the finally blocks of the statements it interrupts,
// innermost first, so a script can let go of what it holds; except blocks do
// not see it, and nothing after them runs. A second stop while a finally block
// runs ends the run there.
TEST(Hooks, StopRunsFinallyBlocksOnItsWayOut) {
  struct Case {
    const char* name;
    const char* body;
    // The count is of on_line calls after the first stop at the 1000th call.
    int second_stop_after;  // statements after the first stop; 0: none
    const char* expected;
  };
  // In the first case the except block does not catch the stop. In the second, the inner finally's
  // division by zero ends its block, but the outer finally still runs and the run still succeeds.
  // In the third, the second stop ends the run inside the endless finally, so "never" is not
  // printed.
  const Case kCases[] = {
      {"nested in a routine",
       "procedure Work;\nbegin\n  try\n    try\n      while True do i := i + 1;\n    except\n"
       "      Writeln('except');\n    end;\n    Writeln('not reached');\n  finally\n"
       "    Writeln('inner finally');\n  end;\nend;\nbegin\n  try\n    Work;\n  finally\n"
       "    Writeln('outer finally');\n  end;\n  Writeln('after');\nend.",
       0, "inner finally\nouter finally\n"},
      {"error in a finally block",
       "begin\n  try\n    try\n      while True do i := i + 1;\n    finally\n      i := 0;\n"
       "      i := 10 div i;\n    end;\n  finally\n    Writeln('outer finally');\n  end;\nend.",
       0, "outer finally\n"},
      {"endless finally block",
       "begin\n  try\n    try\n      while True do i := i + 1;\n    finally\n      "
       "Writeln('stuck');\n"
       "      while True do i := i + 1;\n    end;\n  finally\n    Writeln('never');\n  end;\nend.",
       500, "stuck\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    std::string out;
    testing::AddWriteln(engine, out);
    int lines = 0;
    engine.on_line = [&] {
      ++lines;
      if (lines == 1000 || (c.second_stop_after && lines == 1000 + c.second_stop_after))
        engine.Stop();
      // Caps each case at 100000 statements, so a stop that is not obeyed fails the case instead
      // of looping without end.
      ASSERT_LT(lines, 100000);
    };
    engine.SetText(std::string("program P;\nvar i: Integer;\n") + c.body);
    ASSERT_TRUE(engine.Compile()) << engine.Messages()[0].Formatted();
    EXPECT_TRUE(engine.Execute()) << engine.LastError().message;
    EXPECT_EQ(out, c.expected);
    EXPECT_FALSE(engine.Running());
  }
}

// A stop from another thread (a signal watcher, say) ends a Sleep of any length
// at once, and the run ends as a stopped run does.
TEST(Hooks, RequestStopFromAnotherThreadWakesSleep) {
  Engine engine;
  std::string out;
  testing::AddWriteln(engine, out);
  // The Sleep argument is the largest 32-bit value, so only the stop can end it within the test.
  engine.SetText(
      "program P;\nbegin\n  try\n    Sleep(2147483647);\n    Writeln('woke');\n  finally\n"
      "    Writeln('finally');\n  end;\nend.");
  ASSERT_TRUE(engine.Compile());
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // RequestStop is called from the other thread, after a 50 ms pause, while Execute is inside
    // Sleep.
    engine.RequestStop();
  });
  EXPECT_TRUE(engine.Execute());
  stopper.join();
  // The finally block runs, and the line after Sleep does not.
  EXPECT_EQ(out, "finally\n");
}

// A window host handles its events while Sleep waits; a Stop from there (a
// click on the Stop button) ends the Sleep at once; a short Sleep ends by itself.
TEST(Hooks, SleepCallsTheWaitHookAndWakesForAStopFromIt) {
  Engine engine;
  std::string out;
  testing::AddWriteln(engine, out);
  int waits = 0;
  // on_wait is called while Sleep waits. The fifth call stops the run, and waits == 5 shows that
  // no call came after the stop.
  engine.on_wait = [&] {
    if (++waits == 5) engine.Stop();
  };
  engine.SetText(
      "program P;\nbegin\n  Sleep(30);\n  Writeln('short');\n  Sleep(9223372036854775807);\n"
      "  Writeln('woke');\nend.");
  ASSERT_TRUE(engine.Compile());
  EXPECT_TRUE(engine.Execute());
  EXPECT_EQ(out, "short\n");
  EXPECT_EQ(waits, 5);
}

TEST(Hooks, EmptyLoopBodiesStillReachTheHook) {
  // Each loop has an empty body: the for loops' huge bound and the other two loops' conditions
  // would keep them running until the hook stops them.
  for (const char* loop : {"for i := 1 to 2000000000 do ;", "while True do ;",
                           "repeat until False;", "for i := 1 to 2000000000 do begin end;"}) {
    Engine engine;
    int lines = 0;
    engine.on_line = [&] {
      if (++lines == 100) engine.Stop();
    };
    engine.SetText(std::string("program P;\nvar i: Integer;\nbegin\n  ") + loop + "\nend.");
    ASSERT_TRUE(engine.Compile()) << loop;
    EXPECT_TRUE(engine.Execute()) << loop;
    EXPECT_EQ(lines, 100) << loop;
  }
}

TEST(Hooks, OnExecuteAndOnAfterExecuteFramePlainAndFailedRuns) {
  Engine engine;
  std::vector<std::string> events;
  // On entry to on_execute, Running() already reports true, which is why the first event reads
  // "execute 1".
  engine.on_execute = [&] { events.push_back("execute " + std::to_string(engine.Running())); };
  engine.on_after_execute = [&] { events.push_back("after"); };
  engine.SetText("program P;\nvar a: Integer;\nbegin\n  a := 1 div a;\nend.");
  ASSERT_TRUE(engine.Compile());
  EXPECT_FALSE(engine.Execute());
  // on_after_execute still runs after the division by zero fails the run, and it comes after
  // on_execute.
  EXPECT_EQ(events, (std::vector<std::string>{"execute 1", "after"}));
}

}  // namespace
}  // namespace qm::script
