/*
 * Parses the token stream by recursive descent and emits byte code in the same pass, with each
 * parse function reading one grammar rule. An expression comes back as an Ex, which is either a
 * folded constant or a register. A designator comes back as a Place, which LoadPlace, StorePlace,
 * RefTo and ObjectReg turn into code. Registers follow the current RoutineCtx: each statement
 * resets next_reg to floor, and constructs whose registers must survive their body (for counters
 * and limits, case selectors, with targets, try state) raise the floor and restore it afterwards.
 * Scopes are a stack of name maps pushed for each routine and each exception handler, and jumps
 * are emitted with placeholder targets that are patched once their destinations are known.
 */
#include "script/engine/compiler_internal.h"
// The recursive-descent parser: declarations, statements, expressions,
// designators and calls, each parse function under the grammar rule it reads.

namespace qm::script::compiler {

// host_decl -> (PROCEDURE | FUNCTION) IDENT [params] [':' type] [';']
void Compiler::ParseHostDecl(const std::vector<Token>& toks, int number) {
  // A host declaration comes with its own token list. The compiler's token list and position are
  // swapped out for it and put back at the end, so the main parse is unaffected.
  const auto* saved = toks_;
  const std::size_t saved_pos = pos_;
  toks_ = &toks;
  pos_ = 0;
  auto d = std::make_unique<FuncDecl>();
  const bool is_function = Is(Tok::kFunction);
  if (!Accept(Tok::kFunction) && !Accept(Tok::kProcedure)) Fail("Invalid host routine declaration");
  const Token& name_tok = Cur();
  d->name = ExpectIdent();
  ParseParams(*d);
  if (is_function) {
    Expect(Tok::kColon);
    d->result = ParseType();
  }
  Accept(Tok::kSemi);
  // Anything after the optional semicolon makes the declaration invalid, so one declaration text
  // holds exactly one routine.
  if (!Is(Tok::kEof)) Fail("Invalid host routine declaration");
  // host >= 0 marks a host routine, and its number becomes the kCallH operand. Being marked
  // defined, it can never be taken for a forward declaration waiting for a body, and ParseRoutine
  // treats a script routine of the same name in the same scope as a duplicate.
  d->host = number;
  d->defined = true;
  HostSignature sig;
  sig.name = name_tok.text;
  sig.modes = d->pmodes;
  sig.params = d->ptypes;
  sig.result = d->result;
  // The signature keeps the name as written, together with the parameter modes, parameter types
  // and result that HostCall reads at run time.
  out_.hosts.push_back(std::move(sig));
  Symbol sym;
  sym.kind = Symbol::kFunc;
  sym.func = static_cast<int>(decls_.size());
  std::string lower = d->name;
  decls_.push_back(std::move(d));
  scopes_.back()[lower] = sym;  // a later registration of the same name wins
  toks_ = saved;
  pos_ = saved_pos;
}

// type_name -> IDENT   (a declared type or class)
const Type* Compiler::NamedType(const std::string& lower, const Token& at) {
  // Both plain types and class types are accepted; any other symbol fails at `at`.
  const Symbol* s = Lookup(lower);
  if (!s) Fail("Unknown type '" + at.text + "'", at);
  if (s->kind != Symbol::kType && s->kind != Symbol::kClassType)
    Fail("'" + at.text + "' is not a type", at);
  return s->type;
}

// type -> type_name | ARRAY [ '[' type {',' type} ']' ] OF type | RECORD fields END
//       | SET OF type | '(' IDENT {',' IDENT} ')' | const_expr '..' const_expr
const Type* Compiler::ParseType() {
  // Guards the recursion, since array element types, record field types, set bases and open array
  // elements all call back into this function.
  const NestGuard nest(*this);
  const Token& at = Cur();
  if (Is(Tok::kIdent)) {
    // A subrange may start with a constant name: `Low..High`.
    const Symbol* s = Lookup(Cur().lower);
    // A constant name followed by `..` starts a subrange and is left for the subrange code below.
    // Any other identifier must name a type.
    if (s && s->kind == Symbol::kConst && Peek().kind == Tok::kDotDot) {
      // falls through to the subrange below
    } else {
      std::string name = ExpectIdent();
      const Type* t = NamedType(name, at);
      // For `string[N]`, N must be a constant, but its value is dropped, so the result is the
      // plain string type.
      if (t->kind == TypeKind::kString && Accept(Tok::kLBrack)) {  // string[N]
        const Type* lt;
        ParseConstExpr(lt);
        Expect(Tok::kRBrack);
      }
      return t;
    }
  }
  if (Accept(Tok::kArray)) {
    // `array of T` with no brackets is a dynamic array, which has no index type.
    if (Accept(Tok::kOf)) {
      const Type* elem = ParseType();
      Type* t = pool_->Make(TypeKind::kDynArray);
      t->elem = elem;
      return t;
    }
    Expect(Tok::kLBrack);
    std::vector<const Type*> ranges;
    // Each index type must be ordinal. An integer index type is also checked on its own against
    // kMaxArrayLength, before the total is checked.
    do {
      const Type* r = ParseType();
      if (!r->IsOrdinal()) Fail("Ordinal type expected for the array index", at);
      if (r->kind == TypeKind::kInteger && r->Count() > kMaxArrayLength)
        Fail("Array is too large", at);
      ranges.push_back(r);
    } while (Accept(Tok::kComma));
    Expect(Tok::kRBrack);
    Expect(Tok::kOf);
    const Type* elem = ParseType();
    // Several indices nest from the right. `array[1..2, 0..9] of T` becomes an array over 1..2
    // whose element is an array over 0..9 of T, so the last index varies fastest.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
      Type* t = pool_->Make(TypeKind::kStaticArray);
      t->elem = elem;
      t->index = *it;
      t->lo = (*it)->lo;
      t->hi = (*it)->hi;
      if (t->Count() <= 0) Fail("Array has no elements", at);
      std::int64_t total = t->Count();
      // The total multiplies in every static array level below, so a 2 by 10 array counts 20
      // elements against kMaxArrayLength.
      for (const Type* e = elem; e->kind == TypeKind::kStaticArray; e = e->elem)
        total *= e->Count();
      if (total > kMaxArrayLength) Fail("Array is too large", at);
      elem = t;
    }
    return elem;
  }
  if (Accept(Tok::kRecord)) {
    Type* t = pool_->Make(TypeKind::kRecord);
    // Fields run until END. A field group with no semicolon after it also ends the list, and
    // Expect then requires END.
    while (!Is(Tok::kEnd)) {
      std::vector<std::pair<std::string, Token>> names;
      do {
        const Token& nt = Cur();
        names.emplace_back(ExpectIdent(), nt);
      } while (Accept(Tok::kComma));
      Expect(Tok::kColon);
      const Type* ft = ParseType();
      for (auto& [n, nt] : names) {
        // Each name is checked against every field added so far, including earlier names of the
        // same group, so `a, a: Integer` fails at the second a.
        for (const auto& f : t->fields)
          if (f.name == n) Fail("Duplicate identifier '" + nt.text + "'", nt);
        t->fields.push_back({n, ft});
      }
      if (!Accept(Tok::kSemi)) break;
    }
    Expect(Tok::kEnd);
    return t;
  }
  if (Accept(Tok::kSet)) {
    Expect(Tok::kOf);
    const Token& et = Cur();
    const Type* base = ParseType();
    // Set values live in a 256-bit bitset, so a base type with any value outside 0..255 is
    // refused; `set of Integer` fails here.
    if (!base->IsOrdinal() || base->lo < 0 || base->hi > 255)
      Fail("Sets may only have ordinal elements 0..255", et);
    Type* t = pool_->Make(TypeKind::kSet);
    t->base = base;
    return t;
  }
  // The enumeration's names become constants of the new type in the enclosing scope, numbered from
  // 0: `(Red, Green)` gives Red = 0 and Green = 1, with range 0..1.
  if (Accept(Tok::kLParen)) {  // enumeration
    Type* t = pool_->Make(TypeKind::kEnum);
    int n = 0;
    std::vector<std::pair<std::string, Token>> names;
    do {
      const Token& nt = Cur();
      names.emplace_back(ExpectIdent(), nt);
    } while (Accept(Tok::kComma));
    Expect(Tok::kRParen);
    t->lo = 0;
    t->hi = static_cast<std::int64_t>(names.size()) - 1;
    for (auto& [name, nt] : names) {
      // enum_names keeps the names as written, while the symbols are declared under their lowered
      // form.
      t->enum_names.push_back(nt.text);
      Symbol sym;
      sym.kind = Symbol::kConst;
      sym.type = t;
      sym.cv.i = n++;
      Declare(name, sym, nt);
    }
    return t;
  }
  if (Is(Tok::kCaret)) Fail("Pointer types are not supported");
  if (Is(Tok::kClass)) Fail("Scripts cannot declare classes");
  // subrange
  const Type* lt;
  // Both bounds are constant expressions and must be of the same ordinal kind; `1..10` gives an
  // Integer subrange with lo 1 and hi 10.
  ConstVal lo = ParseConstExpr(lt);
  Expect(Tok::kDotDot);
  const Type* ht;
  ConstVal hi = ParseConstExpr(ht);
  if (!lt->IsOrdinal() || lt->kind != ht->kind) Fail("Invalid subrange", at);
  if (lo.i > hi.i) Fail("Lower bound exceeds upper bound", at);
  // The subrange starts as a copy of the bound's type. Its name is cleared, so a type section can
  // name it, since ParseTypeSection names only unnamed types.
  Type* t = pool_->Make(lt->kind);
  *t = *lt;
  t->name.clear();
  t->lo = lo.i;
  t->hi = hi.i;
  if (lt->kind == TypeKind::kInteger) {
    // An integer subrange inside the signed 32-bit range is stored as 32-bit signed;
    // `0..5000000000` needs 64 bits.
    t->bits = (lo.i >= INT32_MIN && hi.i <= INT32_MAX) ? 32 : 64;
    t->is_unsigned = false;
  }
  // base links to the bound's type, and Root follows that link to compare kinds.
  t->base = lt;
  return t;
}

// const_expr -> expr   (whose value is known while compiling)
ConstVal Compiler::ParseConstExpr(const Type*& type) {
  const Token& at = Cur();
  // The expression's temporaries are handed back. A value that does not fold to a constant fails
  // at its first token.
  const int mark = rc_->next_reg;
  Ex e = ParseExpr();
  rc_->next_reg = mark;
  if (!e.is_const) Fail("Constant expression expected", at);
  type = e.type;
  return e.cv;
}

// declarations -> { CONST const_section | TYPE type_section | VAR var_section | routine }
void Compiler::ParseDeclarations(bool program_level) {
  // Sections may come in any order and may repeat. The loop ends at the first token that starts
  // none of them, normally BEGIN.
  for (;;) {
    if (Accept(Tok::kConst)) {
      ParseConstSection();
    } else if (Accept(Tok::kType)) {
      ParseTypeSection();
    } else if (Accept(Tok::kVar)) {
      ParseVarSection(program_level);
    } else if (Is(Tok::kProcedure) || Is(Tok::kFunction)) {
      const bool f = Is(Tok::kFunction);
      Next();
      ParseRoutine(f);
    } else if (Is(Tok::kUses)) {
      Fail("Units are not available; scripts are complete programs");
    } else if (Is(Tok::kLabel) || Is(Tok::kGoto)) {
      Fail("Labels and goto are not supported");
    } else {
      return;
    }
  }
}

// typed_const -> '(' typed_const {',' typed_const} ')'          (static arrays)
//              | '(' field ':' typed_const {';' field ':' typed_const} ')'  (records)
//              | const_expr
void Compiler::ParseTypedConstValue(const Type* type, GlobalInit& init, std::vector<int>& path) {
  const NestGuard nest(*this);
  // A static array takes exactly Count() values in index order. Each value sits under path step i
  // counted from 0, whatever the array's low bound.
  if (type->kind == TypeKind::kStaticArray) {
    Expect(Tok::kLParen);
    for (std::int64_t i = 0; i < type->Count(); ++i) {
      if (i) Expect(Tok::kComma);
      path.push_back(static_cast<int>(i));
      ParseTypedConstValue(type->elem, init, path);
      path.pop_back();
    }
    Expect(Tok::kRParen);
    return;
  }
  if (type->kind == TypeKind::kRecord) {
    // Fields by name, each at most once; those left out start as zero.
    Expect(Tok::kLParen);
    // seen catches a field given twice. Fields left out get no leaf.
    std::vector<bool> seen(type->fields.size());
    while (!Is(Tok::kRParen)) {
      const Token& ft = Cur();
      const std::string fname = ExpectIdent();
      std::size_t i = 0;
      while (i < type->fields.size() && type->fields[i].name != fname) ++i;
      if (i == type->fields.size()) Fail("Unknown field '" + ft.text + "'", ft);
      if (seen[i]) Fail("Duplicate identifier '" + ft.text + "'", ft);
      seen[i] = true;
      Expect(Tok::kColon);
      path.push_back(static_cast<int>(i));
      ParseTypedConstValue(type->fields[i].type, init, path);
      path.pop_back();
      // Without a semicolon the list ends, so the next token must be ')'.
      if (!Accept(Tok::kSemi)) break;
    }
    Expect(Tok::kRParen);
    return;
  }
  if (type->kind == TypeKind::kDynArray || type->kind == TypeKind::kClass)
    Fail("This type cannot be a typed constant");
  const Token& at = Cur();
  // The value is coerced to the declared type and must fold to a constant. Its temporaries are
  // released, as in ParseConstExpr.
  const int mark = rc_->next_reg;
  Ex e = Coerce(ParseExpr(), type, at);
  rc_->next_reg = mark;
  if (!e.is_const) Fail("Constant expression expected", at);
  // A Single start value is rounded through float here, so it equals what a Single would hold at
  // run time.
  if (type->kind == TypeKind::kReal && type->real_size == 4)
    e.cv.d = static_cast<double>(static_cast<float>(e.cv.d));
  // Each simple value becomes one leaf with the current path, so `(1, 2)` for an array[0..1] gives
  // leaves at paths [0] and [1].
  init.leaves.push_back({path, type, e.cv});
}

