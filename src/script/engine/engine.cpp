/*
 * Implements the host's side of the engine. A host routine's call frame holds the result in slot 0
 * and the arguments from slot 1 on, and HostCall reads and writes them by the declared parameter
 * types. Compile joins the stored lines, runs them through the preprocessor and lexer, and hands
 * the tokens, host declarations and host variables to CompileTokens; the program is kept only if
 * that succeeds. Execute runs the program on a Machine on the calling thread, under the engine's
 * memory budget. The debugger controls set flags in the shared run control, and Poke makes a
 * running machine look at them.
 */
#include "script/engine/engine.h"

#include "script/engine/builtins.h"
#include "script/engine/lexer.h"
#include "script/engine/vm.h"

namespace qm::script {

std::string CompilerMessage::Formatted() const {
  const char* k = kind == Kind::kError     ? "[Error] "
                  : kind == Kind::kWarning ? "[Warning] "
                                           : "[Hint] ";
  return std::string(k) + file + "(" + std::to_string(row) + ":" + std::to_string(col) +
         "): " + text;
}

Value& HostCall::Arg(std::size_t i) const {
  // Argument i is frame slot 1 + i, because slot 0 holds the result that the Return methods write.
  return Target(frame_[1 + i]);
}

std::int64_t HostCall::Int(std::size_t i) const {
  return Arg(i).i;
}

double HostCall::Real(std::size_t i) const {
  // A Real parameter is read from the double field; any other declared type is read from the
  // integer field and widened, so an Integer argument 3 reads as 3.0.
  const Type* t = sig_.params[i];
  return t->kind == TypeKind::kReal ? Arg(i).d : static_cast<double>(Arg(i).i);
}

std::string HostCall::Str(std::size_t i) const {
  const Type* t = sig_.params[i];
  // A Char parameter holds its code in the integer field, so code 65 comes back as a one-character
  // string.
  if (t->kind == TypeKind::kChar) return std::string(1, static_cast<char>(Arg(i).i));
  return std::string(StrOf(Arg(i)));
}

void HostCall::SetInt(std::size_t i, std::int64_t v) {
  SetScalar(Arg(i), v);
}

void HostCall::SetStr(std::size_t i, const std::string& s) {
  // An over-long string raises a script error before anything is written, so the argument keeps
  // its old value.
  if (s.size() > kMaxStringSize) throw ScriptError("Out of memory: string too long");
  qm::script::SetStr(Arg(i), s);
}

void HostCall::ReturnInt(std::int64_t v) {
  SetScalar(frame_[0], v);
}
void HostCall::ReturnReal(double v) {
  SetReal(frame_[0], v);
}
void HostCall::ReturnStr(const std::string& s) {
  if (s.size() > kMaxStringSize) throw ScriptError("Out of memory: string too long");
  qm::script::SetStr(frame_[0], s);
}

Engine::Engine() = default;
Engine::~Engine() = default;

// While on_compile runs, registrations go to the per-compilation lists, which Compile empties
// before each compilation; at other times they go to the lasting lists.
void Engine::RegisterRoutine(const std::string& declaration, HostHandler handler) {
  (in_compile_ ? compile_routines_ : routines_).push_back({declaration, std::move(handler)});
}

void Engine::RegisterVariable(const std::string& name, const std::string& type_name) {
  (in_compile_ ? compile_vars_ : vars_).push_back({name, type_name});
}

void Engine::ClearRegistrations() {
  routines_.clear();
  vars_.clear();
  compile_routines_.clear();
  compile_vars_.clear();
}

void Engine::SetText(const std::string& text) {
  lines_.clear();
  std::size_t i = 0;
  // Splits at \n, \r and \r\n. Using `<=` makes empty text give one empty line, and "a\n" gives
  // "a" followed by an empty line.
  while (i <= text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] != '\n' && text[j] != '\r') ++j;
    lines_.push_back(text.substr(i, j - i));
    if (j >= text.size()) break;
    // A \r directly followed by \n counts as one line break.
    if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
}

void Engine::SetMainFileName(const std::string& name) {
  // An empty name falls back to the default "Unnamed".
  const std::string next = name.empty() ? "Unnamed" : name;
  // Breakpoints filed under the old name are handed the old and new names before main_file_
  // changes.
  breakpoints_.Rename(main_file_, next);
  main_file_ = next;
  breakpoints_.Touch();  // a run in progress re-reads the file names of its lines
  control_.attention = true;
  Poke();
}

