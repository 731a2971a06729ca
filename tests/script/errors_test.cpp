// Compiler messages and run-time errors must point at the right row and column.
#include <gtest/gtest.h>

#include "script/script_harness.h"

namespace qm::script {
namespace {

// One program that must fail to compile. Row and column are 1-based and name the offending token.
// In "  x := 1;" on row 3, the x after two spaces is column 3. The text only has to occur
// somewhere in the message.
struct CompileErrorCase {
  const char* name;
  const char* source;
  int row, col;
  const char* text;  // part of the message
};

class CompileErrorTest : public ::testing::TestWithParam<CompileErrorCase> {};

// The engine is passed in so its message list can still be read after RunScript returns. The file
// of a message is "Unnamed" because the source is given as text with no file name.
TEST_P(CompileErrorTest, ReportsRowColumnAndText) {
  const auto& c = GetParam();
  Engine engine;
  const auto run = testing::RunScript(engine, c.source);
  ASSERT_FALSE(run.compiled);
  // Exactly one message: a compiler that keeps going and reports follow-on errors after the first
  // one fails here.
  ASSERT_EQ(engine.Messages().size(), 1u);
  const auto& m = engine.Messages()[0];
  EXPECT_EQ(m.kind, CompilerMessage::Kind::kError);
  EXPECT_EQ(m.row, c.row) << m.Formatted();
  EXPECT_EQ(m.col, c.col) << m.Formatted();
  EXPECT_NE(m.text.find(c.text), std::string::npos) << m.Formatted();
  EXPECT_EQ(m.file, "Unnamed");
}

// Columns count from 1 on the token's own row. In "  a := 2 + foo;" there are two spaces, then "a
// := 2 + " takes columns 3 to 11, so foo starts at column 12. For a missing semicolon, the error
// lands on the next statement's first token (row 5, column 3), not at the end of row 4.
const CompileErrorCase kCompileErrors[] = {
    {"UndeclaredIdentifier", "program P;\nbegin\n  x := 1;\nend.", 3, 3, "Unknown identifier 'x'"},
    {"UndeclaredInExpression", "program P;\nvar a: Integer;\nbegin\n  a := 2 + foo;\nend.", 4, 12,
     "Unknown identifier 'foo'"},
    {"TypeMismatchAssign", "program P;\nvar a: Integer;\nbegin\n  a := 'text';\nend.", 4, 8,
     "Incompatible types"},
    {"TypeMismatchOperator", "program P;\nvar a: Integer;\nbegin\n  a := 1 + 'ab';\nend.", 4, 10,
     "not applicable"},
    {"TypeMismatchArgument",
     "program P;\nprocedure Q(n: Integer);\nbegin\nend;\nbegin\n  Q('s');\nend.", 6, 5,
     "Incompatible types"},
    {"TooFewArguments",
     "program P;\nprocedure Q(a, b: Integer);\nbegin\nend;\nbegin\n  Q(1);\nend.", 6, 3,
     "Not enough actual parameters"},
    {"TooManyArguments",
     "program P;\nprocedure Q(a: Integer);\nbegin\nend;\nbegin\n  Q(1, 2);\nend.", 6, 6,
     "Too many actual parameters"},
    {"BuiltinArgumentCount", "program P;\nvar s: string;\nbegin\n  s := IntToStr(1, 2);\nend.", 4,
     8, "Too many actual parameters"},
    {"MissingSemicolon", "program P;\nvar a: Integer;\nbegin\n  a := 1\n  a := 2;\nend.", 5, 3,
     "';' expected"},
    {"MissingEnd", "program P;\nbegin\n  if True then begin\nend.", 4, 4, "expected"},
    {"NoMainBlock", "program P;\nvar a: Integer;\n", 3, 1, "'begin' expected"},
    {"NotAProgram", "unit U;", 1, 1, "Units are not available"},
    {"VarArgumentNeedsVariable",
     "program P;\nprocedure Q(var a: Integer);\nbegin\nend;\nbegin\n  Q(1 + 2);\nend.", 6, 5,
     "Variable required"},
    {"AssignToConstParameter",
     "program P;\nprocedure Q(const a: Integer);\nbegin\n  a := 1;\nend;\nbegin\nend.", 4, 8,
     "Cannot assign"},
    {"DuplicateIdentifier", "program P;\nvar a: Integer;\n    a: string;\nbegin\nend.", 3, 5,
     "Duplicate identifier"},
    {"BreakOutsideLoop", "program P;\nbegin\n  Break;\nend.", 3, 3, "outside a loop"},
    {"UnterminatedString", "program P;\nbegin\n  Writeln('abc);\nend.", 3, 11,
     "Unterminated string"},
    {"UnterminatedComment", "program P;\n{ open\nbegin\nend.", 2, 1, "Unterminated comment"},
    {"ExternalRoutine",
     "program P;\nfunction Beep(n: Integer): Integer; external 'user32.dll';\nbegin\nend.", 2, 37,
     "External routines"},
    {"UnknownMember",
     "program P;\nvar sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Nope;\nend.", 5, 6,
     "Unknown member"},
    {"AssignToOwnProcedureName", "program P;\nprocedure Q;\nbegin\n  Q := 1;\nend;\nbegin\nend.", 4,
     3, "Left side cannot be assigned to"},
    {"MissingEndif", "program P;\n{$IFDEF X}\nbegin\nend.", 2, 1, "Missing {$ENDIF}"},
};

// Test names come from each case's name field, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, CompileErrorTest, ::testing::ValuesIn(kCompileErrors),
                         [](const ::testing::TestParamInfo<CompileErrorCase>& info) {
                           return std::string(info.param.name);
                         });

// A program that compiles but fails while it runs. Row and column point at the start of the
// failing statement, not at the operand that failed. In "    a := 10 div b;" the a after four
// spaces gives column 5.
struct RuntimeErrorCase {
  const char* name;
  const char* source;
  int row, col;
  const char* text;
};

class RuntimeErrorTest : public ::testing::TestWithParam<RuntimeErrorCase> {};

// This RunScript overload makes its own engine. run.messages carries the compiler's text in case
// the source unexpectedly fails to compile.
TEST_P(RuntimeErrorTest, ReportsFailingStatement) {
  const auto& c = GetParam();
  const auto run = testing::RunScript(c.source);
  ASSERT_TRUE(run.compiled) << run.messages;
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error.row, c.row) << run.error.message;
  EXPECT_EQ(run.error.col, c.col) << run.error.message;
  EXPECT_NE(run.error.message.find(c.text), std::string::npos) << run.error.message;
  EXPECT_EQ(run.error.file, "Unnamed");
}