// const_section -> { IDENT ( '=' const_expr | ':' type '=' typed_const ) ';' }
void Compiler::ParseConstSection() {
  while (Is(Tok::kIdent)) {
    const Token& nt = Cur();
    std::string name = ExpectIdent();
    // A typed constant gets its own global slot and start values, like an initialized variable. A
    // plain constant is only a compile-time symbol.
    if (Accept(Tok::kColon)) {  // typed constant: a static variable with a start value
      const Type* type = ParseType();
      Expect(Tok::kEq);
      GlobalInit init{-1, -1, type, {}};
      std::vector<int> path;
      ParseTypedConstValue(type, init, path);
      const int slot = p_.nglobals++;
      init.slot = slot;
      // An aggregate also records its layout, so the main block builds it with kNewAgg before
      // setting its leaves.
      if (type->IsAggregate()) init.layout = LayoutOf(type);
      global_inits_.push_back(std::move(init));
      Symbol sym;
      sym.kind = Symbol::kVar;
      sym.type = type;
      sym.level = 0;
      sym.slot = slot;
      Declare(name, sym, nt);
    } else {
      Expect(Tok::kEq);
      Symbol sym;
      sym.kind = Symbol::kConst;
      const Type* t;
      sym.cv = ParseConstExpr(t);
      sym.type = t;
      Declare(name, sym, nt);
    }
    Expect(Tok::kSemi);
  }
}

// type_section -> { IDENT '=' type ';' }
void Compiler::ParseTypeSection() {
  while (Is(Tok::kIdent)) {
    const Token& nt = Cur();
    std::string name = ExpectIdent();
    Expect(Tok::kEq);
    const Type* t = ParseType();
    // An unnamed type takes the declared name as written. An alias of a named type shares the same
    // Type object, so that type keeps its own name.
    if (t->name.empty()) const_cast<Type*>(t)->name = nt.text;
    Symbol sym;
    sym.kind = t->kind == TypeKind::kClass ? Symbol::kClassType : Symbol::kType;
    sym.type = t;
    Declare(name, sym, nt);
    Expect(Tok::kSemi);
  }
}

// var_section -> { IDENT {',' IDENT} ':' type ['=' typed_const] ';' }
void Compiler::ParseVarSection(bool program_level) {
  while (Is(Tok::kIdent)) {
    std::vector<std::pair<std::string, Token>> names;
    do {
      const Token& nt = Cur();
      names.emplace_back(ExpectIdent(), nt);
    } while (Accept(Tok::kComma));
    Expect(Tok::kColon);
    const Type* type = ParseType();
    std::optional<GlobalInit> init;
    if (Accept(Tok::kEq)) {  // var X: Integer = 5;
      // Only a single name may take a start value, because the leaves describe one variable.
      if (names.size() != 1) Fail("Only one variable can be initialized");
      init = GlobalInit{-1, -1, type, {}};
      std::vector<int> path;
      ParseTypedConstValue(type, *init, path);
    }
    for (auto& [name, nt] : names) {
      Symbol sym;
      sym.kind = Symbol::kVar;
      sym.type = type;
      if (program_level) {
        sym.level = 0;
        sym.slot = NewGlobal(type);
        if (init) {
          init->slot = sym.slot;
          init->layout = type->IsAggregate() ? LayoutOf(type) : -1;
          if (type->IsAggregate()) global_inits_.pop_back();  // NewGlobal's plain entry
          global_inits_.push_back(*init);
        }
      } else {
        sym.level = rc_->level;
        sym.slot = NewLocal(type);
        // Only a program-level variable can have a start value. A local one is refused after its
        // slot is taken, and the error points at the variable's name.
        if (init) Fail("Local variables cannot be initialized here", nt);
      }
      Declare(name, sym, nt);
    }
    Expect(Tok::kSemi);
  }
}

// params -> '(' [ [VAR | CONST | OUT] IDENT {',' IDENT} ':' param_type {';' ...} ] ')'
void Compiler::ParseParams(FuncDecl& d) {
  if (!Accept(Tok::kLParen)) return;
  if (Accept(Tok::kRParen)) return;
  do {
    ParamMode mode = ParamMode::kValue;
    // `out` is not a keyword: an identifier `out` followed by another identifier is the mode,
    // while a parameter actually named out is followed by ',' or ':' and stays a name.
    if (Accept(Tok::kVar))
      mode = ParamMode::kVar;
    else if (Accept(Tok::kConst))
      mode = ParamMode::kConst;
    else if (Is(Tok::kIdent) && Cur().lower == "out" && Peek().kind == Tok::kIdent) {
      Next();
      mode = ParamMode::kOut;
    }
    std::vector<std::string> names;
    do {
      names.push_back(ExpectIdent());
    } while (Accept(Tok::kComma));
    const Type* type = nullptr;
    if (Accept(Tok::kColon)) {
      // `array of const` gives the shared t_aoc_ type. `array of T` makes a new open array type
      // each time, so two open array parameters never share one Type.
      if (Is(Tok::kArray) && Peek().kind == Tok::kOf) {
        Next();
        Next();
        if (Accept(Tok::kConst)) {
          type = t_aoc_;
        } else {
          Type* t = pool_->Make(TypeKind::kOpenArray);
          t->elem = ParseType();
          type = t;
        }
      } else {
        type = ParseType();
      }
    } else {
      Fail("':' expected");
    }
    // Every name of a group gets the same type and mode, so the three vectors stay parallel.
    for (auto& n : names) {
      d.pnames.push_back(n);
      d.ptypes.push_back(type);
      d.pmodes.push_back(mode);
    }
  } while (Accept(Tok::kSemi));
  Expect(Tok::kRParen);
}

// routine -> IDENT [params] [':' type] ';' ( FORWARD ';' | declarations block ';' )
void Compiler::ParseRoutine(bool is_function) {
  const NestGuard nest(*this);
  const Token& nt = Cur();
  std::string name = ExpectIdent();
  auto nd = std::make_unique<FuncDecl>();
  nd->name = name;
  ParseParams(*nd);
  if (is_function) {
    Expect(Tok::kColon);
    nd->result = ParseType();
  } else if (Is(Tok::kColon)) {
    Fail("A procedure cannot have a result type");
  }
  Expect(Tok::kSemi);
  FuncDecl* d = nullptr;
  auto& scope = scopes_.back();
  // A name already in this scope is allowed only as the body of an earlier forward declaration
  // that is not yet defined and is not a host routine.
  auto existing = scope.find(name);
  if (existing != scope.end()) {
    if (existing->second.kind != Symbol::kFunc) Fail("Duplicate identifier '" + nt.text + "'", nt);
    FuncDecl* prev = decls_[static_cast<std::size_t>(existing->second.func)].get();
    if (!prev->forward || prev->defined || prev->host >= 0)
      Fail("Duplicate identifier '" + nt.text + "'", nt);
    // The body may repeat the full header or leave out the parameters and result. If it gives
    // either, all of them must match exactly, with types compared as pointers.
    if (!nd->ptypes.empty() || nd->result) {
      if (nd->ptypes != prev->ptypes || nd->pmodes != prev->pmodes || nd->result != prev->result)
        Fail("Declaration of '" + nt.text + "' differs from its forward declaration", nt);
    }
    d = prev;
  } else {
    // A new routine is one level deeper than the routine it is declared in, and gets the next
    // Function. funcs_ is a deque, so the Function& taken below stays valid while nested routines
    // add theirs.
    nd->level = rc_->level + 1;
    nd->index = static_cast<int>(funcs_.size());
    funcs_.emplace_back();
    funcs_.back().name = nt.text;
    funcs_.back().level = nd->level;
    Symbol sym;
    sym.kind = Symbol::kFunc;
    sym.func = static_cast<int>(decls_.size());
    decls_.push_back(std::move(nd));
    d = decls_.back().get();
    scope[name] = sym;
  }
  // `forward` ends the declaration here; a second forward for the same routine fails.
  if (Is(Tok::kForward)) {
    Next();
    Expect(Tok::kSemi);
    if (d->forward) Fail("Duplicate forward declaration", nt);
    d->forward = true;
    return;
  }
  if (Is(Tok::kIdent) && (Cur().lower == "external" || Cur().lower == "stdcall"))
    Fail("External routines are not available to scripts");
  d->defined = true;
  Function& fn = funcs_[static_cast<std::size_t>(d->index)];
  fn.nparams = static_cast<int>(d->ptypes.size());
  // Registers start at 1, because register 0 holds the result. The parameters take the next
  // registers, so a routine with two parameters has them in 1 and 2.
  RoutineCtx ctx{&fn, d, d->level, 1, 1, 0, {}, {}, rc_};
  RoutineCtx* outer = rc_;
  rc_ = &ctx;
  // The enclosing routine's with targets are in that routine's registers, so they are hidden while
  // this body compiles and restored afterwards.
  const std::vector<WithCtx> outer_withs = std::move(withs_);
  withs_.clear();
  scopes_.emplace_back();
  for (std::size_t i = 0; i < d->ptypes.size(); ++i) {
    Symbol sym;
    sym.kind = Symbol::kVar;
    sym.type = d->ptypes[i];
    sym.level = d->level;
    sym.slot = Temp();
    // var and out parameters hold references, while const parameters and array-of-const parameters
    // are read-only.
    sym.is_ref = d->pmodes[i] == ParamMode::kVar || d->pmodes[i] == ParamMode::kOut;
    sym.readonly =
        d->pmodes[i] == ParamMode::kConst || (d->ptypes[i]->kind == TypeKind::kArrayOfConst);
    Declare(d->pnames[i], sym, nt);
  }
  if (d->result) {
    Symbol sym;
    sym.kind = Symbol::kVar;
    sym.type = d->result;
    sym.level = d->level;
    sym.slot = 0;
    // `result` names register 0. agg_init records slot 0 with the result's layout when the result
    // is an aggregate.
    scopes_.back()["result"] = sym;
    if (d->result->IsAggregate()) fn.agg_init.emplace_back(0, LayoutOf(d->result));
  }
  ParseDeclarations(false);
  // locals_end is the first register past the parameters and the locals declared in the sections.
  fn.locals_end = rc_->next_reg;
  ParseBlock(false);
  Expect(Tok::kSemi);
  // Every forward declaration made in this routine must have found its body before the routine
  // ends.
  for (const auto& [n, sym] : scopes_.back()) {
    if (sym.kind == Symbol::kFunc && decls_[static_cast<std::size_t>(sym.func)]->forward &&
        !decls_[static_cast<std::size_t>(sym.func)]->defined)
      Fail("Unsatisfied forward declaration '" + n + "'", nt);
  }
  scopes_.pop_back();
  // At least one slot is kept even for a routine that uses none.
  fn.nslots = std::max(ctx.max_reg, 1);
  withs_ = outer_withs;
  rc_ = outer;
}

// block -> BEGIN statement_list END
void Compiler::ParseBlock(bool main) {
  const Token& at = Cur();
  Expect(Tok::kBegin);
  if (main) {
    // In the main block, level-0 variables are registers 0..nglobals-1 (ParseDesignator treats
    // them as kReg there), so temporaries start above them.
    rc_->next_reg = rc_->max_reg = rc_->floor = p_.nglobals;
    // The start values of globals and typed constants are set by code at the head of the main
    // block, in declaration order.
    for (const auto& gi : global_inits_) {
      if (gi.layout >= 0) Emit(Op::kNewAgg, gi.slot, gi.layout);
      for (const ConstLeaf& leaf : gi.leaves) {
        // Down the path to the record or array that holds the value (nested
        // aggregates are shared by the registers that reach them), then in.
        int holder = gi.slot;
        // Walks all but the last path step. For path [2, 1], register t gets element or field 2 of
        // the global, and the value then goes into step 1 of t.
        for (std::size_t k = 0; k + 1 < leaf.path.size(); ++k) {
          const int t = Temp();
          Emit(Op::kGetFO, t, holder, leaf.path[k]);
          holder = t;
        }
        Ex e;
        e.is_const = true;
        e.type = leaf.type;
        e.cv = leaf.cv;
        // The leaf's constant is loaded into a register, then moved into the variable itself when
        // the path is empty, or stored into the holder's last path step. Managed types use the O
        // forms.
        const int r = ToReg(e);
        const bool m = leaf.type->IsManaged();
        if (leaf.path.empty())
          Emit(m ? Op::kMovO : Op::kMov, gi.slot, r);
        else
          Emit(m ? Op::kSetFO : Op::kSetF, holder, leaf.path.back(), r);
        // Temporaries are released after each leaf.
        rc_->next_reg = rc_->floor;
      }
    }
  } else {
    // A routine's floor starts above its parameters and locals.
    rc_->floor = rc_->next_reg;
  }
  (void)at;
  ParseStatementList(Tok::kEnd);
  Expect(Tok::kEnd);
  // A block always ends in a return, so running off its end returns. ThreadJumps then goes over
  // the finished routine.
  Emit(Op::kRet);
  ThreadJumps();
}

