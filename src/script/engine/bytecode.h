#pragma once
// The compiled form of a script: register byte code per routine, the line table
// the debugger works from, and the layouts that create records and static arrays.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/engine/types.h"

namespace qm::script {

// Every instruction, in one list that makes the enum, the machine's dispatch
// table (in the same order), the names the disassembler prints and the
// compiler's questions about an instruction. X(name, flags):
//   kPureDest: operand a is only written, so the compiler may point it straight
//     at the variable an expression is assigned to;
//   kNoObject: leaves a plain number in register a (SetScalar / SetReal), or
//     writes no register of its own frame at all, so a return need not look
//     at what it wrote.
// Operands a, b, c are register numbers of the current frame unless the comment
// says otherwise. Integer ops with the suffix I wrap to 32 bits, L work on 64.
#define QM_OPCODES(X)                                                                              \
  X(Nop, kNoObject)                                                                                \
  X(Line, kNoObject) /* a: line table index (statement start; hooks, breakpoints, stepping) */     \
  X(LoadK, kPureDest | kNoObject) /* a := integer constant b | c << 32 */                          \
  X(LoadF, kPureDest | kNoObject) /* a := real constant number b */                                \
  X(LoadS, kPureDest)             /* a := string constant number b */                              \
  X(LoadNil, kPureDest)           /* a := nil / empty */                                           \
  X(Mov, kPureDest | kNoObject)   /* a := b (plain bits) */                                        \
  X(MovO, kPureDest)              /* a := b (counted) */                                           \
  X(Clone, kPureDest)             /* a := deep copy of the record or static array in b */          \
  X(GetG, kPureDest | kNoObject)                                                                   \
  X(GetGO, kPureDest)                                                                              \
  X(SetG, kNoObject)                                                                               \
  X(SetGO, kNoObject) /* globals: a reg, b global slot */                                          \
  X(GetU, kPureDest | kNoObject)                                                                   \
  X(GetUO, kPureDest)                                                                              \
  X(SetU, kNoObject)                                                                               \
  X(SetUO, kNoObject) /* outer routine's slot: a reg, b slot, c levels up */                       \
  X(MkRef, 0)         /* a := reference to register b */                                           \
  X(MkRefG, 0)        /* a := reference to global b */                                             \
  X(MkRefU, 0)        /* a := reference to slot b, c levels up */                                  \
  X(MkRefE, 0)        /* a := reference to element c of array in b */                              \
  X(MkRefF, 0)        /* a := reference to field c of record in b */                               \
  X(Deref, kPureDest | kNoObject)                                                                  \
  X(DerefO, kPureDest) /* a := *b */                                                               \
  X(StRef, kNoObject)                                                                              \
  X(StRefO, kNoObject) /* *a := b */                                                               \
  X(GetE, kPureDest | kNoObject)                                                                   \
  X(GetEO, kPureDest) /* a := b[c] (0-based) */                                                    \
  X(SetE, kNoObject)                                                                               \
  X(SetEO, kNoObject) /* a[b] := c */                                                              \
  X(GetF, kPureDest | kNoObject)                                                                   \
  X(GetFO, kPureDest) /* a := b.field c */                                                         \
  X(SetF, kNoObject)                                                                               \
  X(SetFO, kNoObject) /* a.field b := c */                                                         \
  X(NewAgg, 0)        /* a := new aggregate of layout b */                                         \
  X(Trunc,                                                                                         \
    kPureDest | kNoObject) /* a := b truncated to c (8, 16, 32 signed; -8, -16, -32 unsigned) */   \
  X(Single, kPureDest | kNoObject) /* a := b rounded to single precision */                        \
  X(AddI, kPureDest | kNoObject)                                                                   \
  X(SubI, kPureDest | kNoObject)                                                                   \
  X(MulI, kPureDest | kNoObject)                                                                   \
  X(AddL, kPureDest | kNoObject)                                                                   \
  X(SubL, kPureDest | kNoObject)                                                                   \
  X(MulL, kPureDest | kNoObject)                                                                   \
  X(DivL, kPureDest | kNoObject)                                                                   \
  X(ModL, kPureDest | kNoObject)                                                                   \
  X(AddKI, kPureDest | kNoObject)                                                                  \
  X(SubKI, kPureDest | kNoObject) /* a := b +/- immediate c */                                     \
  X(ModKL, kPureDest | kNoObject) /* a := b mod immediate c */                                     \
  X(NegI, kPureDest | kNoObject)                                                                   \
  X(NegL, kPureDest | kNoObject)                                                                   \
  X(NotI, kPureDest | kNoObject)                                                                   \
  X(NotL, kPureDest | kNoObject)                                                                   \
  X(NotB, kPureDest | kNoObject)                                                                   \
  X(And, kPureDest | kNoObject)                                                                    \
  X(Or, kPureDest | kNoObject)                                                                     \
  X(Xor, kPureDest | kNoObject)                                                                    \
  X(Shl, kPureDest | kNoObject)                                                                    \
  X(Shr, kPureDest | kNoObject)                                                                    \
  X(Eq, kPureDest | kNoObject)                                                                     \
  X(Ne, kPureDest | kNoObject)                                                                     \
  X(Lt, kPureDest | kNoObject)                                                                     \
  X(Le, kPureDest | kNoObject)                                                                     \
  X(Gt, kPureDest | kNoObject)                                                                     \
  X(Ge, kPureDest | kNoObject) /* integers/ordinals */                                             \
  X(LtU, kNoObject)                                                                                \
  X(LeU, kNoObject)                                                                                \
  X(GtU, kNoObject)                                                                                \
  X(GeU, kNoObject)                                                                                \
  X(EqKI, kPureDest | kNoObject)                                                                   \
  X(NeKI, kPureDest | kNoObject)                                                                   \
  X(LtKI, kPureDest | kNoObject)                                                                   \
  X(LeKI, kPureDest | kNoObject)                                                                   \
  X(GtKI, kPureDest | kNoObject)                                                                   \
  X(GeKI, kPureDest | kNoObject) /* compare with immediate c */                                    \
  X(I2F, kPureDest | kNoObject)                                                                    \
  X(AddF, kPureDest | kNoObject)                                                                   \
  X(SubF, kPureDest | kNoObject)                                                                   \
  X(MulF, kPureDest | kNoObject)                                                                   \
  X(DivF, kPureDest | kNoObject)                                                                   \
  X(NegF, kPureDest | kNoObject)                                                                   \
  X(EqF, kPureDest | kNoObject)                                                                    \
  X(NeF, kPureDest | kNoObject)                                                                    \
  X(LtF, kPureDest | kNoObject)                                                                    \
  X(LeF, kPureDest | kNoObject)                                                                    \
  X(GtF, kPureDest | kNoObject)                                                                    \
  X(GeF, kPureDest | kNoObject)                                                                    \
  X(Cat, kPureDest)   /* a := b + c (strings) */                                                   \
  X(Append, 0)        /* a := a + b in place when a is not shared */                               \
  X(Chr2S, kPureDest) /* a := string of char b */                                                  \
  X(EqS, kPureDest | kNoObject)                                                                    \
  X(NeS, kPureDest | kNoObject)                                                                    \
  X(LtS, kPureDest | kNoObject)                                                                    \
  X(LeS, kPureDest | kNoObject)                                                                    \
  X(GtS, kPureDest | kNoObject)                                                                    \
  X(GeS, kPureDest | kNoObject)                                                                    \
  X(GetChar, kPureDest | kNoObject) /* a := b[c] (1-based string index) */                         \
  X(SetChar, kNoObject)             /* reference a: string; (*a)[b] := c */                        \
  X(SetMake, 0)                     /* a := empty set */                                           \
  X(SetAdd, 0)                      /* a := a + [b] */                                             \
  X(SetRange, 0)                    /* a := a + [b..c]; reads c as register */                     \
  X(SetUnion, kPureDest)                                                                           \
  X(SetDiff, kPureDest)                                                                            \
  X(SetInter, kPureDest)                                                                           \
  X(SetEq, kPureDest | kNoObject)                                                                  \
  X(SetNe, kPureDest | kNoObject)                                                                  \
  X(SetLe, kPureDest | kNoObject)                                                                  \
  X(SetGe, kPureDest | kNoObject)                                                                  \
  X(In, kPureDest | kNoObject) /* a := b in set c */                                               \
  X(Jmp, kNoObject)            /* pc := a */                                                       \
  X(Jt, kNoObject)                                                                                 \
  X(Jf, kNoObject)       /* if a then pc := b */                                                   \
  X(ForLoop, kNoObject)  /* a := a + 1; if a <= b then pc := c */                                  \
  X(ForLoopD, kNoObject) /* a := a - 1; if a >= b then pc := c */                                  \
  X(Call, 0)             /* call routine a with frame at register b */                             \
  X(CallB, 0)            /* builtin a, frame at b, c arguments */                                  \
  X(CallH, 0)            /* host routine a, frame at b */                                          \
  X(CallM, 0)            /* class method a, frame at b (self at b + 1), c arguments */             \
  X(Ret, kNoObject)                                                                                \
  X(Try, 0) /* handler at pc a; b: register that receives the exception; c: 1 = finally */         \
  X(PopTry, kNoObject)                                                                             \
  X(EndFin,                                                                                        \
    0) /* a: state register (0 go on, 1 re-raise b, 2 jump to pc in b, 3 go on stopping) */        \
  X(Raise, kNoObject)   /* raise exception object in a */                                          \
  X(Reraise, kNoObject) /* raise exception object in a again, keeping its position */              \
  X(RtError, kNoObject) /* raise a run-time error with message constant a */                       \
  X(ChkNil, kNoObject)  /* error when object in a is nil or freed */                               \
  X(ChkIdx, kNoObject) /* error unless 0 <= a < length of array b (c: 0 dyn, else static count) */ \
  X(NewArr, 0)         /* a := new dynamic array of b elements */                                  \
  X(Len, kPureDest | kNoObject) /* a := number of elements of the array in b (0 for nil) */        \
  X(LoadSet, kPureDest)         /* a := set constant number b */                                   \
  /* Element access with the array behind a reference (R) or in a global (G): */                   \
  /* operands as kGetE / kSetE / kMkRefE, the array operand naming the */                          \
  /* reference register or the global slot. */                                                     \
  X(GetER, kPureDest | kNoObject)                                                                  \
  X(GetERO, kPureDest)                                                                             \
  X(SetER, kNoObject)                                                                              \
  X(SetERO, kNoObject)                                                                             \
  X(MkRefER, 0)                                                                                    \
  X(GetEG, kPureDest | kNoObject)                                                                  \
  X(GetEGO, kPureDest)                                                                             \
  X(SetEG, kNoObject)                                                                              \
  X(SetEGO, kNoObject)                                                                             \
  X(MkRefEG, 0)                                                                                    \
  /* 32-bit division: far cheaper than the 64-bit one. */                                          \
  X(DivI, kPureDest | kNoObject)                                                                   \
  X(ModI, kPureDest | kNoObject)                                                                   \
  X(ModKI, kPureDest | kNoObject)                                                                  \
  /* Compare and branch in one: if a op b then pc := c (integers and ordinals; */                  \
  /* with K, b is an immediate). */                                                                \
  X(JEq, kNoObject)                                                                                \
  X(JNe, kNoObject)                                                                                \
  X(JLt, kNoObject)                                                                                \
  X(JLe, kNoObject)                                                                                \
  X(JGt, kNoObject)                                                                                \
  X(JGe, kNoObject)                                                                                \
  X(JEqK, kNoObject)                                                                               \
  X(JNeK, kNoObject)                                                                               \
  X(JLtK, kNoObject)                                                                               \
  X(JLeK, kNoObject)                                                                               \
  X(JGtK, kNoObject)                                                                               \
  X(JGeK, kNoObject)                                                                               \
  /* kForLoop / kForLoopD whose body starts with a kLine at c - 1: the turn runs */                \
  /* that line event straight away and goes on at c. */                                            \
  X(ForLoopL, kNoObject)                                                                           \
  X(ForLoopDL, kNoObject)                                                                          \
  X(ModP2L, kPureDest | kNoObject) /* a := b mod 2^c (64-bit; the sign follows b) */

enum OpFlags : unsigned { kPureDest = 1, kNoObject = 2 };

enum class Op : std::uint16_t {
#define QM_OP_ENUM(name, flags) k##name,
  QM_OPCODES(QM_OP_ENUM)
#undef QM_OP_ENUM
};

inline constexpr std::size_t kOpCount = 0
#define QM_OP_COUNT(name, flags) +1
    QM_OPCODES(QM_OP_COUNT)
#undef QM_OP_COUNT
    ;

namespace detail {
inline constexpr unsigned kOpFlags[] = {
#define QM_OP_FLAGS(name, flags) (flags),
    QM_OPCODES(QM_OP_FLAGS)
#undef QM_OP_FLAGS
};
inline constexpr const char* kOpNames[] = {
#define QM_OP_NAME(name, flags) #name,
    QM_OPCODES(QM_OP_NAME)
#undef QM_OP_NAME
};
}  // namespace detail

// The instruction's name as the disassembler prints it ("AddKI").
constexpr const char* OpName(Op op) {
  return detail::kOpNames[static_cast<std::size_t>(op)];
}
constexpr bool IsPureDest(Op op) {
  return (detail::kOpFlags[static_cast<std::size_t>(op)] & kPureDest) != 0;
}
constexpr bool LeavesNoObject(Op op) {
  return (detail::kOpFlags[static_cast<std::size_t>(op)] & kNoObject) != 0;
}

struct Instr {
  Op op;
  std::uint16_t pad = 0;
  std::int32_t a = 0, b = 0, c = 0;
};
static_assert(sizeof(Instr) == 16);

struct LineInfo {
  int file = 0;  // 0: the main script
  int row = 0, col = 0;
  int pos = 0;  // character offset in the file
};

// Parameter kinds, shared with host routine signatures.
enum class ParamMode { kValue, kVar, kConst, kOut };

struct Function {
  std::string name;
  int level = 1;   // nesting: 0 is the main program, 1 a top-level routine
  int nslots = 1;  // slot 0: result; then parameters, locals, temporaries
  int nparams = 0;
  // Slots 1 + nparams up to here are declared locals; above them are
  // temporaries, which are always written before they are read.
  int locals_end = 1;
  // Slots 1 up to here may hold a counted object or a reference when the
  // routine returns; the slots above only ever get plain numbers, so a return
  // need not look at them.
  int release_end = 1 << 30;
  std::vector<Instr> code;
  // Slots that start as records or static arrays: (slot, layout).
  std::vector<std::pair<int, int>> agg_init;
};

// Element recipe of an aggregate: a nested layout number or -1 for a zero slot.
struct Layout {
  std::vector<int> elems;
  int repeat = 1;  // static arrays: elems[0] repeated `repeat` times
};

struct Program {
  std::vector<Function> functions;  // 0: main block
  std::vector<std::string> strings;
  std::vector<double> reals;
  std::vector<std::bitset<256>> sets;
  // Divisors of kModKI with their precomputed multipliers (2^64 / d + 1), so
  // that "i mod 7" costs two multiplications instead of a division.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> divisors;
  std::vector<LineInfo> lines;
  std::vector<std::string> files;  // names of included files; [0] is the main script
  std::vector<Layout> layouts;
  int nglobals = 0;
  struct Global {
    std::string name;
    const Type* type;
    int slot;
  };
  std::vector<Global> globals;
  std::unique_ptr<TypePool> types;  // keeps the types of `globals` alive
};

}  // namespace qm::script