bool Engine::Compile() {
  // The program must not be replaced while a run uses it, so compiling is refused with one error
  // message.
  if (Running()) {
    messages_.clear();
    messages_.push_back({CompilerMessage::Kind::kError, main_file_, 0, 0,
                         "Cannot compile while the script is running"});
    return false;
  }
  // The old program is dropped first, so a failed compilation leaves Compiled() false.
  program_.reset();
  messages_.clear();
  compile_routines_.clear();
  compile_vars_.clear();
  if (on_compile) {
    // While on_compile runs, the flag sends its registrations to the per-compilation lists. The
    // flag is cleared both on a normal return and before an exception from on_compile is rethrown.
    in_compile_ = true;
    try {
      on_compile();
    } catch (...) {
      in_compile_ = false;
      throw;
    }
    in_compile_ = false;
  }
  std::vector<HostDecl> decls;
  handlers_.clear();
  // The lasting routines come first, then this compilation's. handlers_ is filled in the same
  // order, so each handler stands at the same index as its declaration in decls.
  for (const auto* list : {&routines_, &compile_routines_})
    for (const auto& r : *list) {
      decls.push_back({r.declaration});
      handlers_.push_back(r.handler);
    }
  std::vector<HostVarDecl> vars = vars_;
  vars.insert(vars.end(), compile_vars_.begin(), compile_vars_.end());

  std::string text;
  // Each line gets a newline after it, so token rows match line numbers.
  for (const auto& l : lines_) {
    text += l;
    text += '\n';
  }
  // Included files come from on_need_file; with no hook set, every include fails.
  Preprocessor pre([this](const std::string& name, std::string& out) {
    return on_need_file ? on_need_file(name, out) : false;
  });
  for (const auto& d : defines_) pre.Define(d);
  auto out = std::make_unique<CompileOutput>();
  try {
    Lexer lex(pre);
    std::vector<Token> toks;
    lex.Tokenize(text, 0, toks);
    // An end-of-file token closes the list. It sits on the last line of the main text, or on the
    // row of the last main-file token if that is further down, so errors at the end of the text
    // point there.
    Token eof;
    eof.row = static_cast<int>(lines_.size());
    eof.col = 1;
    if (!toks.empty() && toks.back().file == 0) eof.row = std::max(eof.row, toks.back().row);
    toks.push_back(eof);
    CompileTokens(toks, decls, vars, *out);
  } catch (const CompileError& e) {
    // File 0 is the main script, and file n (counting from 1) is the preprocessor's file n - 1. A
    // number past the end falls back to the main file.
    std::string file = e.file == 0 ? main_file_
                                   : (static_cast<std::size_t>(e.file) <= pre.Files().size()
                                          ? pre.Files()[static_cast<std::size_t>(e.file - 1)]
                                          : main_file_);
    messages_.push_back({CompilerMessage::Kind::kError, file, e.row, e.col, e.message});
    return false;
  }
  // The program's file table uses the same numbering: the main file first, then the included files
  // in the preprocessor's order.
  out->program.files.push_back(main_file_);
  for (const auto& f : pre.Files()) out->program.files.push_back(f);
  // The host signatures are kept alongside the program, one per registered routine, for the host
  // calls of later runs.
  signatures_ = std::move(out->hosts);
  program_ = std::make_unique<Program>(std::move(out->program));
  return true;
}