// statement_list -> statement { ';' statement }
void Compiler::ParseStatementList(Tok end1, Tok end2) {
  // A statement that starts at an end token is empty, so `begin end` and a semicolon just before
  // END both parse.
  for (;;) {
    if (Is(end1) || Is(end2)) return;
    ParseStatement();
    if (Is(end1) || Is(end2)) return;
    if (!Accept(Tok::kSemi)) {
      std::string got = Is(Tok::kIdent) ? "'" + Cur().text + "'" : TokName(Cur().kind);
      Fail("';' expected but " + got + " found");
    }
  }
}

// compound_stmt -> BEGIN statement_list END
void Compiler::ParseCompound() {
  Expect(Tok::kBegin);
  ParseStatementList(Tok::kEnd);
  Expect(Tok::kEnd);
}

// statement -> [ compound_stmt | if_stmt | while_stmt | repeat_stmt | for_stmt | case_stmt
//               | with_stmt | try_stmt | raise_stmt | assign_or_call ]
void Compiler::ParseStatement() {
  const NestGuard nest(*this);
  // Every statement starts with all registers above the floor free.
  rc_->next_reg = rc_->floor;
  const Token& at = Cur();
  // Most statements emit their line event here. while and repeat emit theirs inside the loop, so
  // the event comes on every turn, while try and begin emit none of their own.
  switch (at.kind) {
    case Tok::kSemi:
    case Tok::kEnd:
    case Tok::kUntil:
    case Tok::kElse:
    case Tok::kExcept:
    case Tok::kFinally:
      return;  // empty statement
    case Tok::kBegin:
      ParseCompound();
      return;
    case Tok::kIf:
      EmitLine(at);
      ParseIf();
      return;
    case Tok::kWhile:
      ParseWhile();
      return;
    case Tok::kRepeat:
      ParseRepeat();
      return;
    case Tok::kFor:
      EmitLine(at);
      ParseFor();
      return;
    case Tok::kCase:
      EmitLine(at);
      ParseCase();
      return;
    case Tok::kWith:
      EmitLine(at);
      ParseWith();
      return;
    case Tok::kTry:
      ParseTry();
      return;
    case Tok::kRaise:
      EmitLine(at);
      ParseRaise();
      return;
    case Tok::kIdent:
      EmitLine(at);
      ParseAssignOrCall();
      return;
    case Tok::kGoto:
      Fail("Labels and goto are not supported");
    default: {
      std::string got = TokName(at.kind);
      Fail("Statement expected but " + got + " found");
    }
  }
}

// if_stmt -> IF expr THEN statement [ELSE statement]
void Compiler::ParseIf() {
  Next();
  const Token& ct = Cur();
  Ex c = Coerce(ParseExpr(), t_bool_, ct);
  Expect(Tok::kThen);
  // jf is -1 when the condition is constant true, so no jump is needed and the then part always
  // runs.
  const int jf = EmitCondJump(c, false);
  ParseStatement();
  if (Is(Tok::kElse)) {
    Next();
    // The then part ends with a jump over the else part, and the false jump lands at the start of
    // the else part.
    const int jend = Emit(Op::kJmp, 0);
    if (jf >= 0) PatchJump(jf, Here());
    ParseStatement();
    PatchA(jend, Here());
  } else if (jf >= 0) {
    PatchJump(jf, Here());
  }
}

// while_stmt -> WHILE expr DO statement
void Compiler::ParseWhile() {
  const Token& at = Cur();
  Next();
  // head comes before the line event, so every jump back to head reports the line again.
  const int head = Here();
  EmitLine(at);
  rc_->next_reg = rc_->floor;
  const Token& ct = Cur();
  Ex c = Coerce(ParseExpr(), t_bool_, ct);
  Expect(Tok::kDo);
  // A constant true test never leaves the loop, and EmitWhileBottom then jumps straight back to
  // head.
  const bool always = c.is_const && c.cv.i;
  const int jf = EmitCondJump(c, false);
  const int body = Here();
  EnterLoop();
  ParseStatement();
  EmitWhileBottom(head, jf, body, always);
  const int end = Here();
  if (jf >= 0) PatchJump(jf, end);
  // Continue goes back to the test at head, and Break goes to the instruction after the loop.
  LeaveLoop(head, end);
}

// repeat_stmt -> REPEAT statement_list UNTIL expr
void Compiler::ParseRepeat() {
  Next();
  const int head = Here();
  EnterLoop();
  ParseStatementList(Tok::kUntil);
  const Token& ut = Cur();
  Expect(Tok::kUntil);
  // Continue jumps to cont, where the test starts with its own line event.
  const int cont = Here();
  EmitLine(ut);
  rc_->next_reg = rc_->floor;
  const Token& ct = Cur();
  Ex c = Coerce(ParseExpr(), t_bool_, ct);
  // Jumps back to head while the condition is false. A constant true condition emits no jump, so
  // the body runs once.
  EmitCondJump(c, false, head);
  const int end = Here();
  LeaveLoop(cont, end);
}

// for_stmt -> FOR designator ':=' expr (TO | DOWNTO) expr DO statement
void Compiler::ParseFor() {
  Next();
  const Token& vt = Cur();
  Designator d = ParseDesignator(false);
  // Only a variable place can count; a string character, a property or a value is refused.
  if (!d.is_place || d.place.kind == Place::kStrChar || d.place.kind == Place::kProp)
    Fail("Variable required as the loop counter", vt);
  if (!d.place.type->IsOrdinal()) Fail("Ordinal loop counter required", vt);
  if (d.place.readonly) Fail("Cannot assign to a constant", vt);
  Expect(Tok::kAssign);
  const Token& st = Cur();
  Ex start = Coerce(ParseExpr(), d.place.type, st);
  bool down = false;
  if (Accept(Tok::kDownto))
    down = true;
  else
    Expect(Tok::kTo);
  const Token& et = Cur();
  // The counter and limit live in registers that survive the body.
  const bool direct = d.place.kind == Place::kReg;
  // A register counter is updated in place. Any other place (global, outer, field, element or
  // reference) gets a hidden register counter, which is stored into the place at the top of each
  // turn.
  const int saved_floor = rc_->floor;
  int counter;
  if (direct) {
    counter = d.place.a;
    // Raising the floor above every register in use keeps the body from reusing the registers the
    // loop needs.
    rc_->floor = std::max(rc_->floor, rc_->next_reg);
  } else {
    rc_->floor = std::max(rc_->floor, rc_->next_reg);
    rc_->next_reg = rc_->floor;
    counter = Temp();
    rc_->floor = rc_->next_reg;
  }
  {
    const int r = ToReg(start);
    // The start value is moved into the counter before the limit is parsed, so the start is
    // evaluated first and the limit only once.
    if (r != counter) Emit(Op::kMov, counter, r);
  }
  rc_->next_reg = rc_->floor;
  const int limit = Temp();
  rc_->floor = rc_->next_reg;
  Ex lim = Coerce(ParseExpr(), d.place.type, et);
  {
    const int r = ToReg(lim);
    if (r != limit) Emit(Op::kMov, limit, r);
  }
  Expect(Tok::kDo);
  rc_->next_reg = rc_->floor;
  // If the start is already past the limit (> for to, < for downto), the body is skipped, so `for
  // i := 5 to 1` never runs.
  const int jskip = Emit(down ? Op::kJLt : Op::kJGt, counter, limit, 0);
  const int body = Here();
  // The indirect counter is written to its variable at body, so every turn begins with the
  // variable up to date.
  if (!direct) StorePlace(d.place, counter);
  EnterLoop();
  const std::size_t lines_before = p_.lines.size();
  const int body_code = Here();
  ParseStatement();
  // A body that produced no line event gets one inserted at its start, so every turn still passes
  // a line check.
  if (p_.lines.size() == lines_before) InsertLine(body_code, vt);
  const int cont = Here();
  // When the instruction at body is a line event, the L forms are emitted with body + 1, the
  // instruction after it. Otherwise the plain forms target body itself.
  if (IsLineAt(body))
    Emit(down ? Op::kForLoopDL : Op::kForLoopL, counter, limit, body + 1);
  else
    Emit(down ? Op::kForLoopD : Op::kForLoop, counter, limit, body);
  const int end = Here();
  PatchJump(jskip, end);
  LeaveLoop(cont, end);
  // The counter and limit registers are released after the loop.
  rc_->floor = saved_floor;
}

// case_stmt -> CASE expr OF { label {',' label} ':' statement ';' } [ELSE statement_list] END
// label -> const_expr ['..' const_expr]
void Compiler::ParseCase() {
  Next();
  const Token& at = Cur();
  Ex sel = ParseExpr();
  const bool is_string = sel.type->kind == TypeKind::kString || sel.type->kind == TypeKind::kChar;
  // An ordinal (Char included) or a string can be the selector.
  if (!sel.type->IsOrdinal() && sel.type->kind != TypeKind::kString)
    Fail("Ordinal or string expression expected", at);
  const int saved_floor = rc_->floor;
  rc_->floor = std::max(rc_->floor, rc_->next_reg);
  rc_->next_reg = rc_->floor;
  // The selector is copied once into a register above the floor, so every label test reads the
  // same value and no branch body can overwrite it.
  const int selreg = Temp();
  {
    Ex s = sel;
    if (sel.type->kind == TypeKind::kString) s = sel;
    const int r = ToReg(s);
    Emit(sel.type->IsManaged() ? Op::kMovO : Op::kMov, selreg, r);
  }
  rc_->floor = rc_->next_reg;
  Expect(Tok::kOf);
  std::vector<int> to_end;
  // In each branch, a matching label test jumps into the body and a failed one reaches jnext,
  // which skips to the next branch. Every body ends with a jump past the whole case.
  while (!Is(Tok::kElse) && !Is(Tok::kEnd)) {
    std::vector<int> to_body;
    do {
      rc_->next_reg = rc_->floor;
      const Token& lt = Cur();
      Ex lo = ParseExpr();
      if (!lo.is_const) Fail("Constant expression expected", lt);
      const int t = Temp();
      // A range `lo..hi` computes (selector >= lo) and (selector <= hi) into t and jumps into the
      // body when t holds. Ranges are refused for strings.
      if (Accept(Tok::kDotDot)) {
        const Token& ht = Cur();
        Ex hi = ParseExpr();
        if (!hi.is_const) Fail("Constant expression expected", ht);
        if (sel.type->kind == TypeKind::kString) Fail("Ranges need ordinal values", lt);
        Ex l2 = Coerce(lo, sel.type, lt), h2 = Coerce(hi, sel.type, ht);
        Ex s;
        s.type = sel.type;
        s.reg = selreg;
        Ex a = Compare(Tok::kGe, s, l2, lt);
        const int ra = ToReg(a);
        Ex b = Compare(Tok::kLe, s, h2, ht);
        const int rb = ToReg(b);
        Emit(Op::kAnd, t, ra, rb);
      } else {
        // A single label is an equality test that jumps on a match. A constant comparison that can
        // never match adds no jump.
        Ex s;
        s.type = sel.type;
        s.reg = selreg;
        Ex cmp = Compare(Tok::kEq, s, lo, lt);
        const int j = EmitCondJump(cmp, true);
        if (j >= 0) to_body.push_back(j);
        // continue in a do-while still evaluates the condition, so a following comma is consumed
        // and the next label is parsed.
        continue;
      }
      to_body.push_back(Emit(Op::kJt, t, 0));
    } while (Accept(Tok::kComma));
    Expect(Tok::kColon);
    const int jnext = Emit(Op::kJmp, 0);
    for (int j : to_body) PatchJump(j, Here());
    ParseStatement();
    to_end.push_back(Emit(Op::kJmp, 0));
    PatchA(jnext, Here());
    // A branch with no semicolon after it must be the last one before ELSE or END.
    if (!Accept(Tok::kSemi)) break;
  }
  (void)is_string;
  if (Accept(Tok::kElse)) {
    ParseStatementList(Tok::kEnd);
  }
  Expect(Tok::kEnd);
  // Every body's end jump lands after END, past the else part.
  for (int j : to_end) PatchA(j, Here());
  rc_->floor = saved_floor;
}

