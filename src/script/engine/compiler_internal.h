#pragma once
// What the parts of the compiler share: the descriptions of expressions,
// places, symbols and routines being compiled, and the Compiler itself, whose
// parsing lives in parser.cpp and whose code generation (emitting, patching
// and threading jumps, temporaries, coercions, loads and stores, operators) in
// codegen.cpp. Private to the engine's compiler files.
#include <algorithm>
#include <bitset>
#include <cctype>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/engine/builtins.h"
#include "script/engine/classes.h"
#include "script/engine/compiler.h"

namespace qm::script::compiler {
struct ConstVal {
  std::int64_t i = 0;
  double d = 0;
  std::string s;
  std::bitset<256> set;
};

// An expression's value: a compile-time constant or a register.
struct Ex {
  const Type* type = nullptr;
  bool is_const = false;
  ConstVal cv;
  int reg = -1;
  bool temp = false;   // reg is a temporary of this expression
  bool fresh = false;  // a new value nobody else holds (no copy needed)
};

// Where a designator lives.
struct Place {
  enum Kind { kReg, kGlobal, kUp, kElem, kField, kRef, kStrChar, kProp } kind = kReg;
  const Type* type = nullptr;
  int a = 0, b = 0;
  bool readonly = false;
  std::shared_ptr<Place> parent;       // kStrChar: the string's place
  const MemberInfo* member = nullptr;  // kProp
  int index_reg = -1;                  // kProp with index
  int arr_src =
      0;  // kElem: the array is in register a (0), behind reference a (1), in global a (2)
};

struct FuncDecl {
  std::string name;
  std::vector<std::string> pnames;
  std::vector<const Type*> ptypes;
  std::vector<ParamMode> pmodes;
  const Type* result = nullptr;
  int index = -1;  // function number
  int level = 1;
  bool defined = false;
  bool forward = false;
  int host = -1;  // host routine number
};

struct Symbol {
  enum Kind { kVar, kConst, kType, kFunc, kBuiltin, kClassType } kind = kVar;
  const Type* type = nullptr;
  int level = 0, slot = 0;
  bool is_ref = false;    // var/out parameter: the slot holds a reference
  bool readonly = false;  // const parameter
  ConstVal cv;
  int func = -1;  // FuncDecl number
  int builtin = -1;
};

// The built-in routines scripts call by name.
const std::vector<std::pair<const char*, Builtin>>& IntrinsicNames();

struct LoopCtx {
  std::vector<int> breaks, continues;
  std::size_t try_depth;
};

struct TryCtx {
  bool finally;
  int state_reg, aux_reg, fin_pc_patch;  // fin_pc_patch: jumps to the finally block
  std::vector<int> fin_jumps;            // jumps to patch to the finally block
};

struct RoutineCtx {
  Function* fn;
  FuncDecl* decl;  // null for the main block
  int level;
  int next_reg, max_reg;
  int floor;
  std::vector<LoopCtx> loops;
  std::vector<TryCtx> tries;
  RoutineCtx* outer = nullptr;  // the enclosing routine's context
};

struct WithCtx {
  int reg;  // holds the record (shared) or object
  const Type* type;
};

class Compiler {
 public:
  Compiler(const std::vector<Token>& toks, CompileOutput& out)
      : toks_(&toks), out_(out), p_(out.program) {
    p_.types = std::make_unique<TypePool>();
    pool_ = p_.types.get();
    MakeBasicTypes();
  }

  void RegisterHosts(const std::vector<HostDecl>& hosts);
  void RegisterVars(const std::vector<HostVarDecl>& vars);
  void CompileProgram();
  void ParseHostDecl(const std::vector<Token>& toks, int number);

 private:
  // ---- tokens
  const std::vector<Token>* toks_;
  std::size_t pos_ = 0;
  const Token& Cur() const { return (*toks_)[pos_]; }
  const Token& Peek(int n = 1) const {
    return (*toks_)[std::min(pos_ + static_cast<std::size_t>(n), toks_->size() - 1)];
  }
  bool Is(Tok k) const { return Cur().kind == k; }
  bool Accept(Tok k) {
    if (!Is(k)) return false;
    Next();
    return true;
  }
  void Next() {
    if (pos_ + 1 < toks_->size()) ++pos_;
  }
  [[noreturn]] void Fail(const std::string& msg) const { Fail(msg, Cur()); }
  [[noreturn]] void Fail(const std::string& msg, const Token& at) const {
    throw CompileError{msg, at.file, at.row, at.col};
  }
  void Expect(Tok k) {
    if (!Is(k)) {
      std::string got = Is(Tok::kIdent) ? "'" + Cur().text + "'" : TokName(Cur().kind);
      Fail(std::string(TokName(k)) + " expected but " + got + " found");
    }
    Next();
  }
  std::string ExpectIdent() {
    if (!Is(Tok::kIdent)) {
      Fail(std::string("Identifier expected but ") + TokName(Cur().kind) + " found");
    }
    std::string s = Cur().lower;
    Next();
    return s;
  }

