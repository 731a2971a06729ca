// The instructions small programs compile to, so that a change to the code the
// compiler emits (an optimisation that stops applying, a fix that changes the
// shape) shows here as a difference in the listing.
#include <gtest/gtest.h>

#include "script/engine/disassembler.h"
#include "script/script_harness.h"

namespace qm::script {
namespace {

struct CodeCase {
  const char* name;
  const char* source;
  int routine;  // 0: the main block, then routines in the order declared
  const char* listing;
};

class CodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeTest, CompilesToTheseInstructions) {
  const auto& c = GetParam();
  Engine engine;
  engine.SetText(c.source);
  ASSERT_TRUE(engine.Compile()) << engine.Messages()[0].Formatted();
  const Program* p = engine.CompiledProgram();
  ASSERT_LT(static_cast<std::size_t>(c.routine), p->functions.size());
  EXPECT_EQ(Disassemble(p->functions[static_cast<std::size_t>(c.routine)]), c.listing)
      << Disassemble(*p);
}

const CodeCase kCode[] = {
    // s := s + x appends in place; a while loop tests at the bottom of each
    // turn (one compare-and-jump per turn) and adds an immediate.
    {"AppendAndWhileLoop", R"(program P;
var i: Integer; s: string;
begin
  s := s + 'x';
  while i < 10 do i := i + 1;
end.)",
     0,
     "   0 Line 0 0 0\n"
     "   1 LoadS 2 0 0\n"
     "   2 Append 1 2 0\n"
     "   3 Line 1 0 0\n"
     "   4 JGeK 0 10 9\n"
     "   5 Line 2 0 0\n"
     "   6 AddKI 0 0 1\n"
     "   7 Line 1 0 0\n"
     "   8 JLtK 0 10 5\n"
     "   9 Ret 0 0 0\n"},
    // A 32-bit shr: the unsigned pattern of the left side, shifted once, back
    // to an Integer written straight into the result.
    {"ShiftRightOfAnInteger", R"(program P;
function Shr3(x: Integer): Integer;
begin
  Result := x shr 3;
end;
begin
end.)",
     1,
     "   0 Line 0 0 0\n"
     "   1 LoadK 2 3 0\n"
     "   2 Trunc 3 1 -32\n"
     "   3 Shr 2 3 2\n"
     "   4 Trunc 0 2 32\n"
     "   5 Ret 0 0 0\n"},
    // A for loop: one test before the first turn, then a counting jump that
    // runs the body's line event itself; "mod 3 = 0" is a remainder by
    // multiplication and a compare-and-jump with an immediate.
    {"CountingForLoop", R"(program P;
function Count(limit: Integer): Integer;
var k: Integer;
begin
  Result := 0;
  for k := 1 to limit do
    if k mod 3 = 0 then Result := Result + 1;
end;
begin
end.)",
     1,
     "   0 Line 0 0 0\n"
     "   1 LoadK 0 0 0\n"
     "   2 Line 1 0 0\n"
     "   3 LoadK 3 1 0\n"
     "   4 Mov 2 3 0\n"
     "   5 Mov 3 1 0\n"
     "   6 JGt 2 3 13\n"
     "   7 Line 2 0 0\n"
     "   8 ModKI 4 2 0\n"
     "   9 JNeK 4 0 12\n"
     "  10 Line 3 0 0\n"
     "  11 AddKI 0 0 1\n"
     "  12 ForLoopL 2 3 8\n"
     "  13 Ret 0 0 0\n"},
    // The function's name before a field is its result (slot 0).
    {"FieldOfARecordResult", R"(program P;
type TP = record X, Y: Integer; end;
function F(a: Integer): TP;
begin
  F.X := a;
end;
begin
end.)",
     1,
     "   0 Line 0 0 0\n"
     "   1 SetF 0 0 1\n"
     "   2 Ret 0 0 0\n"},
    // An open array's last element: its length less one, read in place.
    {"LastElementOfAnOpenArray", R"(program P;
function Last(const v: array of Integer): Integer;
begin
  Result := v[High(v)];
end;
begin
end.)",
     1,
     "   0 Line 0 0 0\n"
     "   1 Len 2 1 0\n"
     "   2 SubKI 2 2 1\n"
     "   3 GetE 0 1 2\n"
     "   4 Ret 0 0 0\n"},
};

INSTANTIATE_TEST_SUITE_P(Programs, CodeTest, ::testing::ValuesIn(kCode),
                         [](const ::testing::TestParamInfo<CodeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Disassembler, NamesEveryRoutineAndInstruction) {
  Engine engine;
  engine.SetText("program P;\nprocedure Q;\nbegin\nend;\nbegin\n  Q;\nend.");
  ASSERT_TRUE(engine.Compile());
  EXPECT_EQ(Disassemble(*engine.CompiledProgram()),
            "; routine 0 main\n"
            "   0 Line 0 0 0\n"
            "   1 Call 1 0 0\n"
            "   2 Ret 0 0 0\n"
            "; routine 1 Q\n"
            "   0 Ret 0 0 0\n");
  EXPECT_STREQ(OpName(Op::kNop), "Nop");
  EXPECT_STREQ(OpName(Op::kModP2L), "ModP2L");
  EXPECT_EQ(static_cast<std::size_t>(Op::kModP2L) + 1, kOpCount);
}

}  // namespace
}  // namespace qm::script