// with_stmt -> WITH designator {',' designator} DO statement
void Compiler::ParseWith() {
  Next();
  const std::size_t outer = withs_.size();
  const int saved_floor = rc_->floor;
  do {
    const Token& at = Cur();
    rc_->next_reg = rc_->floor;
    Designator d = ParseDesignator(false);
    // A value, such as a call result, can be a with target as well as a variable.
    const Type* type = d.is_place ? d.place.type : d.value.type;
    if (type->kind != TypeKind::kRecord && type->kind != TypeKind::kClass)
      Fail("Record or object expected", at);
    int reg;
    if (d.is_place) {
      // ObjectReg gives the register that holds the record or object behind the place.
      reg = ObjectReg(d.place);
    } else {
      reg = ToReg(d.value);
    }
    // next_reg is moved past reg, so keep can never be the target's own register.
    rc_->next_reg = std::max(rc_->next_reg, reg + 1);
    const int keep = Temp();
    // keep holds the target for the whole statement, and raising the floor above it keeps the body
    // from reusing it.
    Emit(Op::kMovO, keep, reg);
    rc_->floor = rc_->next_reg;
    // ParseDesignator searches withs_ from the back, so in `with a, b do` the fields of b are
    // found before those of a.
    withs_.push_back({keep, type});
  } while (Accept(Tok::kComma));
  Expect(Tok::kDo);
  ParseStatement();
  // Restores the with list and the floor, dropping this statement's targets.
  withs_.resize(outer);
  rc_->floor = saved_floor;
}

// loop_jump -> BREAK | CONTINUE
void Compiler::EmitLoopJump(bool is_break, const Token& at) {
  if (rc_->loops.empty())
    Fail(std::string(is_break ? "Break" : "Continue") + " outside a loop", at);
  // CrossTries is given the try depth at loop entry, so the try blocks entered inside the loop are
  // dealt with, and a finally block runs on the way out.
  CrossTries(rc_->loops.back().try_depth);
  // The target is not known yet; LeaveLoop patches this jump.
  const int j = Emit(Op::kJmp, 0);
  if (is_break)
    rc_->loops.back().breaks.push_back(j);
  else
    rc_->loops.back().continues.push_back(j);
}

// try_stmt -> TRY statement_list ( FINALLY statement_list
//            | EXCEPT ( { ON [IDENT ':'] type_name DO statement [';'] } [ELSE statement_list]
//                     | statement_list ) ) END
void Compiler::ParseTry() {
  Next();
  const int saved_floor = rc_->floor;
  rc_->floor = std::max(rc_->floor, rc_->next_reg);
  rc_->next_reg = rc_->floor;
  // state and aux stay reserved for the whole statement, above the raised floor. aux is the
  // register the handlers' exception symbols name.
  const int state = Temp();
  const int aux = Temp();
  rc_->floor = rc_->next_reg;
  // Look ahead for the matching `except` or `finally`: a jump out of the body
  // (exit, break, continue) has to run a finally block on its way.
  bool is_finally = false;
  {
    // BEGIN, CASE, TRY and RECORD each open an END, so the except or finally of a nested try is
    // skipped; the first one at depth 0 decides. If neither is found, the except path's Expect
    // reports the error.
    int depth = 0;
    for (std::size_t i = pos_; i < toks_->size(); ++i) {
      const Tok k = (*toks_)[i].kind;
      if (k == Tok::kBegin || k == Tok::kCase || k == Tok::kTry || k == Tok::kRecord)
        ++depth;
      else if (k == Tok::kEnd) {
        if (--depth < 0) break;
      } else if (depth == 0 && (k == Tok::kExcept || k == Tok::kFinally)) {
        is_finally = k == Tok::kFinally;
        break;
      }
    }
  }
  // The handler address is patched in later. For finally, c is state + 1, which is aux since it
  // was taken right after state; for except, c is 0.
  const int try_at = Emit(Op::kTry, 0, aux, is_finally ? state + 1 : 0);
  rc_->tries.push_back({is_finally, state, aux, 0, {}});
  ParseStatementList(Tok::kExcept, Tok::kFinally);
  if (is_finally) {
    Expect(Tok::kFinally);
    // On normal completion the try is popped, state is set to 0 and control falls into the finally
    // block. kEndFin reads state and aux at its end.
    Emit(Op::kPopTry);
    Emit(Op::kLoadK, state, 0, 0);
    const int fin = Here();
    PatchA(try_at, fin);
    TryCtx tc = rc_->tries.back();
    rc_->tries.pop_back();
    // Exit, Break and Continue inside the body left jumps in fin_jumps, and these now point at the
    // finally block.
    for (int j : tc.fin_jumps) PatchA(j, fin);
    ParseStatementList(Tok::kEnd);
    Expect(Tok::kEnd);
    Emit(Op::kEndFin, state, aux);
  } else {
    Expect(Tok::kExcept);
    Emit(Op::kPopTry);
    // Normal completion jumps over the handlers.
    const int jend = Emit(Op::kJmp, 0);
    // The try is popped before the handlers compile, so a Break or Exit inside a handler does not
    // pass through it.
    rc_->tries.pop_back();
    // A raised exception goes to the handlers, which start here.
    PatchA(try_at, Here());
    std::vector<int> to_end{jend};
    if (Is(Tok::kIdent) && Cur().lower == "on") {
      bool caught_all = false;
      while (Is(Tok::kIdent) && Cur().lower == "on") {
        Next();
        rc_->next_reg = rc_->floor;
        scopes_.emplace_back();
        std::string var;
        const Token& vt = Cur();
        if (Peek().kind == Tok::kColon) {
          var = ExpectIdent();
          Expect(Tok::kColon);
        }
        const Token& ct = Cur();
        const Type* ctype = NamedType(ExpectIdent(), ct);
        if (ctype->kind != TypeKind::kClass) Fail("Exception class expected", ct);
        Expect(Tok::kDo);
        // Every exception a script sees is an Exception; a handler for another
        // class can never match.
        const bool matches =
            ctype->cls->id == ClassId::kException || ctype->cls->id == ClassId::kTObject;
        // A handler for a class that can never match is still compiled, for its errors, but a jump
        // leads around it.
        int jskip = -1;
        if (!matches) jskip = Emit(Op::kJmp, 0);
        {
          Symbol sym;
          sym.kind = Symbol::kVar;
          sym.type = ClassType(FindClass("exception"));
          sym.level = rc_->level;
          sym.slot = aux;
          // A name that starts with a space cannot be written in a script, so only `raise;` in
          // ParseRaise finds it through Lookup.
          scopes_.back()[" current exception"] = sym;
        }
        // `on E: Exception do` names the exception in aux for this handler's statement only.
        if (!var.empty()) {
          Symbol sym;
          sym.kind = Symbol::kVar;
          sym.type = ClassType(FindClass("exception"));
          sym.level = rc_->level;
          sym.slot = aux;
          Declare(var, sym, vt);
        }
        ParseStatement();
        // The handler's scope, with its variable and hidden symbol, ends with its statement.
        scopes_.pop_back();
        if (matches) {
          to_end.push_back(Emit(Op::kJmp, 0));
          caught_all = true;
        } else {
          PatchA(jskip, Here());
        }
        Accept(Tok::kSemi);
      }
      // ELSE takes any exception no handler took. Without ELSE, control reaching past the handlers
      // re-raises the exception held in aux.
      if (Accept(Tok::kElse)) {
        ParseStatementList(Tok::kEnd);
        to_end.push_back(Emit(Op::kJmp, 0));
      } else if (!caught_all) {
        Emit(Op::kReraise, aux);
      } else {
        Emit(Op::kReraise, aux);
      }
    } else {
      // A bare except block handles every exception, and `raise;` inside it finds the hidden
      // symbol.
      scopes_.emplace_back();
      Symbol sym;  // `raise;` inside the handler re-raises this one
      sym.kind = Symbol::kVar;
      sym.type = ClassType(FindClass("exception"));
      sym.level = rc_->level;
      sym.slot = aux;
      scopes_.back()[" current exception"] = sym;
      ParseStatementList(Tok::kEnd);
      scopes_.pop_back();
    }
    Expect(Tok::kEnd);
    // The normal-completion jump and every handler's end jump land after END.
    for (int j : to_end) PatchA(j, Here());
  }
  rc_->floor = saved_floor;
}

// raise_stmt -> RAISE [expr]
void Compiler::ParseRaise() {
  const Token& at = Cur();
  Next();
  // RAISE followed by the end of a statement re-raises the current exception.
  if (Is(Tok::kSemi) || Is(Tok::kEnd) || Is(Tok::kElse) || Is(Tok::kUntil)) {
    const Symbol* s = Lookup(" current exception");
    const Symbol* on = nullptr;
    (void)on;
    // The hidden symbol is in scope only inside an exception handler.
    if (!s) Fail("Re-raising is only possible inside an exception handler", at);
    Emit(Op::kReraise, s->slot);
    return;
  }
  Ex e = ParseExpr();
  // Any class-typed value can be raised.
  if (e.type->kind != TypeKind::kClass) Fail("Exception object expected", at);
  Emit(Op::kRaise, ToReg(e));
}

// expr -> simple_expr { ('=' | '<>' | '<' | '<=' | '>' | '>=' | IN) simple_expr }
Ex Compiler::ParseExpr() {
  const NestGuard nest(*this);
  Ex l = ParseSimple();
  // Relational operators bind least and are applied left to right, so `a = b = c` compares (a = b)
  // with c.
  for (;;) {
    const Token& at = Cur();
    const Tok k = at.kind;
    if (k == Tok::kEq || k == Tok::kNe || k == Tok::kLt || k == Tok::kLe || k == Tok::kGt ||
        k == Tok::kGe || k == Tok::kIn) {
      Next();
      Ex r = ParseSimple();
      l = Compare(k, l, r, at);
    } else {
      return l;
    }
  }
}

// simple_expr -> term { ('+' | '-' | OR | XOR) term }
Ex Compiler::ParseSimple() {
  // Adding operators are applied left to right: `a - b - c` is (a - b) - c.
  Ex l = ParseTerm();
  for (;;) {
    const Token& at = Cur();
    const Tok k = at.kind;
    if (k == Tok::kPlus || k == Tok::kMinus || k == Tok::kOr || k == Tok::kXor) {
      Next();
      Ex r = ParseTerm();
      l = Binary(k, l, r, at);
    } else {
      return l;
    }
  }
}

// term -> factor { ('*' | '/' | DIV | MOD | AND | SHL | SHR) factor }
Ex Compiler::ParseTerm() {
  // Multiplying operators bind tighter than adding ones, so `a + b * c` is a + (b * c).
  Ex l = ParseFactor();
  for (;;) {
    const Token& at = Cur();
    const Tok k = at.kind;
    if (k == Tok::kStar || k == Tok::kSlash || k == Tok::kDiv || k == Tok::kMod || k == Tok::kAnd ||
        k == Tok::kShl || k == Tok::kShr) {
      Next();
      Ex r = ParseFactor();
      l = Binary(k, l, r, at);
    } else {
      return l;
    }
  }
}

// factor -> INT | REAL | STRING | NIL | '(' expr ')' | NOT factor | ('+' | '-') factor
//           | set_constructor | designator
Ex Compiler::ParseFactor() {
  const NestGuard nest(*this);
  const Token& at = Cur();
  Ex e;
  switch (at.kind) {
    case Tok::kInt:
      e.is_const = true;
      e.cv.i = at.ival;
      // An integer literal within 32 bits is an Integer; a larger one, such as 3000000000, is an
      // Int64.
      e.type = (at.ival >= INT32_MIN && at.ival <= INT32_MAX) ? t_int_ : t_int64_;
      Next();
      return e;
    case Tok::kReal:
      e.is_const = true;
      e.cv.d = at.fval;
      e.type = t_real_;
      Next();
      return e;
    case Tok::kString:
      e.is_const = true;
      // A one-character string literal is a Char constant that also keeps its text, so it can be
      // coerced to a string.
      if (at.text.size() == 1) {
        e.cv.i = static_cast<unsigned char>(at.text[0]);
        e.cv.s = at.text;
        e.type = t_char_;
      } else {
        e.cv.s = at.text;
        e.type = t_string_;
      }
      Next();
      return e;
    case Tok::kNil:
      e.is_const = true;
      e.type = t_nil_;
      Next();
      return e;
    case Tok::kLParen: {
      Next();
      e = ParseExpr();
      Expect(Tok::kRParen);
      return e;
    }
    // `not` is logical on Booleans and bitwise on integers, and constants fold.
    case Tok::kNot: {
      Next();
      e = ParseFactor();
      if (e.type->kind == TypeKind::kBoolean) {
        if (e.is_const) {
          e.cv.i = !e.cv.i;
          return e;
        }
        const int t = Temp();
        Emit(Op::kNotB, t, e.reg);
        e.reg = t;
      } else if (IsIntType(e.type)) {
        if (e.is_const) {
          // Folding keeps the operand's width. A narrow value is inverted within 32 bits, and an
          // unsigned 32-bit result is masked to 0..4294967295, so not 0 as a Cardinal gives
          // 4294967295.
          e.cv.i = Wide(e.type) ? ~e.cv.i : static_cast<std::int32_t>(~e.cv.i);
          if (e.type->is_unsigned && e.type->bits == 32) e.cv.i &= 0xffffffff;
          return e;
        }
        const int t = Temp();
        Emit(Wide(e.type) ? Op::kNotL : Op::kNotI, t, e.reg);
        // Truncating with -32 keeps the low 32 bits unsigned, which matches the constant fold.
        if (e.type->is_unsigned && e.type->bits == 32) Emit(Op::kTrunc, t, t, -32);
        e.reg = t;
        // A narrow result is typed Integer; a wide one keeps its type.
        e.type = Wide(e.type) ? e.type : t_int_;
      } else {
        Fail("Boolean or integer expected after 'not'", at);
      }
      e.temp = true;
      return e;
    }
    case Tok::kMinus:
    case Tok::kPlus: {
      Next();
      e = ParseFactor();
      if (!IsIntType(e.type) && e.type->kind != TypeKind::kReal)
        Fail("Number expected after '" + std::string(at.kind == Tok::kMinus ? "-" : "+") + "'", at);
      // Unary plus only checks that the operand is a number.
      if (at.kind == Tok::kPlus) return e;
      if (e.is_const) {
        if (e.type->kind == TypeKind::kReal)
          e.cv.d = -e.cv.d;
        else
          e.cv.i = -e.cv.i;
        // A negated integer constant is retyped by its value: 2147483648 is an Int64 literal, but
        // its negation fits an Integer.
        if (IsIntType(e.type))
          e.type = (e.cv.i >= INT32_MIN && e.cv.i <= INT32_MAX) ? t_int_ : t_int64_;
        return e;
      }
      const int t = Temp();
      if (e.type->kind == TypeKind::kReal) {
        Emit(Op::kNegF, t, e.reg);
      } else {
        Emit(Wide(e.type) ? Op::kNegL : Op::kNegI, t, e.reg);
        // A negation gives Integer or Int64, so an unsigned operand becomes signed.
        e.type = Wide(e.type) ? t_int64_ : t_int_;
      }
      e.reg = t;
      e.temp = true;
      return e;
    }
    case Tok::kLBrack:
      return ParseSetConstructor(nullptr);
    case Tok::kIdent: {
      // An identifier is parsed as a designator and loaded when it is a place.
      Designator d = ParseDesignator(false);
      return EnsureValue(std::move(d), at);
    }
    case Tok::kAt:
    case Tok::kCaret:
      Fail("Pointers are not supported");
    default: {
      std::string got = TokName(at.kind);
      Fail("Expression expected but " + got + " found");
    }
  }
}