  // ---- output
  CompileOutput& out_;
  Program& p_;
  TypePool* pool_;
  std::vector<std::unique_ptr<FuncDecl>> decls_;
  RoutineCtx* rc_ = nullptr;
  std::vector<WithCtx> withs_;
  // A start value of a typed constant or initialized variable: the element or
  // field path down to one simple value (empty for a simple variable).
  struct ConstLeaf {
    std::vector<int> path;
    const Type* type;
    ConstVal cv;
  };
  struct GlobalInit {
    int slot;
    int layout;  // >= 0: make an aggregate
    const Type* type;
    std::vector<ConstLeaf> leaves;
  };
  std::vector<GlobalInit> global_inits_;
  std::deque<Function> funcs_;

  int Emit(Op op, int a = 0, int b = 0, int c = 0) {
    rc_->fn->code.push_back(Instr{op, 0, a, b, c});
    return static_cast<int>(rc_->fn->code.size()) - 1;
  }
  int Here() const { return static_cast<int>(rc_->fn->code.size()); }
  void PatchA(int at, int target) { rc_->fn->code[at].a = target; }
  void PatchB(int at, int target) { rc_->fn->code[at].b = target; }
  void PatchPad(int at, std::uint16_t pad) { rc_->fn->code[at].pad = pad; }
  bool IsLineAt(int at) const { return rc_->fn->code[at].op == Op::kLine; }
  // When the last instruction wrote the temporary `r` and nothing else, points it
  // at `dest` instead, so the value lands where it belongs without a move.
  bool RetargetLast(int r, int dest);
  // A line event for `at` inserted before instruction `where` (a loop body that
  // compiled to nothing still passes one each turn, so hooks and Stop work).
  // Only before any jump into or past `where` is emitted.
  void InsertLine(int where, const Token& at);
  // The bottom of a while loop whose test starts at `head` and leaves by the
  // jump `jf`: the test again, jumping back to `body` while it holds, so a turn
  // runs one jump fewer. Long tests, and tests that never fail, jump back to
  // `head` instead.
  void EmitWhileBottom(int head, int jf, int body, bool always);
  // Sets the target of any jump instruction.
  void PatchJump(int at, int target);
  // A jump taken when the boolean `c` is `when`, to `target` (or patched
  // later); -1 when a constant condition never jumps. An integer comparison
  // emitted just before folds into the jump.
  int EmitCondJump(Ex& c, bool when, int target = 0);
  // Points jumps that land on a jump or a return straight at their end.
  void ThreadJumps();
  // Sets each routine's release_end from the instructions that write its slots.
  void MarkReleaseRanges();
  int Temp() {
    int r = rc_->next_reg++;
    if (rc_->next_reg > rc_->max_reg) rc_->max_reg = rc_->next_reg;
    if (rc_->max_reg > 60000) Fail("Routine too large");
    return r;
  }
  void EmitLine(const Token& at) {
    p_.lines.push_back(LineInfo{at.file, at.row, at.col, at.pos});
    Emit(Op::kLine, static_cast<int>(p_.lines.size()) - 1);
  }

  // ---- nesting
  // The parser recurses once per nested expression, statement and type, so
  // text nested thousands deep would run the stack out; past this depth it is
  // an error at the token that goes one level too deep.
  static constexpr int kMaxNesting = 256;
  int nesting_ = 0;
  class NestGuard {
   public:
    explicit NestGuard(Compiler& c) : c_(c) {
      if (++c_.nesting_ > kMaxNesting) c_.Fail("Nested too deeply");
    }
    ~NestGuard() { --c_.nesting_; }
    NestGuard(const NestGuard&) = delete;
    NestGuard& operator=(const NestGuard&) = delete;

   private:
    Compiler& c_;
  };

  // ---- types
  const Type *t_int_, *t_int64_, *t_cardinal_, *t_byte_, *t_word_, *t_shortint_, *t_smallint_;
  const Type *t_bool_, *t_char_, *t_real_, *t_single_, *t_string_, *t_void_, *t_nil_, *t_aoc_;
  std::unordered_map<std::string, const ClassInfo*> classes_;
  std::unordered_map<const ClassInfo*, const Type*> class_types_;

  Type* MakeInt(const char* name, std::int64_t lo, std::int64_t hi, int bits, bool uns) {
    Type* t = pool_->Make(TypeKind::kInteger, name);
    t->lo = lo;
    t->hi = hi;
    t->bits = bits;
    t->is_unsigned = uns;
    return t;
  }
  void MakeBasicTypes();
  const Type* ClassType(const ClassInfo* c) { return class_types_.at(c); }