bool Engine::Execute() {
  last_error_ = RunError{};
  if (!program_) {
    last_error_.message = "The script has not been compiled";
    return false;
  }
  if (Running()) {
    last_error_.message = "A script is already running";
    return false;
  }
  control_.stop.store(false);
  control_.pause_requested = false;
  // A StepInto or StepOver asked for while no run was going makes this run start by stepping into
  // its first line; the request is used up here.
  control_.step = start_stepping_ ? RunControl::Step::kInto : RunControl::Step::kNone;
  control_.step_depth = 0;
  control_.state = start_stepping_ ? RunState::kStepping : RunState::kRunning;
  control_.attention = true;  // the first line looks at everything
  start_stepping_ = false;
  bool ok = false;
  // The budget starts empty each run and takes the limit in force now.
  budget_.used = 0;
  budget_.limit = memory_limit;
  // Objects made on this thread from here to the end of the run count against
  // its budget; a run nested in a host routine has its own.
  struct BudgetScope {
    explicit BudgetScope(MemoryBudget* b) : saved(RunBudget()) { RunBudget() = b; }
    ~BudgetScope() { RunBudget() = saved; }
    MemoryBudget* saved;
  } scope(&budget_);
  {
    // machine_ points at the machine only while it lives, so the global accessors and Poke find no
    // machine outside a run.
    Machine machine(*this);
    machine_ = &machine;
    try {
      if (on_execute) on_execute();
      ok = machine.Run();
      if (!ok) last_error_ = machine.Error();
    } catch (...) {
      machine_ = nullptr;
      control_.state = RunState::kIdle;
      if (on_after_execute) on_after_execute();
      throw;
    }
    machine_ = nullptr;
  }
  control_.state = RunState::kIdle;
  control_.step = RunControl::Step::kNone;
  if (on_after_execute) on_after_execute();
  return ok;
}

namespace {

// Globals are found by a linear scan that ignores case. With no program there is nothing to find.
const Program::Global* FindGlobal(const Program* p, const std::string& name) {
  if (!p) return nullptr;
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string n = lower(name);
  for (const auto& g : p->globals)
    if (lower(g.name) == n) return &g;
  return nullptr;
}

}  // namespace

bool Engine::SetGlobalInt(const std::string& name, std::int64_t value) {
  const auto* g = FindGlobal(program_.get(), name);
  // Globals live in the machine, so this fails when no run is going. Only ordinal globals take an
  // integer.
  if (!g || !machine_ || !g->type->IsOrdinal()) return false;
  SetScalar(machine_->Globals()[g->slot], value);
  return true;
}

bool Engine::BindForm(const std::string& name, ScriptForm* form) {
  const auto* g = FindGlobal(program_.get(), name);
  if (!g || !machine_ || g->type->kind != TypeKind::kClass || g->type->cls->id != ClassId::kTForm)
    return false;
  // A null form stores nil in the global; otherwise a new FormObj for the form is stored.
  SetObj(machine_->Globals()[g->slot], form ? new FormObj(form) : nullptr);
  return true;
}

bool Engine::BindApplication(const std::string& name, ScriptApplication* app) {
  const auto* g = FindGlobal(program_.get(), name);
  if (!g || !machine_ || g->type->kind != TypeKind::kClass ||
      g->type->cls->id != ClassId::kTApplication)
    return false;
  SetObj(machine_->Globals()[g->slot], app ? new AppObj(app) : nullptr);
  return true;
}

std::optional<std::int64_t> Engine::GlobalInt(const std::string& name) const {
  const auto* g = FindGlobal(program_.get(), name);
  if (!g || !machine_ || !g->type->IsOrdinal()) return std::nullopt;
  return machine_->Globals()[g->slot].i;
}

void Engine::Stop() {
  if (!Running()) return;
  control_.stop.store(true);
  control_.attention = true;
  Poke();
}

void Engine::Pause() {
  // Only a running or stepping run can be asked to pause; the machine sees the request when it
  // next looks at its controls.
  if (control_.state == RunState::kRunning || control_.state == RunState::kStepping) {
    control_.pause_requested = true;
    control_.attention = true;
    Poke();
  }
}

void Engine::Resume() {
  if (control_.state == RunState::kPaused) {
    control_.step = RunControl::Step::kNone;
    control_.state = RunState::kRunning;
  }
}

void Engine::StepInto() {
  // With no run going, the step is remembered, and the next Execute starts in step-into mode.
  if (!Running()) {
    start_stepping_ = true;
    return;
  }
  control_.step = RunControl::Step::kInto;
  control_.state = RunState::kStepping;
  control_.attention = true;
  Poke();
}

void Engine::StepOver() {
  if (!Running()) {
    start_stepping_ = true;
    return;
  }
  control_.step = RunControl::Step::kOver;
  control_.step_depth = 0;  // the machine takes the current depth at its next line
  control_.state = RunState::kStepping;
  control_.attention = true;
  Poke();
}

void Engine::Poke() {
  if (machine_) machine_->Poke();
}

}  // namespace qm::script