// value -> designator   (a place is loaded)
Ex Compiler::EnsureValue(Designator d, const Token& at) {
  if (!d.is_place) {
    // A procedure call has no value to give.
    if (d.value.type->kind == TypeKind::kVoid) Fail("Expression has no value", at);
    return d.value;
  }
  return LoadPlace(d.place);
}

// set_constructor -> '[' [ expr ['..' expr] {',' expr ['..' expr]} ] ']'
Ex Compiler::ParseSetConstructor(const Type* elem_hint) {
  (void)elem_hint;
  Expect(Tok::kLBrack);
  Ex e;
  // Each constructor makes a new set type, whose base is taken from the first element.
  Type* st = pool_->Make(TypeKind::kSet);
  e.type = st;
  e.is_const = true;
  std::vector<std::pair<Ex, std::optional<Ex>>> items;
  if (!Is(Tok::kRBrack)) {
    do {
      const Token& it = Cur();
      Ex lo = ParseExpr();
      if (!lo.type->IsOrdinal()) {
        // A one-character string constant counts as a Char element.
        if (lo.type->kind == TypeKind::kString && lo.is_const && lo.cv.s.size() == 1) {
          lo = Coerce(lo, t_char_, it);
        } else {
          Fail("Ordinal value expected in a set", it);
        }
      }
      // Every later element must have the same root kind as the first, so [1, 'a'] fails.
      if (!st->base)
        st->base = lo.type;
      else if (Root(st->base)->kind != Root(lo.type)->kind)
        Fail("Set elements differ in type", it);
      std::optional<Ex> hi;
      if (Accept(Tok::kDotDot)) {
        const Token& ht = Cur();
        hi = Coerce(ParseExpr(), lo.type, ht);
      }
      // A single non-constant bound makes the whole set be built at run time.
      if (!lo.is_const || (hi && !hi->is_const)) e.is_const = false;
      // Constant elements must lie in 0..255; run-time values are not checked here.
      auto check = [&](const Ex& x) {
        if (x.is_const && (x.cv.i < 0 || x.cv.i > 255)) Fail("Set element out of range 0..255", it);
      };
      check(lo);
      if (hi) check(*hi);
      items.emplace_back(lo, hi);
    } while (Accept(Tok::kComma));
  }
  Expect(Tok::kRBrack);
  // A constant set folds to a bitset, so [1, 3..5] sets bits 1, 3, 4 and 5.
  if (e.is_const) {
    for (auto& [lo, hi] : items) {
      const std::int64_t h = hi ? hi->cv.i : lo.cv.i;
      for (std::int64_t v = lo.cv.i; v <= h; ++v) e.cv.set.set(static_cast<std::size_t>(v));
    }
    return e;
  }
  // Otherwise the set is built in a new temporary with one add or range per item, and it is fresh,
  // so no copy is needed.
  const int t = Temp();
  Emit(Op::kSetMake, t);
  for (auto& [lo, hi] : items) {
    const int l = ToReg(lo);
    if (hi) {
      const int h = ToReg(*hi);
      Emit(Op::kSetRange, t, l, h);
    } else {
      Emit(Op::kSetAdd, t, l);
    }
  }
  e.is_const = false;
  e.reg = t;
  e.temp = true;
  e.fresh = true;
  return e;
}

// designator -> IDENT [ '(' args ')' | '.' IDENT ] selectors   (variable, constant, call,
//               type cast, constructor or built-in)
Compiler::Designator Compiler::ParseDesignator(bool want_statement) {
  const Token& at = Cur();
  const std::string name = ExpectIdent();
  Designator d;
  // Fields and members of `with` targets come first.
  for (auto it = withs_.rbegin(); it != withs_.rend(); ++it) {
    // The innermost with comes first. A record field or class member of the given name binds to
    // that target's register and shadows any variable of the same name.
    if (it->type->kind == TypeKind::kRecord) {
      const auto& fs = it->type->fields;
      for (std::size_t i = 0; i < fs.size(); ++i) {
        if (fs[i].name == name) {
          d.is_place = true;
          d.place.kind = Place::kField;
          d.place.type = fs[i].type;
          d.place.a = it->reg;
          d.place.b = static_cast<int>(i);
          Selectors(d);
          return d;
        }
      }
    } else if (const MemberInfo* m = it->type->cls->Find(name)) {
      // A property becomes a kProp place whose type is the member's result type, looked up by
      // name. An indexed property reads its Integer index in brackets.
      if (m->property) {
        d.is_place = true;
        d.place.kind = Place::kProp;
        d.place.type = NamedType(Lower(m->result), at);
        d.place.member = m;
        d.place.a = it->reg;
        if (!m->params.empty()) {
          Expect(Tok::kLBrack);
          Ex idx = Coerce(ParseExpr(), t_int_, at);
          d.place.index_reg = ToReg(idx);
          Expect(Tok::kRBrack);
        }
      } else {
        // A method of the with target is called at once.
        d.value = CallMember(*m, it->reg, it->type->cls, at, false);
      }
      Selectors(d);
      return d;
    }
  }
  const Symbol* s = Lookup(name);
  if (!s) Fail("Unknown identifier '" + at.text + "'", at);
  switch (s->kind) {
    case Symbol::kVar: {
      d.is_place = true;
      Place& p = d.place;
      p.type = s->type;
      p.readonly = s->readonly;
      // A variable of the current routine is a register, and a level-0 variable is a global slot.
      // A variable of an enclosing routine is reached b levels up: from a level-3 routine, a
      // level-1 variable gives b = 2.
      if (s->level == rc_->level) {
        p.kind = Place::kReg;
        p.a = s->slot;
      } else if (s->level == 0) {
        p.kind = Place::kGlobal;
        p.a = s->slot;
      } else {
        p.kind = Place::kUp;
        p.a = s->slot;
        p.b = rc_->level - s->level;
      }
      // A var or out parameter holds a reference. When it is not in this routine's registers, the
      // reference is loaded into a register first, and the place becomes kRef through that
      // register.
      if (s->is_ref) {
        int r = p.a;
        if (p.kind != Place::kReg) {
          Place holder = p;
          holder.type = t_string_;  // any managed type: the slot holds a counted reference
          r = LoadPlace(holder).reg;
        }
        p.kind = Place::kRef;
        p.a = r;
      }
      break;
    }
    case Symbol::kConst:
      d.value.is_const = true;
      d.value.type = s->type;
      d.value.cv = s->cv;
      break;
    case Symbol::kFunc: {
      FuncDecl& fd = *decls_[static_cast<std::size_t>(s->func)];
      // Inside a function, and in the routines nested in it, the function's
      // name on the left of an assignment is its result, as is the name
      // before a field or element of a record or array result, and the bare
      // name of a function that takes arguments (which cannot be a call). A
      // procedure has no result.
      const bool selects = (Is(Tok::kDot) && fd.result && fd.result->kind == TypeKind::kRecord) ||
                           (Is(Tok::kLBrack) && fd.result && fd.result->IsAggregate());
      const bool bare = !fd.ptypes.empty() && !Is(Tok::kLParen);
      // The name stands for the result only inside the function itself or in routines nested in
      // it, which the walk through outer contexts finds. Anywhere else, it is a call.
      if (fd.result && (Is(Tok::kAssign) || bare || (want_statement && selects))) {
        const RoutineCtx* owner = rc_;
        while (owner && owner->decl != &fd) owner = owner->outer;
        if (owner) {
          d.is_place = true;
          d.place.type = fd.result;
          // Inside the function the result is register 0. From a nested routine it is register 0
          // of the owner's frame, b levels up.
          if (owner == rc_) {
            d.place.kind = Place::kReg;
            d.place.a = 0;
          } else {
            d.place.kind = Place::kUp;
            d.place.a = 0;
            d.place.b = rc_->level - owner->level;
          }
          Selectors(d);
          return d;
        }
      }
      d.value = CallRoutine(fd, at);
      break;
    }
    case Symbol::kBuiltin:
      d.value = Intrinsic(static_cast<Builtin>(s->builtin), at);
      // In statement position, a built-in comes back without selectors.
      if (want_statement) return d;
      break;
    case Symbol::kType: {
      // A type cast: Integer(x), Char(65), TMyEnum(2), Double(i).
      Expect(Tok::kLParen);
      const Token& et = Cur();
      Ex v = ParseExpr();
      Expect(Tok::kRParen);
      const Type* to = s->type;
      // Ordinal casts keep the target's width. Constants fold by masking and sign-extending, so
      // Byte(300) gives 44 and ShortInt(200) gives -56.
      if (to->IsOrdinal() && (v.type->IsOrdinal() || (v.type->kind == TypeKind::kString &&
                                                      v.is_const && v.cv.s.size() == 1))) {
        if (v.type->kind == TypeKind::kString) v = Coerce(v, t_char_, et);
        if (v.is_const) {
          if (to->kind == TypeKind::kInteger && to->bits < 64) {
            const int bits = to->bits;
            std::uint64_t mask = bits == 32 ? 0xffffffffu : ((1ull << bits) - 1);
            std::uint64_t u = static_cast<std::uint64_t>(v.cv.i) & mask;
            std::int64_t x = static_cast<std::int64_t>(u);
            if (!to->is_unsigned && (u >> (bits - 1)) & 1) x -= static_cast<std::int64_t>(mask) + 1;
            v.cv.i = x;
          } else if (to->kind == TypeKind::kChar) {
            // A Char cast keeps the low 8 bits.
            v.cv.i &= 0xff;
          }
        } else if ((to->kind == TypeKind::kInteger && to->bits < 64) ||
                   to->kind == TypeKind::kChar) {
          const int t = Temp();
          // kTrunc's code is the bit count, negative for unsigned types, and -8 for Char.
          const int code =
              to->kind == TypeKind::kChar ? -8 : (to->is_unsigned ? -to->bits : to->bits);
          Emit(Op::kTrunc, t, ToReg(v), code);
          v.reg = t;
          v.temp = true;
        } else if (to->kind == TypeKind::kBoolean) {
          const int t = Temp();
          // A cast to Boolean tests the value against zero.
          Emit(Op::kNeKI, t, ToReg(v), 0);
          v.reg = t;
          v.temp = true;
        }
        v.type = to;
      } else if (to->kind == TypeKind::kReal) {
        v = Coerce(v, to, et);
      } else if (to->kind == TypeKind::kString && IsStrLike(v.type)) {
        v = Coerce(v, to, et);
      } else {
        Fail("Invalid type cast", at);
      }
      d.value = v;
      break;
    }
    case Symbol::kClassType: {
      // A class name can only begin a constructor call, written as the class name, a dot and a
      // member that is a constructor.
      Expect(Tok::kDot);
      const Token& mt = Cur();
      const std::string mname = ExpectIdent();
      const MemberInfo* m = s->type->cls->Find(mname);
      if (!m || !m->is_constructor) Fail("Constructor expected after class name", mt);
      d.value = CallMember(*m, -1, s->type->cls, mt, true);
      break;
    }
  }
  Selectors(d);
  return d;
}