  // ---- scopes
  std::vector<std::unordered_map<std::string, Symbol>> scopes_;
  const Symbol* Lookup(const std::string& name) const {
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
      auto f = it->find(name);
      if (f != it->end()) return &f->second;
    }
    return nullptr;
  }
  void Declare(const std::string& name, Symbol s, const Token& at) {
    auto& scope = scopes_.back();
    if (scope.count(name)) Fail("Duplicate identifier '" + name + "'", at);
    scope.emplace(name, std::move(s));
  }
  int NewGlobal(const Type* type);
  int NewLocal(const Type* type);

  // ---- declarations
  void ParseDeclarations(bool program_level);
  void ParseConstSection();
  void ParseTypeSection();
  void ParseVarSection(bool program_level);
  void ParseRoutine(bool is_function);
  void ParseParams(FuncDecl& d);
  const Type* ParseType();
  const Type* NamedType(const std::string& lower, const Token& at);
  int LayoutOf(const Type* t);
  ConstVal ParseConstExpr(const Type*& type);
  void ParseTypedConstValue(const Type* type, GlobalInit& init, std::vector<int>& path);

  // ---- statements
  void ParseBlock(bool main);
  void ParseCompound();
  void ParseStatement();
  void ParseStatementList(Tok end1, Tok end2 = Tok::kEof);
  void ParseIf();
  void ParseWhile();
  void ParseRepeat();
  void ParseFor();
  void ParseCase();
  void ParseWith();
  void ParseTry();
  void ParseRaise();
  void EmitExit();
  // Every loop parser brackets its body with these: Break and Continue inside
  // (EmitLoopJump) leave jumps that LeaveLoop points at the loop's end and at
  // where its next turn starts, once those are known.
  void EnterLoop() { rc_->loops.push_back({{}, {}, rc_->tries.size()}); }
  void LeaveLoop(int continue_to, int break_to);
  void EmitLoopJump(bool is_break, const Token& at);
  void CrossTries(std::size_t down_to);
  void ParseAssignOrCall();
  void AssignTo(const Place& place, Ex value, const Token& at);

  // ---- expressions
  Ex ParseExpr();
  Ex ParseSimple();
  Ex ParseTerm();
  Ex ParseFactor();
  Ex ParseSetConstructor(const Type* elem_hint);
  Ex Binary(Tok op, Ex l, Ex r, const Token& at);
  Ex Compare(Tok op, Ex l, Ex r, const Token& at);
  int ToReg(Ex& e);
  Ex Coerce(Ex e, const Type* to, const Token& at, bool for_param = false);
  bool Assignable(const Type* from, const Type* to) const;
  Ex LoadPlace(const Place& p);
  void StorePlace(const Place& p, int reg);
  int RefTo(const Place& p, const Token& at);
  int ObjectReg(const Place& p);

  // Identifier expressions: a place (variable-like) or a value.
  struct Designator {
    bool is_place = false;
    Place place;
    Ex value;
  };
  Designator ParseDesignator(bool want_statement);
  void Selectors(Designator& d);
  Ex CallRoutine(FuncDecl& d, const Token& at, std::optional<int> self_reg = std::nullopt);
  void CompileArgs(const std::vector<const Type*>& types, const std::vector<ParamMode>& modes,
                   int base, const Token& at, const std::string& name, bool parens_already);
  Ex CallMember(const MemberInfo& m, int self_reg, const ClassInfo* cls, const Token& at,
                bool constructor);
  Ex Intrinsic(Builtin which, const Token& at);
  // A built-in that only converts its arguments and calls its run-time part.
  Ex SimpleBuiltin(Builtin which, const Token& at, bool& handled);
  Ex CallBuiltinOp(Builtin b, const Type* result, std::vector<Ex> args, int extra = 0);
  std::vector<Ex> ParseArgList(const Token& at, std::size_t min_args, std::size_t max_args,
                               const std::string& name);
  Ex EnsureValue(Designator d, const Token& at);
};

inline bool IsIntType(const Type* t) {
  return t->kind == TypeKind::kInteger;
}
inline std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
inline bool Wide(const Type* t) {
  return t->bits == 64 || (t->bits == 32 && t->is_unsigned);
}
inline const Type* Root(const Type* t) {
  while (t->base && t->kind != TypeKind::kSet) t = t->base;
  return t;
}
inline bool IsStrLike(const Type* t) {
  return t->kind == TypeKind::kString || t->kind == TypeKind::kChar;
}

// The conditional jump taken exactly when `op` is not.
inline Op OppositeJump(Op op) {
  static constexpr std::pair<Op, Op> kPairs[] = {
      {Op::kJt, Op::kJf},     {Op::kJEq, Op::kJNe},   {Op::kJLt, Op::kJGe},   {Op::kJLe, Op::kJGt},
      {Op::kJEqK, Op::kJNeK}, {Op::kJLtK, Op::kJGeK}, {Op::kJLeK, Op::kJGtK},
  };
  for (const auto& [x, y] : kPairs) {
    if (op == x) return y;
    if (op == y) return x;
  }
  return op;
}

}  // namespace qm::script::compiler