// The row is always the statement that failed, even inside a routine, after a call returned, or
// after a callee raised and was handled. In GrowingStringList, column 17 is the "sl" after "while
// True do", because the inner assignment fails, not the while. For DeepRecursion, the reported row
// is the recursive call inside R.
const RuntimeErrorCase kRuntimeErrors[] = {
    {"DivisionByZero", "program P;\nvar a, b: Integer;\nbegin\n  b := 0;\n    a := 10 div b;\nend.",
     5, 5, "Division by zero"},
    {"RealDivisionByZero", "program P;\nvar x: Double;\nbegin\n  x := 0;\n  x := 1 / x;\nend.", 5,
     3, "Division by zero"},
    {"StaticArrayRange",
     "program P;\nvar a: array[1..3] of Integer; i: Integer;\nbegin\n  i := 4;\n  a[i] := 1;\nend.",
     5, 3, "out of range"},
    {"DynamicArrayRange",
     "program P;\nvar a: array of Integer;\nbegin\n  SetLength(a, 2);\n  "
     "Writeln(IntToStr(a[2]));\nend.",
     5, 3, "out of range"},
    {"StringIndex", "program P;\nvar s: string; c: Char;\nbegin\n  s := 'ab';\n  c := s[3];\nend.",
     5, 3, "out of range"},
    {"NilObject", "program P;\nvar sl: TStringList;\nbegin\n  sl := nil;\n  sl.Add('x');\nend.", 5,
     3, "nil object"},
    {"FreedObject",
     "program P;\nvar sl: TStringList;\nbegin\n  sl := TStringList.Create;\n  sl.Free;\n  "
     "sl.Add('x');\nend.",
     6, 3, "freed"},
    {"UncaughtScriptException",
     "program P;\nbegin\n  Writeln('a');\n  raise Exception.Create('custom failure');\nend.", 4, 3,
     "custom failure"},
    {"ErrorInsideRoutine",
     "program P;\nfunction D(n: Integer): Integer;\nbegin\n  Result := 100 div n;\nend;\nbegin\n  "
     "D(0);\nend.",
     4, 3, "Division by zero"},
    // The caller's row comes back when a called routine returns.
    {"ErrorAfterACallReturns",
     "program P;\nvar a: Integer;\nfunction Z: Integer;\nbegin\n  Result := 0;\nend;\nbegin\n"
     "  a := 7 div Z;\nend.",
     8, 3, "Division by zero"},
    {"ErrorAfterACalleeRaisedAndWasHandled",
     "program P;\nvar a: Integer;\nprocedure F;\nbegin\n  raise Exception.Create('x');\nend;\n"
     "begin\n  try\n    F;\n  except\n    a := 0;\n  end;\n  a := 1 div a;\nend.",
     13, 3, "Division by zero"},
    {"InvalidConversion", "program P;\nvar i: Integer;\nbegin\n  i := StrToInt('12x');\nend.", 4, 3,
     "not a valid integer"},
    {"DeepRecursion",
     "program P;\nprocedure R(n: Integer);\nbegin\n  R(n + 1);\nend;\nbegin\n  R(0);\nend.", 4, 3,
     "Stack overflow"},
    {"HugeString", "program P;\nvar s: string;\nbegin\n  s := StringOfChar('x', 2000000000);\nend.",
     4, 3, "Out of memory"},
    {"HugeArray", "program P;\nvar a: array of Integer;\nbegin\n  SetLength(a, 1000000000);\nend.",
     4, 3, "Out of memory"},
    // 16M records of 4 KB: refused by the memory budget before they are made.
    {"HugeArrayOfRecords",
     "program P;\ntype TR = record a: array[1..512] of Integer; end;\nvar a: array of TR;\n"
     "begin\n  SetLength(a, 16000000);\nend.",
     5, 3, "Out of memory"},
    {"GrowingStringList",
     "program P;\nvar sl: TStringList; s: string;\nbegin\n  sl := TStringList.Create;\n"
     "  s := StringOfChar('x', 100000000);\n  sl.Text := s;\n  while True do sl.Text := sl.Text + "
     "sl.Text;\nend.",
     7, 17, "Out of memory"},
};