// selectors -> { '[' expr {',' expr} ']' | '.' IDENT ['[' expr ']'] }
void Compiler::Selectors(Designator& d) {
  for (;;) {
    const Token& at = Cur();
    const Type* type = d.is_place ? d.place.type : d.value.type;
    if (Is(Tok::kLBrack)) {
      Next();
      // `a[i, j]` is read as `a[i][j]`: each index applies to the place the previous one produced.
      do {
        const Token& it = Cur();
        type = d.is_place ? d.place.type : d.value.type;
        // Indexing a string gives a kStrChar place over the string's place. A string value is put
        // in a register as a read-only parent, so a character of an expression cannot be assigned.
        if (type->kind == TypeKind::kString) {
          Ex idx = Coerce(ParseExpr(), t_int_, it);
          auto parent = std::make_shared<Place>();
          if (d.is_place) {
            *parent = d.place;
          } else {
            const int r = ToReg(d.value);
            parent->kind = Place::kReg;
            parent->a = r;
            parent->type = t_string_;
            parent->readonly = true;
          }
          d.is_place = true;
          d.place = Place{};
          d.place.kind = Place::kStrChar;
          d.place.type = t_char_;
          d.place.parent = parent;
          d.place.readonly = parent->readonly;
          d.place.b = ToReg(idx);
        } else if (type->kind == TypeKind::kStaticArray || type->kind == TypeKind::kDynArray ||
                   type->kind == TypeKind::kOpenArray) {
          const bool ro = d.is_place && d.place.readonly;
          // Arrays behind a reference or in a global are reached in place,
          // without copying the array's handle first.
          int src = 0;
          if (d.is_place && d.place.kind == Place::kRef) src = 1;
          if (d.is_place && d.place.kind == Place::kGlobal) src = 2;
          // Any other array place is first turned into the register that holds the array, through
          // ObjectReg.
          const int arr = src ? d.place.a : (d.is_place ? ObjectReg(d.place) : ToReg(d.value));
          Ex idx = ParseExpr();
          int ireg;
          if (type->kind == TypeKind::kStaticArray) {
            idx = Coerce(idx, type->index, it);
            // Static arrays are indexed from 0 at run time, so the low bound is subtracted. For a
            // constant index this happens now: a[5] of array[3..7] uses 2, and an index outside
            // the bounds fails.
            if (idx.is_const) {
              if (idx.cv.i < type->lo || idx.cv.i > type->hi)
                Fail("Constant index out of range", it);
              idx.cv.i -= type->lo;
              ireg = ToReg(idx);
            } else if (type->lo != 0) {
              ireg = Temp();
              Emit(Op::kSubKI, ireg, idx.reg, static_cast<int>(type->lo));
            } else {
              ireg = ToReg(idx);
            }
          } else {
            // Dynamic and open arrays take an Integer index counted from 0.
            idx = Coerce(idx, t_int_, it);
            ireg = ToReg(idx);
          }
          d.is_place = true;
          d.place = Place{};
          d.place.kind = Place::kElem;
          d.place.type = type->elem;
          d.place.a = arr;
          d.place.b = ireg;
          // A read-only array place passes read-only on to its elements.
          d.place.readonly = ro;
          d.place.arr_src = src;
        } else if (type->kind == TypeKind::kClass) {
          const MemberInfo* m = nullptr;
          // `obj[i]` uses the first indexed default property found, starting with the class and
          // going up through its parents.
          for (const ClassInfo* c = type->cls; c && !m; c = c->parent)
            for (const auto& mm : c->members)
              if (mm.indexed_default) m = &mm;
          if (!m) Fail("Class has no default property", it);
          const int obj = d.is_place ? ObjectReg(d.place) : ToReg(d.value);
          Ex idx = Coerce(ParseExpr(), t_int_, it);
          d.is_place = true;
          d.place = Place{};
          d.place.kind = Place::kProp;
          d.place.type = NamedType(Lower(m->result), it);
          d.place.member = m;
          d.place.a = obj;
          d.place.index_reg = ToReg(idx);
        } else {
          Fail("Array type required", it);
        }
      } while (Accept(Tok::kComma));
      Expect(Tok::kRBrack);
      continue;
    }
    if (Is(Tok::kDot)) {
      Next();
      const Token& ft = Cur();
      const std::string fname = ExpectIdent();
      // A record field becomes a kField place on the register that holds the record, and it keeps
      // the record's read-only flag.
      if (type->kind == TypeKind::kRecord) {
        const bool ro = d.is_place && d.place.readonly;
        const int obj = d.is_place ? ObjectReg(d.place) : ToReg(d.value);
        std::size_t i = 0;
        for (; i < type->fields.size(); ++i)
          if (type->fields[i].name == fname) break;
        if (i == type->fields.size()) Fail("Unknown field '" + ft.text + "'", ft);
        d.is_place = true;
        d.place = Place{};
        d.place.kind = Place::kField;
        d.place.type = type->fields[i].type;
        d.place.a = obj;
        d.place.b = static_cast<int>(i);
        d.place.readonly = ro;
        continue;
      }
      if (type->kind == TypeKind::kClass) {
        const MemberInfo* m = type->cls->Find(fname);
        if (!m) Fail("Unknown member '" + ft.text + "' of " + TypeName(type), ft);
        const int obj = d.is_place ? ObjectReg(d.place) : ToReg(d.value);
        // A property becomes a kProp place, while a method is called at once and its result
        // becomes the designator's value.
        if (m->property) {
          d.is_place = true;
          d.place = Place{};
          d.place.kind = Place::kProp;
          d.place.type = NamedType(Lower(m->result), ft);
          d.place.member = m;
          d.place.a = obj;
          if (!m->params.empty()) {
            Expect(Tok::kLBrack);
            Ex idx = Coerce(ParseExpr(), t_int_, ft);
            d.place.index_reg = ToReg(idx);
            Expect(Tok::kRBrack);
          }
        } else {
          d.is_place = false;
          d.value = CallMember(*m, obj, type->cls, ft, false);
        }
        continue;
      }
      Fail("Record or object required before '.'", at);
    }
    return;
  }
}

// args -> '(' expr {',' expr} ')'   (each as its parameter takes it)
void Compiler::CompileArgs(const std::vector<const Type*>& types,
                           const std::vector<ParamMode>& modes, int base, const Token& at,
                           const std::string& name, bool parens_already) {
  // Arguments go into consecutive registers base + 1 .. base + n. Before each argument, next_reg
  // is set to its slot, so the slot is taken first and the argument's temporaries lie above it.
  const std::size_t n = types.size();
  bool parens = parens_already;
  if (!parens && Is(Tok::kLParen)) {
    Next();
    parens = true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    // A missing '(' or an early ')' means too few arguments. A routine with no parameters needs no
    // parentheses.
    if (!parens || Is(Tok::kRParen)) Fail("Not enough actual parameters for '" + name + "'", at);
    if (i) Expect(Tok::kComma);
    rc_->next_reg = base + 1 + static_cast<int>(i);
    const int slot = Temp();
    const Token& pt = Cur();
    const Type* pty = types[i];
    if (modes[i] == ParamMode::kVar || modes[i] == ParamMode::kOut) {
      if (!Is(Tok::kIdent)) Fail("Variable required", pt);
      Designator d = ParseDesignator(false);
      if (!d.is_place) Fail("Variable required", pt);
      const Type* vt = d.place.type;
      // A var argument must have the parameter's type: the same Type object, or the same kind with
      // the same representation (bits, signedness, real size). Distinct enum, record and static
      // array types never count as the same, and dynamic arrays must also be assignable.
      const bool same =
          vt == pty || (vt->kind == pty->kind && vt->kind != TypeKind::kEnum &&
                        vt->kind != TypeKind::kRecord && vt->kind != TypeKind::kStaticArray &&
                        (vt->kind != TypeKind::kInteger ||
                         (vt->bits == pty->bits && vt->is_unsigned == pty->is_unsigned)) &&
                        (vt->kind != TypeKind::kReal || vt->real_size == pty->real_size) &&
                        (vt->kind != TypeKind::kDynArray || Assignable(vt, pty)));
      const bool open_ok = pty->kind == TypeKind::kOpenArray && Assignable(vt, pty);
      if (!same && !open_ok)
        Fail("Types of actual and formal var parameters must be identical", pt);
      // The slot gets a reference to the variable.
      const int r = RefTo(d.place, pt);
      if (r != slot) Emit(Op::kMovO, slot, r);
    } else if (pty->kind == TypeKind::kArrayOfConst) {
      // `array of const` takes a bracketed list, and each item becomes two elements, a kind code
      // and then the value, so [1, 'ab'] gives 0, 1, 2, 'ab'.
      Expect(Tok::kLBrack);
      std::vector<Ex> items;
      const int arr = slot;
      rc_->next_reg = slot + 1;
      std::vector<std::pair<int, int>> parts;  // (code, reg)
      while (!Is(Tok::kRBrack)) {
        if (!items.empty()) Expect(Tok::kComma);
        const Token& et = Cur();
        Ex v = ParseExpr();
        int code;
        switch (v.type->kind) {
          case TypeKind::kInteger:
          case TypeKind::kEnum:
            code = 0;
            break;
          case TypeKind::kReal:
            code = 1;
            break;
          case TypeKind::kString:
            code = 2;
            break;
          case TypeKind::kChar:
            code = 3;
            break;
          case TypeKind::kBoolean:
            code = 4;
            break;
          default:
            Fail("This value cannot be passed in an array of const", et);
        }
        const int r = ToReg(v);
        parts.emplace_back(code, r);
        items.push_back(v);
      }
      Expect(Tok::kRBrack);
      const int tmp = Temp();
      const int idx = Temp();
      Emit(Op::kNewArr, tmp, static_cast<int>(parts.size() * 2));
      int k = 0;
      for (auto& [code, r] : parts) {
        Emit(Op::kLoadK, idx, k++, 0);
        // The code is loaded into the next free register, which Temp then hands out as codereg; it
        // is freed again after each item.
        Emit(Op::kLoadK, rc_->next_reg, code, 0);
        const int codereg = Temp();
        Emit(Op::kSetE, tmp, idx, codereg);
        Emit(Op::kLoadK, idx, k++, 0);
        // String values are stored with the managed form of the element store.
        Emit(code == 2 ? Op::kSetEO : Op::kSetE, tmp, idx, r);
        rc_->next_reg = codereg;
      }
      Emit(Op::kMovO, arr, tmp);
    } else if (pty->kind == TypeKind::kOpenArray && Is(Tok::kLBrack)) {
      Next();
      rc_->next_reg = slot + 1;
      std::vector<int> regs;
      while (!Is(Tok::kRBrack)) {
        if (!regs.empty()) Expect(Tok::kComma);
        const Token& et = Cur();
        Ex v = Coerce(ParseExpr(), pty->elem, et);
        if (pty->elem->IsAggregate()) Fail("Open array constructors take simple values", et);
        regs.push_back(ToReg(v));
      }
      Expect(Tok::kRBrack);
      const int tmp = Temp(), idx = Temp();
      Emit(Op::kNewArr, tmp, static_cast<int>(regs.size()));
      for (std::size_t k = 0; k < regs.size(); ++k) {
        Emit(Op::kLoadK, idx, static_cast<int>(k), 0);
        Emit(pty->elem->IsManaged() ? Op::kSetEO : Op::kSetE, tmp, idx, regs[k]);
      }
      Emit(Op::kMovO, slot, tmp);
    } else {
      // An ordinary value argument is coerced with for_param set.
      Ex v = Coerce(ParseExpr(), pty, pt, true);
      const int r = ToReg(v);
      // An aggregate passed by value is cloned unless it is fresh, so the callee's changes never
      // reach the caller's variable.
      if ((pty->IsAggregate() || pty->kind == TypeKind::kOpenArray) &&
          modes[i] == ParamMode::kValue && !v.fresh) {
        Emit(Op::kClone, slot, r);
      } else if (r != slot && !(v.temp && RetargetLast(r, slot))) {
        Emit(pty->IsManaged() ? Op::kMovO : Op::kMov, slot, r);
      }
      // A Single parameter is rounded to single precision in its slot.
      if (pty->kind == TypeKind::kReal && pty->real_size == 4) Emit(Op::kSingle, slot, slot);
      // An integer parameter narrower than 32 bits, or Cardinal, or an Integer given a wide value,
      // is truncated to the parameter's width, so passing 300 to a Byte gives 44.
      if (pty->kind == TypeKind::kInteger &&
          (pty->bits < 32 || (pty->bits == 32 && (pty->is_unsigned || Wide(v.type)))))
        Emit(Op::kTrunc, slot, slot, pty->is_unsigned ? -pty->bits : pty->bits);
    }
    rc_->next_reg = slot + 1;
  }
  if (parens) {
    if (!Is(Tok::kRParen)) Fail("Too many actual parameters for '" + name + "'", Cur());
    Next();
  }
  // Every argument slot stays reserved until the caller sets next_reg after the call.
  rc_->next_reg = base + 1 + static_cast<int>(n);
}

