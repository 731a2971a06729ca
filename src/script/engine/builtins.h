#pragma once
// Built-in routines called through the kCallB instruction. Each takes the frame
// as the compiler laid it out: frame[0] receives the result and frame[1...] hold
// the arguments (var arguments as references).
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

#include "script/engine/value.h"

namespace qm::script {

// A run-time error raised by the machine or a built-in; it becomes a script
// exception with this message.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by a built-in that ends early for a stop request (Sleep): the run
// stops there instead of going on to the next statement.
struct StopRequest {};

// Largest string, and most elements of one array, a script may make.
inline constexpr std::size_t kMaxStringSize = 256u << 20;
inline constexpr std::int64_t kMaxArrayLength = 16 << 20;

// Every routine the language has built in, in one list: X(name, script name).
// A routine with a script name is what scripts call; the compiler turns the call
// into instructions, or into a kCallB of this routine or of a variant without
// a script name that works on one type (LengthS for strings, AbsI for
// integers, ...), which CallBuiltin runs.
#define QM_BUILTINS(X)                \
  X(IntToStr, "inttostr")             \
  X(Int64ToStr, nullptr)              \
  X(StrToInt, "strtoint")             \
  X(StrToIntDef, "strtointdef")       \
  X(FloatToStr, "floattostr")         \
  X(StrToFloat, "strtofloat")         \
  X(IntToHex, "inttohex")             \
  X(Format, "format")                 \
  X(Length, "length")                 \
  X(LengthS, nullptr)                 \
  X(LengthA, nullptr)                 \
  X(HighA, nullptr)                   \
  X(SetLength, "setlength")           \
  X(SetLengthS, nullptr)              \
  X(SetLengthA, nullptr)              \
  X(Copy, "copy")                     \
  X(CopyA, nullptr)                   \
  X(Pos, "pos")                       \
  X(Delete, "delete")                 \
  X(Insert, "insert")                 \
  X(UpperCase, "uppercase")           \
  X(LowerCase, "lowercase")           \
  X(Trim, "trim")                     \
  X(TrimLeft, "trimleft")             \
  X(TrimRight, "trimright")           \
  X(StringOfChar, "stringofchar")     \
  X(Chr, "chr")                       \
  X(Ord, "ord")                       \
  X(Inc, "inc")                       \
  X(Dec, "dec")                       \
  X(Succ, "succ")                     \
  X(Pred, "pred")                     \
  X(Low, "low")                       \
  X(High, "high")                     \
  X(Abs, "abs")                       \
  X(AbsI, nullptr)                    \
  X(AbsF, nullptr)                    \
  X(Sqr, "sqr")                       \
  X(Sqrt, "sqrt")                     \
  X(Round, "round")                   \
  X(Trunc, "trunc")                   \
  X(Int, "int")                       \
  X(Frac, "frac")                     \
  X(Sin, "sin")                       \
  X(Cos, "cos")                       \
  X(ArcTan, "arctan")                 \
  X(Exp, "exp")                       \
  X(Ln, "ln")                         \
  X(Power, "power")                   \
  X(Pi, "pi")                         \
  X(Odd, "odd")                       \
  X(Min, "min")                       \
  X(Max, "max")                       \
  X(MinI, nullptr)                    \
  X(MaxI, nullptr)                    \
  X(MinF, nullptr)                    \
  X(MaxF, nullptr)                    \
  X(Now, "now")                       \
  X(Date, "date")                     \
  X(Time, "time")                     \
  X(FormatDateTime, "formatdatetime") \
  X(DateToStr, "datetostr")           \
  X(TimeToStr, "timetostr")           \
  X(Sleep, "sleep")                   \
  X(Assigned, "assigned")             \
  X(Exit, "exit")                     \
  X(Break, "break")                   \
  X(Continue, "continue")             \
  X(Include, "include")               \
  X(Exclude, "exclude")               \
  X(BoolToStr, "booltostr")

enum class Builtin : int {
#define QM_BUILTIN_ENUM(name, script_name) k##name,
  QM_BUILTINS(QM_BUILTIN_ENUM)
#undef QM_BUILTIN_ENUM
};

struct BuiltinContext {
  const std::atomic<bool>* stop = nullptr;  // Sleep wakes up for a stop request
  const std::function<void()>* on_wait = nullptr;  // called while Sleep waits
  const struct Program* program = nullptr;  // layouts for SetLength of records
};

void CallBuiltin(Builtin id, Value* frame, int nargs, int extra, BuiltinContext& ctx);

// Makes a new record or static array of the given layout.
Obj* NewAggregate(const struct Program& program, int layout);
// Deep copy of a record or static array: nested aggregates are copied, strings
// and dynamic arrays shared.
Obj* CloneAggregate(const Obj* src);
// Marks nested aggregates so that cloning knows which slots to copy deeply.
bool IsAggregateObj(const Obj* o);

std::string FormatFloat(double v);
// Format's engine: `args` holds (type code, value) pairs: 0 int, 1 real, 2 string,
// 3 char, 4 boolean.
std::string FormatText(std::string_view fmt, const Value* args, std::size_t count);

}  // namespace qm::script
