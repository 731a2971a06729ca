/*
 * Sets up the compiler's symbol environment and compiles one script program. MakeBasicTypes
 * creates the built-in types, fills a system scope with lowercase type, class, constant and
 * intrinsic names, then opens a program scope. RegisterHosts and RegisterVars add host routines
 * and host variables to the innermost scope. CompileProgram parses a 'program Name;' header,
 * declarations and a main block, then moves the compiled functions into the output. CompileTokens
 * runs these steps in that order, so host names are visible while the script body is parsed.
 */
#include "script/engine/compiler.h"

#include "script/engine/compiler_internal.h"

namespace qm::script {

// Renders a type for messages: null gives "?", a named type returns its own name, and an unnamed
// type is built from its kind, recursing into base or elem; e.g. unnamed lo 1, hi 3 over Integer
// gives "array[1..3] of Integer".
std::string TypeName(const Type* t) {
  if (!t) return "?";
  if (!t->name.empty()) return t->name;
  switch (t->kind) {
    case TypeKind::kInteger:
      return "Integer";
    case TypeKind::kBoolean:
      return "Boolean";
    case TypeKind::kChar:
      return "Char";
    case TypeKind::kEnum:
      return "enumeration";
    case TypeKind::kReal:
      return "Double";
    case TypeKind::kString:
      return "String";
    case TypeKind::kSet:
      return "set of " + TypeName(t->base);
    case TypeKind::kStaticArray:
      return "array[" + std::to_string(t->lo) + ".." + std::to_string(t->hi) + "] of " +
             TypeName(t->elem);
    case TypeKind::kDynArray:
      return "array of " + TypeName(t->elem);
    case TypeKind::kOpenArray:
      return "array of " + TypeName(t->elem);
    case TypeKind::kRecord:
      return "record";
    case TypeKind::kClass:
      return t->cls ? t->cls->name : "class";
    case TypeKind::kNil:
      return "nil";
    case TypeKind::kVoid:
      return "no value";
    case TypeKind::kArrayOfConst:
      return "array of const";
  }
  return "?";
}

namespace compiler {

// Built once on first call as a function-local static. Builtins whose script name is null are
// skipped, so they get no name a script can call.
const std::vector<std::pair<const char*, Builtin>>& IntrinsicNames() {
  static const std::vector<std::pair<const char*, Builtin>> v = [] {
    std::vector<std::pair<const char*, Builtin>> names;
    auto add = [&names](const char* script_name, Builtin id) {
      if (script_name) names.emplace_back(script_name, id);
    };
#define QM_BUILTIN_NAME(name, script_name) add(script_name, Builtin::k##name);
    QM_BUILTINS(QM_BUILTIN_NAME)
#undef QM_BUILTIN_NAME
    return names;
  }();
  return v;
}

void Compiler::MakeBasicTypes() {
  t_int_ = MakeInt("Integer", INT32_MIN, INT32_MAX, 32, false);
  t_int64_ = MakeInt("Int64", INT64_MIN, INT64_MAX, 64, false);
  t_cardinal_ = MakeInt("Cardinal", 0, UINT32_MAX, 32, true);
  t_byte_ = MakeInt("Byte", 0, 255, 8, true);
  t_word_ = MakeInt("Word", 0, 65535, 16, true);
  t_shortint_ = MakeInt("ShortInt", -128, 127, 8, false);
  t_smallint_ = MakeInt("SmallInt", -32768, 32767, 16, false);
  Type* b = pool_->Make(TypeKind::kBoolean, "Boolean");
  b->lo = 0;
  b->hi = 1;
  t_bool_ = b;
  Type* c = pool_->Make(TypeKind::kChar, "Char");
  c->lo = 0;
  c->hi = 255;
  t_char_ = c;
  t_real_ = pool_->Make(TypeKind::kReal, "Double");
  // Single shares kReal with Double and differs only in real_size 4; Double keeps the pool's
  // default size.
  Type* s = pool_->Make(TypeKind::kReal, "Single");
  s->real_size = 4;
  t_single_ = s;
  t_string_ = pool_->Make(TypeKind::kString, "String");
  t_void_ = pool_->Make(TypeKind::kVoid);
  t_nil_ = pool_->Make(TypeKind::kNil, "nil");
  t_aoc_ = pool_->Make(TypeKind::kArrayOfConst);

  scopes_.emplace_back();  // the system scope
  auto type_sym = [&](const char* name, const Type* t) {
    Symbol sym;
    sym.kind = Symbol::kType;
    sym.type = t;
    scopes_.back()[name] = sym;
  };
  // Keys are stored lowercase, so names must be lowercased before Lookup, as RegisterVars does.
  // Aliases share one Type object, e.g. "longint" and "integer" both map to t_int_.
  type_sym("integer", t_int_);
  type_sym("longint", t_int_);
  type_sym("int64", t_int64_);
  type_sym("cardinal", t_cardinal_);
  type_sym("longword", t_cardinal_);
  type_sym("byte", t_byte_);
  type_sym("word", t_word_);
  type_sym("shortint", t_shortint_);
  type_sym("smallint", t_smallint_);
  type_sym("boolean", t_bool_);
  type_sym("char", t_char_);
  type_sym("string", t_string_);
  type_sym("ansistring", t_string_);
  type_sym("double", t_real_);
  type_sym("extended", t_real_);
  type_sym("real", t_real_);
  type_sym("tdatetime", t_real_);
  type_sym("single", t_single_);
  // Each registered class gets exactly one Type, cached in class_types_ and entered under its
  // lowercased name.
  for (const ClassInfo* ci : AllClasses()) {
    Type* t = pool_->Make(TypeKind::kClass, ci->name);
    t->cls = ci;
    class_types_[ci] = t;
    std::string lower = ci->name;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    Symbol sym;
    sym.kind = Symbol::kClassType;
    sym.type = t;
    scopes_.back()[lower] = sym;
  }
  {
    Symbol sym;
    sym.kind = Symbol::kClassType;
    sym.type = class_types_[FindClass("tstringlist")];
    // "tstrings" resolves to the same Type as the TStringList class.
    scopes_.back()["tstrings"] = sym;
  }
  auto const_sym = [&](const char* name, const Type* t, std::int64_t v) {
    Symbol sym;
    sym.kind = Symbol::kConst;
    sym.type = t;
    sym.cv.i = v;
    scopes_.back()[name] = sym;
  };
  const_sym("true", t_bool_, 1);
  const_sym("false", t_bool_, 0);
  const_sym("maxint", t_int_, INT32_MAX);
  const_sym("maxlongint", t_int_, INT32_MAX);
  // Intrinsics are entered last, and map assignment overwrites, so an intrinsic with the same name
  // as an earlier entry replaces it.
  for (const auto& [name, id] : IntrinsicNames()) {
    Symbol sym;
    sym.kind = Symbol::kBuiltin;
    sym.builtin = static_cast<int>(id);
    scopes_.back()[name] = sym;
  }
  // Left innermost, so later registrations and script globals land here rather than in the system
  // scope.
  scopes_.emplace_back();  // the program scope (host routines, registered variables)
}

// Each declaration is tokenized on its own with a fresh preprocessor and lexer. An end token
// carrying the last token's row is appended, so the parser has a stopping point. number gives each
// declaration its position in the list, starting at 0.
void Compiler::RegisterHosts(const std::vector<HostDecl>& hosts) {
  int number = 0;
  for (const auto& h : hosts) {
    Preprocessor pre(nullptr);
    Lexer lex(pre);
    std::vector<Token> toks;
    try {
      lex.Tokenize(h.declaration, 0, toks);
    } catch (const CompileError& e) {
      // Lexer errors are replaced by a message quoting the whole declaration text; parse errors
      // below also keep the parser's message.
      throw CompileError{"Invalid host routine declaration '" + h.declaration + "'", 0, 1, 1};
    }
    Token eof;
    eof.row = toks.empty() ? 1 : toks.back().row;
    toks.push_back(eof);
    try {
      ParseHostDecl(toks, number++);
    } catch (const CompileError& e) {
      throw CompileError{"Invalid host routine declaration '" + h.declaration + "': " + e.message,
                         0, 1, 1};
    }
  }
}

// The type name must resolve to a plain or class type. Each variable gets a level-0 global slot
// and is recorded in p_.globals under its original spelling.
void Compiler::RegisterVars(const std::vector<HostVarDecl>& vars) {
  for (const auto& v : vars) {
    std::string lower = v.name;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string tlower = v.type_name;
    for (auto& ch : tlower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const Symbol* ts = Lookup(tlower);
    if (!ts || (ts->kind != Symbol::kType && ts->kind != Symbol::kClassType))
      throw CompileError{
          "Unknown type '" + v.type_name + "' of registered variable '" + v.name + "'", 0, 1, 1};
    Symbol sym;
    sym.kind = Symbol::kVar;
    sym.type = ts->type;
    sym.level = 0;
    sym.slot = NewGlobal(ts->type);
    scopes_.back()[lower] = sym;
    p_.globals.push_back({v.name, ts->type, sym.slot});
  }
}

void Compiler::CompileProgram() {
  funcs_.emplace_back();
  funcs_.front().name = "main";
  funcs_.front().level = 0;
  // The main routine is the first entry of funcs_; rc_ points at this stack-local context only
  // until compilation finishes.
  RoutineCtx main{&funcs_.front(), nullptr, 0, 0, 0, 0, {}, {}};
  rc_ = &main;
  if (!Is(Tok::kProgram)) {
    if (Is(Tok::kUnit)) Fail("Units are not available; scripts are complete programs");
    Fail("'program' expected");
  }
  Next();
  ExpectIdent();
  Expect(Tok::kSemi);
  if (Is(Tok::kUses)) Fail("Units are not available; scripts are complete programs");
  ParseDeclarations(true);
  if (!Is(Tok::kBegin)) {
    std::string got = Is(Tok::kIdent) ? "'" + Cur().text + "'" : TokName(Cur().kind);
    Fail("'begin' expected but " + got + " found");
  }
  ParseBlock(true);
  Expect(Tok::kDot);
  // Any function symbol in the innermost scope whose declaration was never defined fails
  // compilation after the body is parsed.
  for (const auto& [n, sym] : scopes_.back()) {
    if (sym.kind == Symbol::kFunc && !decls_[static_cast<std::size_t>(sym.func)]->defined)
      Fail("Unsatisfied forward declaration '" + n + "'");
  }
  // The slot count covers both registers and globals, e.g. max_reg 2 with 3 globals gives 4.
  main.fn->nslots = std::max(main.max_reg, p_.nglobals + 1);
  MarkReleaseRanges();
  for (auto& f : funcs_) p_.functions.push_back(std::move(f));
  rc_ = nullptr;
}

}  // namespace compiler

// Hosts are registered before variables, and both before the program, so the script body can refer
// to them.
void CompileTokens(const std::vector<Token>& tokens, const std::vector<HostDecl>& hosts,
                   const std::vector<HostVarDecl>& vars, CompileOutput& out) {
  compiler::Compiler c(tokens, out);
  c.RegisterHosts(hosts);
  c.RegisterVars(vars);
  c.CompileProgram();
}

}  // namespace qm::script