// call -> IDENT [args]   (a script or host routine)
Ex Compiler::CallRoutine(FuncDecl& d, const Token& at, std::optional<int> self_reg) {
  (void)self_reg;
  // base receives the result, and the arguments follow it.
  const int base = Temp();
  CompileArgs(d.ptypes, d.pmodes, base, at, at.text, false);
  if (d.host >= 0) {
    Emit(Op::kCallH, d.host, base);
  } else {
    // c is the caller's level minus the callee's level, plus one: a routine declared inside the
    // caller gives 0, and a routine declared beside the caller gives 1.
    Emit(Op::kCall, d.index, base, rc_->level - d.level + 1);
  }
  // After the call, only the result register stays taken.
  rc_->next_reg = base + 1;
  Ex e;
  e.type = d.result ? d.result : t_void_;
  e.reg = base;
  e.temp = true;
  // A call's result is a new value, so passing it by value needs no clone.
  e.fresh = true;
  return e;
}

// method_call -> IDENT [args]   (after '.' on an object or class)
Ex Compiler::CallMember(const MemberInfo& m, int self_reg, const ClassInfo* cls, const Token& at,
                        bool constructor) {
  const int base = Temp();
  // self comes right after base, so the method's arguments fill the registers from self + 1 on.
  // For a constructor self is nil; otherwise it holds the object.
  const int self = Temp();
  if (constructor)
    Emit(Op::kLoadNil, self);
  else
    Emit(Op::kMovO, self, self_reg);
  std::vector<const Type*> types;
  std::vector<ParamMode> modes;
  // The member's parameter types are type names, with a `var ` prefix for var parameters, and they
  // are resolved in the script's scope.
  for (const char* p : m.params) {
    std::string s = p;
    ParamMode mode = ParamMode::kValue;
    if (s.rfind("var ", 0) == 0) {
      mode = ParamMode::kVar;
      s = s.substr(4);
    }
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    types.push_back(NamedType(s, at));
    modes.push_back(mode);
  }
  if (m.property) {
    // A getter: its index (if any) was parsed by the caller into index_reg.
    rc_->next_reg = self + 1;
  } else {
    CompileArgs(types, modes, self, at, m.name, false);
  }
  // c is the argument count, and a constructor also carries its class id in pad.
  const int call =
      Emit(Op::kCallM, static_cast<int>(m.method), base, static_cast<int>(types.size()));
  if (constructor) PatchPad(call, static_cast<std::uint16_t>(cls->id));
  rc_->next_reg = base + 1;
  Ex e;
  std::string rn = m.result;
  for (auto& ch : rn) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // A constructor gives its class. Any other member gives its result type by name, or void when it
  // has no result.
  e.type = constructor ? ClassType(cls) : (rn.empty() ? t_void_ : NamedType(rn, at));
  e.reg = base;
  e.temp = true;
  e.fresh = true;
  return e;
}

// arg_list -> [ '(' [expr {',' expr}] ')' ]
std::vector<Ex> Compiler::ParseArgList(const Token& at, std::size_t min_args, std::size_t max_args,
                                       const std::string& name) {
  std::vector<Ex> args;
  // The parentheses are optional, so `Now` and `Now()` both give no arguments. A count outside
  // min..max fails.
  if (Accept(Tok::kLParen)) {
    if (!Is(Tok::kRParen)) {
      do {
        args.push_back(ParseExpr());
      } while (Accept(Tok::kComma));
    }
    Expect(Tok::kRParen);
  }
  if (args.size() < min_args) Fail("Not enough actual parameters for '" + name + "'", at);
  if (args.size() > max_args) Fail("Too many actual parameters for '" + name + "'", at);
  return args;
}

namespace {

// Argument and result types of the built-ins that only convert their
// arguments and call their run-time part.
enum class Conv { kString, kReal, kInt64, kInt, kBool, kChar, kNone };

// Describes a built-in that compiles in a uniform way: how each argument is converted and what the
// result is.
struct SimpleRoutine {
  Builtin id;
  std::vector<Conv> args;
  Conv result;  // kNone: a procedure
};

const std::vector<SimpleRoutine>& SimpleRoutines() {
  using B = Builtin;
  using C = Conv;
  // The table is a function-local static, built on first use.
  static const std::vector<SimpleRoutine> rows = {
      {B::kIntToStr, {C::kInt64}, C::kString},
      {B::kBoolToStr, {C::kBool}, C::kString},
      {B::kStrToInt, {C::kString}, C::kInt64},
      {B::kStrToIntDef, {C::kString, C::kInt64}, C::kInt64},
      {B::kFloatToStr, {C::kReal}, C::kString},
      {B::kStrToFloat, {C::kString}, C::kReal},
      {B::kIntToHex, {C::kInt64, C::kInt}, C::kString},
      {B::kPos, {C::kString, C::kString}, C::kInt},
      {B::kUpperCase, {C::kString}, C::kString},
      {B::kLowerCase, {C::kString}, C::kString},
      {B::kTrim, {C::kString}, C::kString},
      {B::kTrimLeft, {C::kString}, C::kString},
      {B::kTrimRight, {C::kString}, C::kString},
      {B::kStringOfChar, {C::kChar, C::kInt64}, C::kString},
      {B::kSqrt, {C::kReal}, C::kReal},
      {B::kRound, {C::kReal}, C::kInt64},
      {B::kTrunc, {C::kReal}, C::kInt64},
      {B::kInt, {C::kReal}, C::kReal},
      {B::kFrac, {C::kReal}, C::kReal},
      {B::kSin, {C::kReal}, C::kReal},
      {B::kCos, {C::kReal}, C::kReal},
      {B::kArcTan, {C::kReal}, C::kReal},
      {B::kExp, {C::kReal}, C::kReal},
      {B::kLn, {C::kReal}, C::kReal},
      {B::kPower, {C::kReal, C::kReal}, C::kReal},
      {B::kNow, {}, C::kReal},
      {B::kDate, {}, C::kReal},
      {B::kTime, {}, C::kReal},
      {B::kFormatDateTime, {C::kString, C::kReal}, C::kString},
      {B::kDateToStr, {C::kReal}, C::kString},
      {B::kTimeToStr, {C::kReal}, C::kString},
      {B::kSleep, {C::kInt64}, C::kNone},
  };
  return rows;
}

}  // namespace

// simple_builtin -> IDENT [ '(' expr {',' expr} ')' ]   (arguments as its row says)
Ex Compiler::SimpleBuiltin(Builtin which, const Token& at, bool& handled) {
  const auto& rows = SimpleRoutines();
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [which](const SimpleRoutine& r) { return r.id == which; });
  // handled tells Intrinsic whether there is a row; without one, nothing has been parsed.
  handled = row != rows.end();
  if (!handled) return Ex{};
  auto type = [this](Conv c) -> const Type* {
    switch (c) {
      case Conv::kString:
        return t_string_;
      case Conv::kReal:
        return t_real_;
      case Conv::kInt64:
        return t_int64_;
      case Conv::kInt:
        return t_int_;
      case Conv::kBool:
        return t_bool_;
      case Conv::kChar:
        return t_char_;
      case Conv::kNone:
        break;
    }
    return t_void_;
  };
  // Exactly as many arguments as the row lists, each coerced to its row's type, so IntToStr(5)
  // passes 5 as an Int64.
  auto a = ParseArgList(at, row->args.size(), row->args.size(), at.text);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = Coerce(a[i], type(row->args[i]), at);
  return CallBuiltinOp(which, type(row->result), std::move(a));
}