// As for compile errors, the case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Runtime, RuntimeErrorTest, ::testing::ValuesIn(kRuntimeErrors),
                         [](const ::testing::TestParamInfo<RuntimeErrorCase>& info) {
                           return std::string(info.param.name);
                         });

// Routines are numbered from 0 for the main block, then in declaration order, so D is 2 even
// though A is never called. The error's pos is an index into that routine's instruction list.
TEST(RuntimeError, ReportsRoutineNumberAndBytecodePosition) {
  Engine engine;
  const auto run = testing::RunScript(
      engine,
      "program P;\nprocedure A;\nbegin\nend;\nfunction D(n: Integer): Integer;\nbegin\n  Result := "
      "1 div n;\nend;\nbegin\n  D(0);\nend.");
  ASSERT_FALSE(run.ok);
  const Program* p = engine.CompiledProgram();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(run.error.proc, 2);  // main, A, D
  const auto& code = p->functions[2].code;
  // The position is bounds-checked first so that the lookup on the next line cannot read past the
  // end of D's code.
  ASSERT_LT(static_cast<std::size_t>(run.error.pos), code.size());
  EXPECT_EQ(code[static_cast<std::size_t>(run.error.pos)].op, Op::kDivI);
}

// Everything a run holds at once counts against one budget, an engine
// setting: strings, arrays, records, sets and string lists each alone under
// their own limits still end in "Out of memory" together, which a script can
// handle; what it lets go of is given back.
TEST(RuntimeError, LiveBytesOfARunHaveOneBudget) {
  struct Case {
    const char* name;
    const char* grow;  // a statement that makes about 100 KB more each time
  };
  // Each statement grows a different kind of value, so every kind is shown to draw on the same
  // shared budget.
  const Case kCases[] = {
      {"strings", "a[n] := StringOfChar('x', 100000)"},
      {"appended strings", "s := s + StringOfChar('y', 100000)"},
      {"dynamic arrays", "SetLength(d, Length(d) + 6000)"},
      {"records", "SetLength(r, Length(r) + 25)"},
      {"string lists", "sl.Add(StringOfChar('z', 100000))"},
      {"string list text", "sl.Text := sl.Text + StringOfChar('w', 100000) + #10"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh engine per case, so each starts with nothing counted against its budget.
    Engine engine;
    // 4 << 20 is 4,194,304 bytes. At about 100 KB per step, a single copy runs out after roughly
    // 40 steps.
    engine.memory_limit = 4 << 20;
    // The handler frees everything the loop built and prints the message with the step count. Then
    // a 3,000,000-character string is made, which fits under 4 MB only if the freed memory was
    // really given back.
    const auto run = testing::RunScript(
        engine,
        std::string("program P;\ntype TR = record v: array[1..250] of Integer; end;\n"
                    "var a: array of string; s: string; d: array of Integer; r: array of TR;\n"
                    "  sl: TStringList; n: Integer;\nbegin\n  SetLength(a, 1000);\n"
                    "  sl := TStringList.Create;\n  try\n    for n := 0 to 999 do ") +
            c.grow +
            ";\n  except\n    on E: Exception do begin\n"
            "      SetLength(a, 0); s := ''; SetLength(d, 0); SetLength(r, 0); sl.Clear;\n"
            "      Writeln(E.Message + ' at ' + IntToStr(n));\n    end;\n  end;\n"
            "  s := StringOfChar('x', 3000000);\n"
            "  Writeln(IntToStr(Length(s)));\nend.");
    ASSERT_TRUE(run.compiled) << run.messages;
    ASSERT_TRUE(run.ok) << run.error.message;
    const auto at = run.out.find("Out of memory at ");
    // The output must begin with the error line, so nothing was printed before the handler ran.
    ASSERT_EQ(at, 0u) << run.out;
    // About 4 MB in 100 KB steps (less where a step holds copies at once).
    const int n = std::stoi(run.out.substr(17));
    EXPECT_GT(n, 5) << run.out;
    // The upper bound 45 sits just above the roughly 40 steps a single copy allows. The lower
    // bound 5 leaves room for steps such as "s := s + ..." that briefly hold the old and new value
    // together.
    EXPECT_LT(n, 45) << run.out;
    // The length line must follow the error line, showing the run went on to completion after the
    // handled error.
    EXPECT_NE(run.out.find("\n3000000\n"), std::string::npos) << run.out;
  }
}

// a is never given a length, so index 5 is out of range. The message names the index, and because
// the exception is handled, the whole run counts as ok.
TEST(RuntimeError, HandledErrorLetsTheRunComplete) {
  const auto run = testing::RunScript(
      "program P;\nvar a: array of Integer;\nbegin\n  try\n    a[5] := 1;\n  except\n    on E: "
      "Exception do Writeln('handled: ' + E.Message);\n  end;\n  Writeln('after');\nend.");
  ASSERT_TRUE(run.ok) << run.error.message;
  EXPECT_EQ(run.out, "handled: Index out of range (5)\nafter\n");
}

// Text nested thousands deep (typed or pasted into the editor) is a compiler
// error at the token that goes too deep, never a stack overflow; moderate
// nesting still compiles and runs.
TEST(CompileError, DeepNestingIsAnErrorAtTheTokenThatGoesTooDeep) {
  // Each case is built as head + open×n + middle + close×n + tail. Every head ends on row 4, so
  // the nested part starts on row 4.
  struct Nesting {
    const char* name;
    const char* head;  // the program up to the nested part, which starts on row 4
    const char* open;
    const char* middle;
    const char* close;
    const char* tail;
    // Set constructors nested in set constructors are not a correct program, so only the too-deep
    // error is checked for them.
    bool valid;  // whether moderate nesting is a correct program
  };
  const Nesting kCases[] = {
      {"parentheses", "program P;\nvar a: Integer;\nbegin\n  a := ", "(", "1", ")", ";\nend.",
       true},
      {"unary minus", "program P;\nvar a: Integer;\nbegin\n  a := ", "-", "1", "", ";\nend.", true},
      {"not", "program P;\nvar b: Boolean;\nbegin\n  b := ", "not ", "True", "", ";\nend.", true},
      {"set constructors", "program P;\nvar b: Boolean;\nbegin\n  b := 1 in ", "[", "1", "]",
       ";\nend.", false},
      {"calls",
       "program P;\nfunction F(x: Integer): Integer; begin Result := x; end;\nbegin\n  "
       "Writeln(IntToStr(",
       "F(", "1", ")", "));\nend.", true},
      {"array indexes", "program P;\nvar a: array of Integer;\nbegin\n  SetLength(a, 1); a[", "a[",
       "0", "]", "] := 1;\nend.", true},
      {"blocks", "program P;\nbegin\n  begin\n", "begin ", "Writeln('x')", " end", "\n  end;\nend.",
       true},
      {"if statements", "program P;\nbegin\n  begin\n", "if True then ", "Writeln('x')", "",
       "\n  end;\nend.", true},
      {"dynamic array types", "program P;\nvar\n  v:\n", "array of ", "Integer", "",
       ";\nbegin\nend.", true},
      {"record types", "program P;\nvar\n  v:\n", "record x: ", "Integer", "; end",
       ";\nbegin\nend.", true},
      {"nested routines", "program P;\n\n\n", "procedure Q; ", "", "begin end; ", "\nbegin\nend.",
       true},
  };
  auto repeat = [](const char* s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // 5000 levels is far more than the compiler may nest; the opening text is kept so its length
    // can bound the column.
    const std::string deep_open = repeat(c.open, 5000);
    Engine engine;
    const auto deep = testing::RunScript(
        engine, std::string(c.head) + deep_open + c.middle + repeat(c.close, 5000) + c.tail);
    // The compile must fail and the run must not start. There must be exactly one message, with no
    // cascade after it.
    ASSERT_FALSE(deep.compiled);
    ASSERT_EQ(engine.Messages().size(), 1u);
    const auto& m = engine.Messages()[0];
    EXPECT_EQ(m.text, "Nested too deeply");
    EXPECT_EQ(m.row, 4);
    // The column of a token inside the nested part, at the depth of the limit.
    EXPECT_GT(m.col, 40);
    // The limit must be reached within the first quarter of the opening text. For "(" that is
    // before column 1250, and after column 40, since 40 levels must still be allowed.
    EXPECT_LT(m.col, static_cast<int>(deep_open.size()) / 4);
    if (c.valid) {
      // Forty levels must both compile and run, so the limit lies above 40 for every construct
      // marked valid.
      const auto moderate = testing::RunScript(std::string(c.head) + repeat(c.open, 40) + c.middle +
                                               repeat(c.close, 40) + c.tail);
      EXPECT_TRUE(moderate.compiled) << moderate.messages;
      EXPECT_TRUE(moderate.ok) << moderate.error.message;
    }
  }
}

}  // namespace
}  // namespace qm::script