// builtin_call -> IDENT [ '(' ... ')' ]   (each built-in reads its own arguments)
Ex Compiler::Intrinsic(Builtin which, const Token& at) {
  const std::string name = at.text;
  // ref_arg parses a variable argument, leaves a reference to it in out.reg, hands its type back
  // through `type` and returns its place.
  auto ref_arg = [&](Ex& out, const Type** type) {
    const Token& vt = Cur();
    Designator d = ParseDesignator(false);
    if (!d.is_place) Fail("Variable required", vt);
    *type = d.place.type;
    out.type = t_void_;
    out.reg = RefTo(d.place, vt);
    return d.place;
  };
  {
    // The table-driven built-ins are tried first.
    bool handled = false;
    Ex simple = SimpleBuiltin(which, at, handled);
    if (handled) return simple;
  }
  Ex e;
  switch (which) {
    case Builtin::kFormat: {
      // Format requires parentheses, and its arguments compile as a const string and an array of
      // const into base + 1 and base + 2.
      Expect(Tok::kLParen);
      const int base = Temp();
      CompileArgs({t_string_, t_aoc_}, {ParamMode::kConst, ParamMode::kConst}, base, at, name,
                  true);
      Emit(Op::kCallB, static_cast<int>(Builtin::kFormat), base, 2);
      rc_->next_reg = base + 1;
      e.type = t_string_;
      e.reg = base;
      e.temp = true;
      e.fresh = true;
      return e;
    }
    case Builtin::kLength: {
      auto a = ParseArgList(at, 1, 1, name);
      const Type* t = a[0].type;
      if (IsStrLike(t)) {
        // The length of a constant string or Char folds: Length('abc') is 3, and any Char gives 1.
        if (a[0].is_const) {
          e.is_const = true;
          e.type = t_int_;
          e.cv.i = t->kind == TypeKind::kChar ? 1 : static_cast<std::int64_t>(a[0].cv.s.size());
          return e;
        }
        a[0] = Coerce(a[0], t_string_, at);
        return CallBuiltinOp(Builtin::kLengthS, t_int_, a);
      }
      // A static array's length is its element count, known while compiling.
      if (t->kind == TypeKind::kStaticArray) {
        e.is_const = true;
        e.type = t_int_;
        e.cv.i = t->Count();
        return e;
      }
      if (t->kind == TypeKind::kDynArray || t->kind == TypeKind::kOpenArray) {
        const int r = ToReg(a[0]);
        const int t2 = Temp();
        Emit(Op::kLen, t2, r);
        e.type = t_int_;
        e.reg = t2;
        e.temp = true;
        return e;
      }
      Fail("Length needs a string or an array", at);
    }
    case Builtin::kLow:
    case Builtin::kHigh: {
      Expect(Tok::kLParen);
      const Type* t = nullptr;
      Ex v;
      if (Is(Tok::kIdent)) {
        const Symbol* s = Lookup(Cur().lower);
        // A type name alone in the parentheses, as in High(Byte), is taken as the type; anything
        // else is parsed as an expression.
        if (s && s->kind == Symbol::kType && Peek().kind == Tok::kRParen) {
          t = s->type;
          Next();
        }
      }
      if (!t) {
        v = ParseExpr();
        t = v.type;
      }
      Expect(Tok::kRParen);
      const bool low = which == Builtin::kLow;
      if (t->IsOrdinal() || t->kind == TypeKind::kStaticArray) {
        e.is_const = true;
        e.type = t->kind == TypeKind::kStaticArray ? t->index : t;
        // Integer bounds come back as Integer, or as Int64 for 64-bit types, so High(Byte) is the
        // Integer 255.
        if (e.type->kind == TypeKind::kInteger) e.type = e.type->bits == 64 ? t_int64_ : t_int_;
        // For a static array, the bounds are those of its index range: High of array[3..7] is 7.
        e.cv.i = low ? t->lo : t->hi;
        return e;
      }
      if (t->kind == TypeKind::kDynArray || t->kind == TypeKind::kOpenArray) {
        // Dynamic and open arrays start at 0, and High is Length - 1, which is -1 for an empty
        // array.
        if (low) {
          e.is_const = true;
          e.type = t_int_;
          return e;
        }
        const int r = ToReg(v);
        const int t2 = Temp();
        Emit(Op::kLen, t2, r);
        Emit(Op::kSubKI, t2, t2, 1);
        e.type = t_int_;
        e.reg = t2;
        e.temp = true;
        return e;
      }
      if (t->kind == TypeKind::kString) {
        // Strings start at 1, and High is their length.
        if (low) {
          e.is_const = true;
          e.type = t_int_;
          e.cv.i = 1;
          return e;
        }
        std::vector<Ex> a{v};
        return CallBuiltinOp(Builtin::kLengthS, t_int_, a);
      }
      Fail("Low and High need an ordinal, an array or a string", at);
    }
    case Builtin::kSetLength: {
      Expect(Tok::kLParen);
      Ex r;
      const Type* t;
      ref_arg(r, &t);
      Expect(Tok::kComma);
      const Token& nt = Cur();
      Ex n = Coerce(ParseExpr(), t_int64_, nt);
      Expect(Tok::kRParen);
      if (t->kind == TypeKind::kString) {
        CallBuiltinOp(Builtin::kSetLengthS, t_void_, {r, n});
      } else if (t->kind == TypeKind::kDynArray) {
        // The element layout goes in the extra operand, or -1 when the elements are not
        // aggregates.
        CallBuiltinOp(Builtin::kSetLengthA, t_void_, {r, n},
                      t->elem->IsAggregate() ? LayoutOf(t->elem) : -1);
      } else {
        Fail("SetLength needs a string or dynamic array variable", at);
      }
      e.type = t_void_;
      return e;
    }
    case Builtin::kCopy: {
      auto a = ParseArgList(at, 2, 3, name);
      a[0] = Coerce(a[0], t_string_, at);
      a[1] = Coerce(a[1], t_int64_, at);
      // With two arguments the count defaults to INT32_MAX, so Copy(s, 3) takes everything from
      // position 3 on.
      if (a.size() == 2) {
        Ex m;
        m.is_const = true;
        m.type = t_int64_;
        m.cv.i = INT32_MAX;
        a.push_back(m);
      }
      a[2] = Coerce(a[2], t_int64_, at);
      return CallBuiltinOp(Builtin::kCopy, t_string_, a);
    }
    case Builtin::kDelete: {
      Expect(Tok::kLParen);
      Ex r;
      const Type* t;
      ref_arg(r, &t);
      if (t->kind != TypeKind::kString) Fail("String variable expected", at);
      Expect(Tok::kComma);
      Ex i = Coerce(ParseExpr(), t_int64_, at);
      Expect(Tok::kComma);
      Ex n = Coerce(ParseExpr(), t_int64_, at);
      Expect(Tok::kRParen);
      CallBuiltinOp(Builtin::kDelete, t_void_, {r, i, n});
      e.type = t_void_;
      return e;
    }
    case Builtin::kInsert: {
      Expect(Tok::kLParen);
      Ex src = Coerce(ParseExpr(), t_string_, at);
      // The source string is put in a register before the variable's reference is taken.
      ToReg(src);
      Expect(Tok::kComma);
      Ex r;
      const Type* t;
      ref_arg(r, &t);
      if (t->kind != TypeKind::kString) Fail("String variable expected", at);
      Expect(Tok::kComma);
      Ex i = Coerce(ParseExpr(), t_int64_, at);
      Expect(Tok::kRParen);
      CallBuiltinOp(Builtin::kInsert, t_void_, {src, r, i});
      e.type = t_void_;
      return e;
    }
    case Builtin::kChr:
    case Builtin::kOrd: {
      auto a = ParseArgList(at, 1, 1, name);
      e = a[0];
      // Chr and Ord accept a one-character string constant as a Char.
      if (e.type->kind == TypeKind::kString && e.is_const && e.cv.s.size() == 1)
        e = Coerce(e, t_char_, at);
      if (!e.type->IsOrdinal()) Fail("Ordinal value expected", at);
      if (which == Builtin::kChr) {
        // Chr keeps the low 8 bits, so Chr(300) gives code 44.
        if (e.is_const)
          e.cv.i &= 0xff;
        else {
          const int t = Temp();
          Emit(Op::kTrunc, t, e.reg, -8);
          e.reg = t;
          e.temp = true;
        }
        e.type = t_char_;
      } else {
        // Ord gives Int64 for wide integers and Integer for everything else.
        e.type = Wide(e.type) && IsIntType(e.type) ? t_int64_ : t_int_;
      }
      return e;
    }
    case Builtin::kInc:
    case Builtin::kDec:
    case Builtin::kInclude:
    case Builtin::kExclude: {
      Expect(Tok::kLParen);
      const Token& vt = Cur();
      Designator d = ParseDesignator(false);
      if (!d.is_place) Fail("Variable required", vt);
      if (d.place.readonly) Fail("Cannot assign to a constant", vt);
      const Type* t = d.place.type;
      // Include and Exclude load the set, add or remove a one-element set and store the result
      // back, so Include(s, 3) works like s := s + [3].
      if (which == Builtin::kInclude || which == Builtin::kExclude) {
        if (t->kind != TypeKind::kSet) Fail("Set variable expected", vt);
        Expect(Tok::kComma);
        Ex x = ParseExpr();
        Expect(Tok::kRParen);
        Ex cur = LoadPlace(d.place);
        Ex one;
        one.is_const = true;
        one.type = pool_->Make(TypeKind::kSet);
        if (!x.is_const) {
          const int sreg = Temp();
          Emit(Op::kSetMake, sreg);
          Emit(Op::kSetAdd, sreg, ToReg(x));
          one.is_const = false;
          one.reg = sreg;
          one.temp = true;
        } else {
          // A constant element is masked to 0..255.
          one.cv.set.set(static_cast<std::size_t>(x.cv.i & 255));
        }
        Ex res = Binary(which == Builtin::kInclude ? Tok::kPlus : Tok::kMinus, cur, one, vt);
        res.type = t;
        StorePlace(d.place, ToReg(res));
        e.type = t_void_;
        return e;
      }
      if (!t->IsOrdinal()) Fail("Ordinal variable expected", vt);
      Ex by;
      by.is_const = true;
      by.type = t_int_;
      by.cv.i = 1;
      // The step is 1 unless given; a given step is taken as Int64.
      if (Accept(Tok::kComma)) by = Coerce(ParseExpr(), t_int64_, vt);
      Expect(Tok::kRParen);
      Ex cur = LoadPlace(d.place);
      Ex cur_typed = cur;
      // The arithmetic is done as Integer or Int64 whatever the variable's type, and narrow types
      // are truncated afterwards, so Inc of a Byte holding 255 gives 0.
      cur_typed.type = Wide(t) && IsIntType(t) ? t_int64_ : t_int_;
      Ex res = Binary(which == Builtin::kInc ? Tok::kPlus : Tok::kMinus, cur_typed, by, vt);
      int r = ToReg(res);
      if ((IsIntType(t) && (t->bits < 32 || (t->bits == 32 && t->is_unsigned))) ||
          t->kind == TypeKind::kChar) {
        Emit(Op::kTrunc, r, r,
             t->kind == TypeKind::kChar ? -8 : (t->is_unsigned ? -t->bits : t->bits));
      }
      // A register variable is written directly, possibly by retargeting the instruction that
      // computed the new value. Other places go through StorePlace.
      if (d.place.kind == Place::kReg) {
        if (!(res.temp && RetargetLast(r, d.place.a))) Emit(Op::kMov, d.place.a, r);
      } else {
        StorePlace(d.place, r);
      }
      e.type = t_void_;
      return e;
    }
    case Builtin::kSucc:
    case Builtin::kPred: {
      auto a = ParseArgList(at, 1, 1, name);
      const Type* t = a[0].type;
      if (!t->IsOrdinal()) Fail("Ordinal value expected", at);
      Ex one;
      one.is_const = true;
      one.type = t_int_;
      one.cv.i = 1;
      Ex v = a[0];
      // Succ and Pred add or subtract 1 as integers, and a non-integer ordinal is given its own
      // type back, so Succ of an enum value is still of that enum.
      v.type = IsIntType(t) ? t : t_int_;
      Ex r = Binary(which == Builtin::kSucc ? Tok::kPlus : Tok::kMinus, v, one, at);
      r.type = IsIntType(t) ? r.type : t;
      return r;
    }
    case Builtin::kAbs: {
      auto a = ParseArgList(at, 1, 1, name);
      if (IsIntType(a[0].type)) {
        const bool wide = Wide(a[0].type);
        if (a[0].is_const) {
          e = a[0];
          // A constant's magnitude is taken in unsigned arithmetic, so negation cannot overflow;
          // Abs(-2147483648) gives 2147483648, typed Int64.
          const auto magnitude = e.cv.i < 0 ? 0 - static_cast<std::uint64_t>(e.cv.i)
                                            : static_cast<std::uint64_t>(e.cv.i);
          // A constant keeps its value, in an Int64 when it needs one.
          e.cv.i = static_cast<std::int64_t>(magnitude);
          if (!wide && e.cv.i > INT32_MAX) e.type = t_int64_;
          return e;
        }
        // Abs of the lowest Integer wraps to itself like every 32-bit result.
        e = CallBuiltinOp(Builtin::kAbsI, wide ? t_int64_ : t_int_, a);
        if (!wide) Emit(Op::kTrunc, e.reg, e.reg, 32);
        return e;
      }
      // Any non-integer argument is taken as a real.
      a[0] = Coerce(a[0], t_real_, at);
      return CallBuiltinOp(Builtin::kAbsF, t_real_, a);
    }
    case Builtin::kSqr: {
      auto a = ParseArgList(at, 1, 1, name);
      // ToReg puts the value in a register first, so the multiplication reads that one register
      // twice instead of evaluating the argument twice.
      if (!IsIntType(a[0].type)) a[0] = Coerce(a[0], t_real_, at);
      Ex x = a[0];
      ToReg(x);
      return Binary(Tok::kStar, x, x, at);
    }
    case Builtin::kPi:
      ParseArgList(at, 0, 0, name);
      e.is_const = true;
      e.type = t_real_;
      e.cv.d = 3.14159265358979323846;
      return e;
    case Builtin::kOdd: {
      auto a = ParseArgList(at, 1, 1, name);
      if (!IsIntType(a[0].type)) Fail("Integer expected", at);
      // Odd folds for a constant. Otherwise it is the value `and` 1, retyped as Boolean.
      if (a[0].is_const) {
        e.is_const = true;
        e.type = t_bool_;
        e.cv.i = a[0].cv.i & 1;
        return e;
      }
      Ex one;
      one.is_const = true;
      one.type = t_int_;
      one.cv.i = 1;
      e = Binary(Tok::kAnd, a[0], one, at);
      e.type = t_bool_;
      return e;
    }
    case Builtin::kMin:
    case Builtin::kMax: {
      auto a = ParseArgList(at, 2, 2, name);
      if (IsIntType(a[0].type) && IsIntType(a[1].type)) {
        // Min and Max of two integers stay integers, Int64 if either is wide; any other pair is
        // compared as reals.
        const Type* rt = Wide(a[0].type) || Wide(a[1].type) ? t_int64_ : t_int_;
        return CallBuiltinOp(which == Builtin::kMin ? Builtin::kMinI : Builtin::kMaxI, rt, a);
      }
      a[0] = Coerce(a[0], t_real_, at);
      a[1] = Coerce(a[1], t_real_, at);
      return CallBuiltinOp(which == Builtin::kMin ? Builtin::kMinF : Builtin::kMaxF, t_real_, a);
    }
    case Builtin::kAssigned: {
      auto a = ParseArgList(at, 1, 1, name);
      const Type* t = a[0].type;
      if (t->kind != TypeKind::kClass && t->kind != TypeKind::kDynArray &&
          t->kind != TypeKind::kNil)
        Fail("Object or array expected", at);
      const int r = ToReg(a[0]);
      const int t2 = Temp();
      // Assigned compares the value with the constant 0.
      Emit(Op::kNeKI, t2, r, 0);
      e.type = t_bool_;
      e.reg = t2;
      e.temp = true;
      return e;
    }
    case Builtin::kExit: {
      // Exit(value) first assigns the value to the function's result, then leaves.
      if (Accept(Tok::kLParen)) {
        if (!rc_->decl || !rc_->decl->result)
          Fail("Exit with a value is only possible in a function", at);
        const Token& vt = Cur();
        Ex v = ParseExpr();
        Expect(Tok::kRParen);
        Place res;
        res.kind = Place::kReg;
        res.a = 0;
        res.type = rc_->decl->result;
        AssignTo(res, v, vt);
      }
      EmitExit();
      e.type = t_void_;
      return e;
    }
    case Builtin::kBreak:
    case Builtin::kContinue:
      EmitLoopJump(which == Builtin::kBreak, at);
      e.type = t_void_;
      return e;
    default:
      break;
  }
  Fail("Unknown routine", at);
}

// assign_or_call -> designator [':=' expr]
void Compiler::ParseAssignOrCall() {
  const Token& at = Cur();
  // `s := s + x` on a string variable appends in place.
  if (Peek().kind == Tok::kAssign && Peek(2).kind == Tok::kIdent && Peek(2).lower == at.lower &&
      Peek(3).kind == Tok::kPlus && withs_.empty()) {
    // The shortcut applies only to a string variable of this routine that is not a var parameter,
    // and only with no with statement in force, because a with field of the same name would
    // otherwise stand for a different place.
    const Symbol* s = Lookup(at.lower);
    if (s && s->kind == Symbol::kVar && s->type->kind == TypeKind::kString && !s->is_ref &&
        s->level == rc_->level) {
      Next();
      Next();
      Next();
      // Each `+ term` is appended in turn, so s := s + a + b appends a, then b. Only string or
      // Char terms are accepted.
      while (Accept(Tok::kPlus)) {
        const Token& tt = Cur();
        Ex x = ParseTerm();
        if (!IsStrLike(x.type))
          Fail("Incompatible types: 'String' and '" + TypeName(x.type) + "'", tt);
        x = Coerce(x, t_string_, tt);
        Emit(Op::kAppend, s->slot, ToReg(x));
        rc_->next_reg = rc_->floor;
      }
      // Anything else after the appended terms, such as `* 2`, fails, because the statement must
      // end there.
      if (!Is(Tok::kSemi) && !Is(Tok::kEnd) && !Is(Tok::kElse) && !Is(Tok::kUntil) &&
          !Is(Tok::kExcept) && !Is(Tok::kFinally))
        Fail("';' expected but " + std::string(TokName(Cur().kind)) + " found");
      return;
    }
  }
  // Otherwise the statement is a designator: an assignment when `:=` follows, and a call when it
  // does not.
  Designator d = ParseDesignator(true);
  if (Is(Tok::kAssign)) {
    if (!d.is_place) Fail("Left side cannot be assigned to", at);
    Next();
    const Token& vt = Cur();
    Ex v = ParseExpr();
    AssignTo(d.place, v, vt);
    return;
  }
  // A place on its own, such as a variable or property, is not a statement.
  if (d.is_place) {
    if (d.place.kind == Place::kProp) Fail("Statement expected", at);
    Fail("Statement expected but expression found", at);
  }
}

}  // namespace qm::script::compiler
