/*
 * Executes a compiled program. The Machine constructor prepares the engine's shared value stack,
 * and Run enters the main routine and drives Loop, a threaded interpreter whose registers are
 * slots relative to the current frame's base. Calls push Frames through Enter and returns pop them
 * through PopFrame; each clears or releases the owned slots that belong to it. Try instructions
 * push Handlers, and Dispatch or EnterFinallyForStop unwind to them when an error, a raise or a
 * stop request arrives. Line instructions count down to Line and SlowLine, which call the host's
 * line hook, report rows, check breakpoints and stepping, and pause through the idle callback.
 */
#include "script/engine/vm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "script/engine/classes.h"

namespace qm::script {

namespace {

// Keeps the low 32 bits as a signed value, e.g. 0x7FFFFFFF + 1 = 0x80000000 becomes -2147483648.
inline std::int64_t Wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

// Positive codes truncate to a signed width and negative codes to an unsigned width: 300 with code
// 8 gives 44, and -1 with code -8 gives 255. Any other code leaves the value unchanged.
inline std::int64_t TruncTo(std::int64_t v, int code) {
  switch (code) {
    case 8:
      return static_cast<std::int8_t>(v);
    case 16:
      return static_cast<std::int16_t>(v);
    case 32:
      return static_cast<std::int32_t>(v);
    case -8:
      return static_cast<std::uint8_t>(v);
    case -16:
      return static_cast<std::uint16_t>(v);
    case -32:
      return static_cast<std::uint32_t>(v);
    default:
      return v;
  }
}

// A nil string compares as the empty string.
inline int CompareStr(const Value& a, const Value& b) {
  return StrOf(a).compare(StrOf(b));
}

SetValueObj* NewSet() {
  return new SetValueObj();
}
// A nil set reads as a shared empty bitset, so callers need no null checks.
const std::bitset<256>& Bits(const Value& v) {
  static const std::bitset<256> empty;
  return v.o ? static_cast<SetValueObj*>(v.o)->bits : empty;
}
// An empty result is stored as nil, and any other result gets a fresh object, so a set that other
// slots share is never changed here.
void SetBits(Value& dst, const std::bitset<256>& bits) {
  if (bits.none()) {
    SetObj(dst, nullptr);
    return;
  }
  SetValueObj* s = NewSet();
  s->bits = bits;
  SetObj(dst, s);
}

}  // namespace

Machine::Machine(Engine& engine) : engine_(engine), program_(*engine.program_) {
  // The engine keeps the stack from run to run. The first run gets it from
  // calloc, whose fresh mapping comes zeroed from the system; a finished run
  // leaves every slot without an object, so later runs only clear the main
  // block's slots (every routine clears its own locals when it is entered).
  const auto main_slots = static_cast<std::size_t>(program_.functions[0].nslots);
  // The global variables live in the main frame's slots, so they must fit into the stack on their
  // own.
  if (main_slots > kStackSlots) Throw("Stack overflow: too many global variables");
  if (!engine_.stack_) {
    auto* slots = static_cast<Value*>(std::calloc(kStackSlots, sizeof(Value)));
    if (!slots) throw std::bad_alloc();
    engine_.stack_.reset(slots);
  } else {
    std::memset(static_cast<void*>(engine_.stack_.get()), 0, main_slots * sizeof(Value));
  }
  stack_ = engine_.stack_.get();
  stack_end_ = stack_ + kStackSlots;
  // With a hook interval above 1, rows are reported only when the hook fires or a host or method
  // call may look at them.
  gather_rows_ = engine_.line_hook_interval > 1;
  // Without a line hook the countdown still comes round now and then for a
  // stop request from elsewhere.
  hook_interval_ = engine_.on_line ? std::max(1, engine_.line_hook_interval) : 4096;
  // Reserving the full depth up front keeps the frame vector from reallocating, so Frame pointers
  // held in Loop stay valid across calls.
  frames_.reserve(kMaxCallDepth + 2);
  builtin_ctx_.stop = &engine_.control_.stop;
  builtin_ctx_.on_wait = &engine_.on_wait;
  builtin_ctx_.program = &program_;
}

Machine::~Machine() {
  while (!frames_.empty()) PopFrame();
  // Runs after every frame is gone, because PopFrame leaves the global slots of the main frame
  // untouched.
  for (int i = 0; i < program_.nglobals; ++i) Release(stack_[i]);
}

void Machine::Throw(const std::string& message) {
  throw ScriptError(message);
}

LineEvent Machine::EventFor(int line) const {
  LineEvent ev;
  // A line below 0 means no statement has run yet in this frame, and it yields an empty event.
  if (line < 0) return ev;
  const LineInfo& li = program_.lines[static_cast<std::size_t>(line)];
  // File number 0 is the main script, and every other number indexes the program's file list
  // directly.
  ev.file = li.file == 0 ? engine_.main_file_ : program_.files[static_cast<std::size_t>(li.file)];
  ev.pos = li.pos;
  ev.row = li.row;
  ev.col = li.col;
  return ev;
}

Value& Machine::Outer(int slot, int hops) {
  std::size_t f = frames_.size() - 1;
  // Each hop follows the static link to the lexically enclosing routine's frame; 0 hops reads the
  // current frame.
  for (int i = 0; i < hops; ++i) f = static_cast<std::size_t>(frames_[f].link);
  return frames_[f].base[slot];
}

void Machine::Overflow() {
  Throw("Stack overflow: too many nested calls (more than " + std::to_string(kMaxCallDepth) + ")");
}

// Inlined into the call and return instructions: a call is most of what a
// small recursive routine costs.
[[gnu::always_inline]] inline void Machine::Enter(int func, Value* base, int hops) {
  const Function* fn = &program_.functions[static_cast<std::size_t>(func)];
  // Refuses both too many frames and a new frame whose slots would run past the end of the stack.
  if (frames_.size() >= kMaxCallDepth || base + fn->nslots > stack_end_) [[unlikely]]
    Overflow();
  // The enclosing routine's frame: the main block's for a top-level routine,
  // else the caller's when hops is 0, or up the chain from there.
  int link = 0;
  if (fn->level != 1) {
    link = static_cast<int>(frames_.size()) - 1;
    for (int i = 0; i < hops && link >= 0; ++i) link = frames_[static_cast<std::size_t>(link)].link;
  }
  // The main block starts on a fresh stack whose globals the host may already
  // have set; every other routine clears its result and locals of what earlier
  // frames left behind (temporaries are written before they are read).
  if (func != 0) {
    // Slot 0 is the function result. Slots 1..nparams already hold the arguments the caller wrote,
    // so clearing starts after them.
    Release(base[0]);
    for (Value *v = base + 1 + fn->nparams, *end = base + fn->locals_end; v < end; ++v) {
      if (v->meta) Release(*v);
      v->i = 0;
    }
  }
  if (!fn->agg_init.empty()) [[unlikely]] {
    for (const auto& [slot, layout] : fn->agg_init)
      SetObj(base[slot], NewAggregate(program_, layout));
  }
  // The frame saves the caller's current line; line_ reads -1 until the callee's first line
  // instruction, and PopFrame restores it.
  frames_.push_back(Frame{fn, fn->code.data(), base, 0, fn->release_end, link, line_, func});
  line_ = -1;
}

[[gnu::always_inline]] inline void Machine::PopFrame() {
  Frame& f = frames_.back();
  if (frames_.size() == 1) [[unlikely]] {
    // The main frame keeps the globals until the machine goes.
    for (int i = program_.nglobals; i < f.fn->nslots; ++i) Release(f.base[i]);
  } else {
    // Slot 0 (the result) is left for the caller to read; Enter releases it when the slot is
    // reused.
    Value* v = f.base + 1;
    Value* const end = f.base + f.release_end;
    for (; v < end; ++v) {
      if (v->meta) [[unlikely]]
        Release(*v);
    }
  }
  line_ = f.line;
  frames_.pop_back();
}

bool Machine::Dispatch(ExceptionObj* exc) {
  if (handlers_.empty()) {
    // With no handler left, the exception becomes the run's error with its source position, and
    // the object is let go.
    error_.message = exc->message;
    const LineEvent ev = EventFor(exc->line);
    error_.file = ev.file;
    error_.row = ev.row;
    error_.col = ev.col;
    error_.proc = exc->func;
    error_.pos = exc->pc;
    DecRef(exc);
    return false;
  }
  const Handler h = handlers_.back();
  handlers_.pop_back();
  while (frames_.size() > h.frame + 1) PopFrame();
  Frame& f = frames_.back();
  f.pc = h.pc;
  // A nonzero state marks a finally block; the register at state - 1 gets 1 ("exception pending"),
  // so its end-of-finally instruction raises the object again.
  if (h.state) {
    SetScalar(f.base[h.state - 1], 1);
  }
  // The handler receives its own count of the exception in the aux slot.
  SetObj(f.base[h.aux], exc);
  return true;
}

bool Machine::EnterFinallyForStop() {
  while (!handlers_.empty()) {
    const Handler h = handlers_.back();
    handlers_.pop_back();
    if (!h.state) continue;  // an except block: a stop is not an exception
    while (frames_.size() > h.frame + 1) PopFrame();
    Frame& f = frames_.back();
    f.pc = h.pc;
    // State 3 at the end of the finally block goes on stopping.
    SetScalar(f.base[h.state - 1], 3);
    return true;
  }
  return false;
}

void Machine::SlowLine(int line) {
  RunControl& rc = engine_.control_;
  const LineInfo& li = program_.lines[static_cast<std::size_t>(line)];
  // A row counts as new only when either its row or its file changes, so several statements on one
  // row pause only once.
  const bool new_row = li.row != last_row_ || li.file != last_file_;
  last_row_ = li.row;
  last_file_ = li.file;
  if (rc.stop.load(std::memory_order_relaxed)) throw StopRun{};
  RefreshLines();
  bool pause = false, hit = false;
  if (rc.pause_requested) {
    pause = true;
  } else if (new_row && rc.step == RunControl::Step::kInto) {
    pause = true;
  } else if (new_row && rc.step == RunControl::Step::kOver && frames_.size() <= rc.step_depth) {
    pause = true;
  }
  if (new_row && bp_lines_[static_cast<std::size_t>(line)]) {
    pause = true;
    hit = true;
  }
  // While a stop runs the finally blocks, neither breakpoints nor stepping pause the script.
  if (stopping_) pause = hit = false;  // finally blocks of a stopped run run freely
  if (pause) {
    rc.pause_requested = false;
    rc.step = RunControl::Step::kNone;
    rc.state = RunState::kPaused;
  }
  // attention makes the next line instruction come back here; it stays set only while a stop or
  // pause is still asked for.
  rc.attention = rc.stop.load(std::memory_order_relaxed) || rc.pause_requested;
  watch_rows_ = (engine_.on_line_info && !gather_rows_) || !engine_.breakpoints_.Empty() ||
                rc.step != RunControl::Step::kNone;
  if ((new_row || pause) && engine_.on_line_info) Report(line);
  if (hit && engine_.on_breakpoint) engine_.on_breakpoint(events_[static_cast<std::size_t>(line)]);
  // The host's idle callback must keep running until the state leaves kPaused or a stop arrives;
  // without a callback the pause ends at once.
  while (rc.state == RunState::kPaused) {
    if (rc.stop.load(std::memory_order_relaxed)) throw StopRun{};
    if (!engine_.on_idle) {
      rc.state = RunState::kRunning;
      break;
    }
    engine_.on_idle();
  }
  if (rc.stop.load(std::memory_order_relaxed)) throw StopRun{};
  // The first check after a step-over command records the depth it started from.
  if (rc.step == RunControl::Step::kOver && rc.step_depth == 0) rc.step_depth = frames_.size();
}

void Machine::RefreshLines() {
  // Line events and the breakpoint flags are rebuilt only when the breakpoint set has changed
  // since the last build.
  if (bp_version_ == engine_.breakpoints_.Version()) return;
  bp_version_ = engine_.breakpoints_.Version();
  events_.clear();
  for (std::size_t i = 0; i < program_.lines.size(); ++i)
    events_.push_back(EventFor(static_cast<int>(i)));
  bp_lines_.assign(program_.lines.size(), 0);
  if (!engine_.breakpoints_.Empty()) {
    for (std::size_t i = 0; i < program_.lines.size(); ++i) {
      const LineEvent& ev = events_[i];
      // Breakpoints are looked up by file name and row, once per line entry, so the hot path reads
      // only a byte per line.
      bp_lines_[i] = engine_.breakpoints_.Has(std::string(ev.file), ev.row) ? 1 : 0;
    }
  }
}

void Machine::Report(int line) {
  const LineInfo& li = program_.lines[static_cast<std::size_t>(line)];
  reported_row_ = li.row;
  reported_file_ = li.file;
  engine_.on_line_info(events_[static_cast<std::size_t>(line)]);
}

void Machine::ReportRow(int line) {
  if (line < 0 || !engine_.on_line_info) return;
  const LineInfo& li = program_.lines[static_cast<std::size_t>(line)];
  // Rows already reported are skipped, so repeated calls on the same row call the host once.
  if (li.row != reported_row_ || li.file != reported_file_) Report(line);
}

void Machine::Line(int line) {
  RunControl& rc = engine_.control_;
  // The statements executed since the last reset are taken from the hook budget, e.g. a budget of
  // 100 that started its countdown at 100 and ran it down to 0 leaves 0, and the hook fires.
  hook_left_ -= countdown_start_ - line_countdown_;
  countdown_start_ = line_countdown_;
  if (hook_left_ <= 0) {
    hook_left_ = hook_interval_;
    // The hook may let the window look at the current row: tell it first.
    if (gather_rows_) ReportRow(line);
    if (engine_.on_line) engine_.on_line();
  }
  if (rc.attention || rc.stop.load(std::memory_order_relaxed)) {
    SlowLine(line);
  } else if (watch_rows_) {
    const LineInfo& li = program_.lines[static_cast<std::size_t>(line)];
    if (li.row != last_row_ || li.file != last_file_) {
      if (bp_lines_[static_cast<std::size_t>(line)] || rc.step != RunControl::Step::kNone) {
        SlowLine(line);
      } else {
        // A new row with nothing to stop for: only the line report.
        last_row_ = li.row;
        last_file_ = li.file;
        if (engine_.on_line_info && !gather_rows_) Report(line);
      }
    }
  }
  watch_lines_ = watch_rows_ || rc.attention;
  // When rows are watched or attention is needed, every line instruction comes back here;
  // otherwise the next visit is after the rest of the hook budget.
  line_countdown_ = countdown_start_ = watch_lines_ ? 1 : std::max(1, hook_left_);
}

bool Machine::Run() {
  RefreshLines();
  // The main routine starts at the bottom of the stack, so its slots double as the global
  // variables.
  Enter(0, stack_, 0);
  for (;;) {
    ExceptionObj* exc = nullptr;
    try {
      Loop();
      return true;
    } catch (const StopRun&) {
      // A stop request: on through the finally blocks, so a script can let go
      // of what it holds; a second request while they run ends it at once.
      if (!stopping_) {
        stopping_ = true;
        RunControl& rc = engine_.control_;
        // Clearing the stop flag lets the finally blocks run; a new stop request then sets it
        // again and lands in the branch below that ends at once.
        rc.stop.store(false);
        rc.state = RunState::kRunning;
        rc.step = RunControl::Step::kNone;
        rc.pause_requested = false;
        if (EnterFinallyForStop()) continue;
      }
      while (!frames_.empty()) PopFrame();
      handlers_.clear();
      return true;
    } catch (const ResumeStop&) {
      // A finally block entered for a stop has ended: go on to the next one outward.
      if (EnterFinallyForStop()) continue;
      while (!frames_.empty()) PopFrame();
      handlers_.clear();
      return true;
    } catch (const Raise& r) {
      exc = r.exc;
    } catch (const ScriptError& e) {
      exc = new ExceptionObj(e.what());
    } catch (const std::bad_alloc&) {
      exc = new ExceptionObj("Out of memory");
    } catch (const std::length_error&) {
      exc = new ExceptionObj("Out of memory");
    }
    if (stopping_) {
      // An error in a finally block run for a stop does not end the stop.
      DecRef(exc);
      if (EnterFinallyForStop()) continue;
      while (!frames_.empty()) PopFrame();
      handlers_.clear();
      return true;
    }
    // Errors thrown from C++ carry no position: the failing instruction is the one before the
    // synced pc, because ip had already moved past it.
    if (exc->func < 0 && !frames_.empty()) {
      const Frame& f = frames_.back();
      exc->func = f.func;
      exc->pc = f.pc > 0 ? f.pc - 1 : 0;
      exc->line = line_;
    }
    // On success the handler's frame and pc are set up, and the loop re-enters Loop from there.
    if (!Dispatch(exc)) {
      while (!frames_.empty()) PopFrame();
      return false;
    }
  }
}

void Machine::Loop() {
  // Register base, code and ip are cached in locals and must be reloaded whenever the top frame
  // changes.
  Frame* F = &frames_.back();
  const Instr* code = F->code;
  Value* R = F->base;
  Value* G = stack_;
  // The next instruction; frames keep positions (F->pc) only across calls.
  const Instr* ip = code + F->pc;
  const auto& strings = program_.strings;
  const auto* const divisors = program_.divisors.data();
  const auto& lines = program_.lines;
  RunControl& rc = engine_.control_;
// Anything that can throw or call out must sync first, so the frame's pc names the instruction for
// error reports and for resuming after a call.
#define QM_SYNC() (F->pc = static_cast<int>(ip - code))
#define QM_RELOAD()      \
  do {                   \
    F = &frames_.back(); \
    code = F->code;      \
    R = F->base;         \
    ip = code + F->pc;   \
  } while (0)
  // Threaded dispatch: each instruction jumps straight to the next one's
  // handler, which the branch predictor follows far better than one switch.
  static void* const kDispatch[] = {
#define QM_OP_LABEL(name, flags) &&op_k##name,
      QM_OPCODES(QM_OP_LABEL)
#undef QM_OP_LABEL
  };
  // Guarantees one handler address per opcode, in opcode order.
  static_assert(sizeof(kDispatch) / sizeof(kDispatch[0]) == kOpCount);
  const Instr* in_;
#define QM_NEXT()                                       \
  do {                                                  \
    in_ = ip++;                                         \
    goto* kDispatch[static_cast<std::size_t>(in_->op)]; \
  } while (0)
  // in_ is the instruction being executed, and ip already points to the next one.
  QM_NEXT();
op_kNop:
  QM_NEXT();
op_kLine:
  line_ = in_->a;
  // The countdown is 1 while rows are watched, so every statement reaches the check below;
  // otherwise only one statement per hook interval does.
  if (--line_countdown_ <= 0) [[unlikely]] {
    QM_SYNC();
    if (hook_interval_ == 1) {
      // A hook before every statement: its call and the row check stay here,
      // as Line() would do them (the countdown stays at 1).
      line_countdown_ = 1;
      if (engine_.on_line) engine_.on_line();
      if (rc.attention || rc.stop.load(std::memory_order_relaxed)) [[unlikely]] {
        SlowLine(in_->a);
      } else if (watch_rows_) {
        const LineInfo& li = lines[static_cast<std::size_t>(in_->a)];
        if (li.row != last_row_ || li.file != last_file_) {
          if (bp_lines_[static_cast<std::size_t>(in_->a)] || rc.step != RunControl::Step::kNone) {
            SlowLine(in_->a);
          } else {
            last_row_ = li.row;
            last_file_ = li.file;
            if (engine_.on_line_info)
              engine_.on_line_info(events_[static_cast<std::size_t>(in_->a)]);
          }
        }
      }
    } else {
      Line(in_->a);
    }
  }
  QM_NEXT();
op_kLoadK:
  // The 64-bit constant is split over two fields, with b as the low half and c as the high half: b
  // = 1, c = 0 gives 1, and b = 0, c = 1 gives 4294967296.
  SetScalar(R[in_->a], static_cast<std::int64_t>(
                           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(in_->c)) << 32) |
                           static_cast<std::uint32_t>(in_->b)));
  QM_NEXT();
op_kLoadF:
  SetReal(R[in_->a], program_.reals[static_cast<std::size_t>(in_->b)]);
  QM_NEXT();
op_kLoadS:
  SetObj(R[in_->a], new StrObj(strings[static_cast<std::size_t>(in_->b)]));
  QM_NEXT();
op_kLoadSet:
  SetBits(R[in_->a], program_.sets[static_cast<std::size_t>(in_->b)]);
  QM_NEXT();
op_kLoadNil:
  Release(R[in_->a]);
  QM_NEXT();
op_kMov:
  SetScalar(R[in_->a], R[in_->b].i);
  QM_NEXT();
op_kMovO:
  // Object-valued moves count the shared object, whereas the scalar moves copy bits only.
  CopyValue(R[in_->a], R[in_->b]);
  QM_NEXT();
op_kClone : {
  // Records and static arrays are copied on assignment rather than shared.
  Obj* c = CloneAggregate(R[in_->b].o);
  SetObj(R[in_->a], c);
  QM_NEXT();
}
op_kGetG:
  SetScalar(R[in_->a], G[in_->b].i);
  QM_NEXT();
op_kGetGO:
  CopyValue(R[in_->a], G[in_->b]);
  QM_NEXT();
op_kSetG:
  SetScalar(G[in_->b], R[in_->a].i);
  QM_NEXT();
op_kSetGO:
  CopyValue(G[in_->b], R[in_->a]);
  QM_NEXT();
op_kGetU:
  SetScalar(R[in_->a], Outer(in_->b, in_->c).i);
  QM_NEXT();
op_kGetUO:
  CopyValue(R[in_->a], Outer(in_->b, in_->c));
  QM_NEXT();
op_kSetU:
  SetScalar(Outer(in_->b, in_->c), R[in_->a].i);
  QM_NEXT();
op_kSetUO:
  CopyValue(Outer(in_->b, in_->c), R[in_->a]);
  QM_NEXT();
op_kMkRef:
  // Target makes a reference to a referenced slot point at the final slot; stack slots need no
  // owner to keep them alive.
  MakeRef(R[in_->a], &Target(R[in_->b]), nullptr);
  QM_NEXT();
op_kMkRefG:
  MakeRef(R[in_->a], &G[in_->b], nullptr);
  QM_NEXT();
op_kMkRefU:
  MakeRef(R[in_->a], &Outer(in_->b, in_->c), nullptr);
  QM_NEXT();
op_kMkRefE : {
  auto* arr = static_cast<ArrObj*>(R[in_->b].o);
  const auto idx = static_cast<std::uint64_t>(R[in_->c].i);
  if (!arr || idx >= arr->v.size()) {
    QM_SYNC();
    Throw("Index out of range (" + std::to_string(R[in_->c].i) + ")");
  }
  // The array becomes the reference's owner and is counted, so it outlives the reference even if
  // its variable is reassigned.
  MakeRef(R[in_->a], &arr->v[idx], arr);
  QM_NEXT();
}
op_kMkRefF : {
  auto* rec = static_cast<ArrObj*>(R[in_->b].o);
  // A record field index is fixed at compile time and is not range-checked.
  MakeRef(R[in_->a], &rec->v[static_cast<std::size_t>(in_->c)], rec);
  QM_NEXT();
}
op_kDeref:
  SetScalar(R[in_->a], R[in_->b].ref->i);
  QM_NEXT();
op_kDerefO : {
  // The value is copied into tmp before the destination is released, because releasing the
  // destination could free the object that holds the source slot.
  Value tmp{{0}, 0};
  CopyValue(tmp, *R[in_->b].ref);
  Release(R[in_->a]);
  R[in_->a] = tmp;
  QM_NEXT();
}
op_kStRef:
  SetScalar(*R[in_->a].ref, R[in_->b].i);
  QM_NEXT();
op_kStRefO:
  CopyValue(*R[in_->a].ref, R[in_->b]);
  QM_NEXT();
  // Element access, one handler per array source (a register, behind a
  // reference, a global) and kind of element (plain bits or counted).
#define QM_ARRAY(holder, index_reg)                                       \
  auto* arr = static_cast<ArrObj*>(holder);                               \
  const auto idx = static_cast<std::uint64_t>(R[index_reg].i);            \
  if (!arr || idx >= arr->v.size()) [[unlikely]] {                        \
    QM_SYNC();                                                            \
    Throw("Index out of range (" + std::to_string(R[index_reg].i) + ")"); \
  }
// The getters take the index from c and write a; the setters below take the index from b and the
// value from c.
#define QM_GET_ELEM(name, holder)        \
  name : {                               \
    QM_ARRAY(holder, in_->c)             \
    SetScalar(R[in_->a], arr->v[idx].i); \
    QM_NEXT();                           \
  }
#define QM_GET_ELEM_O(name, holder) \
  name : {                          \
    QM_ARRAY(holder, in_->c)        \
    Value tmp{{0}, 0};              \
    CopyValue(tmp, arr->v[idx]);    \
    Release(R[in_->a]);             \
    R[in_->a] = tmp;                \
    QM_NEXT();                      \
  }
#define QM_SET_ELEM(name, holder)        \
  name : {                               \
    QM_ARRAY(holder, in_->b)             \
    SetScalar(arr->v[idx], R[in_->c].i); \
    QM_NEXT();                           \
  }
#define QM_SET_ELEM_O(name, holder)    \
  name : {                             \
    QM_ARRAY(holder, in_->b)           \
    CopyValue(arr->v[idx], R[in_->c]); \
    QM_NEXT();                         \
  }
  QM_GET_ELEM(op_kGetE, R[in_->b].o)
  QM_GET_ELEM_O(op_kGetEO, R[in_->b].o)
  QM_GET_ELEM(op_kGetER, R[in_->b].ref->o)
  QM_GET_ELEM_O(op_kGetERO, R[in_->b].ref->o)
  QM_GET_ELEM(op_kGetEG, G[in_->b].o)
  QM_GET_ELEM_O(op_kGetEGO, G[in_->b].o)
  QM_SET_ELEM(op_kSetE, R[in_->a].o)
  QM_SET_ELEM_O(op_kSetEO, R[in_->a].o)
  QM_SET_ELEM(op_kSetER, R[in_->a].ref->o)
  QM_SET_ELEM_O(op_kSetERO, R[in_->a].ref->o)
  QM_SET_ELEM(op_kSetEG, G[in_->a].o)
  QM_SET_ELEM_O(op_kSetEGO, G[in_->a].o)
#undef QM_GET_ELEM
#undef QM_GET_ELEM_O
#undef QM_SET_ELEM
#undef QM_SET_ELEM_O
#undef QM_ARRAY
op_kMkRefER:
op_kMkRefEG : {
  // Two opcodes share this handler, and the array comes from behind a reference or from a global.
  auto* arr = static_cast<ArrObj*>(in_->op == Op::kMkRefER ? R[in_->b].ref->o : G[in_->b].o);
  const auto idx = static_cast<std::uint64_t>(R[in_->c].i);
  if (!arr || idx >= arr->v.size()) {
    QM_SYNC();
    Throw("Index out of range (" + std::to_string(R[in_->c].i) + ")");
  }
  MakeRef(R[in_->a], &arr->v[idx], arr);
  QM_NEXT();
}
op_kGetF:
  // Field access by constant index, assuming a record object is present.
  SetScalar(R[in_->a], static_cast<ArrObj*>(R[in_->b].o)->v[static_cast<std::size_t>(in_->c)].i);
  QM_NEXT();
op_kGetFO : {
  Value tmp{{0}, 0};
  CopyValue(tmp, static_cast<ArrObj*>(R[in_->b].o)->v[static_cast<std::size_t>(in_->c)]);
  Release(R[in_->a]);
  R[in_->a] = tmp;
  QM_NEXT();
}
op_kSetF:
  SetScalar(static_cast<ArrObj*>(R[in_->a].o)->v[static_cast<std::size_t>(in_->b)], R[in_->c].i);
  QM_NEXT();
op_kSetFO:
  CopyValue(static_cast<ArrObj*>(R[in_->a].o)->v[static_cast<std::size_t>(in_->b)], R[in_->c]);
  QM_NEXT();
op_kNewAgg:
  SetObj(R[in_->a], NewAggregate(program_, in_->b));
  QM_NEXT();
op_kNewArr : {
  auto* a = new ArrObj();
  SetObj(R[in_->a], a);
  // The row is sized after the array is owned by its slot, so a budget failure in Recount still
  // leaves the object released with the register.
  a->v.assign(static_cast<std::size_t>(in_->b), Value{{0}, 0});
  a->Recount();
  QM_NEXT();
}
op_kLen:
  // A nil array has length 0.
  SetScalar(R[in_->a], R[in_->b].o
                           ? static_cast<std::int64_t>(static_cast<ArrObj*>(R[in_->b].o)->v.size())
                           : 0);
  QM_NEXT();
op_kTrunc : {
  const std::int64_t v = R[in_->b].i;
  std::int64_t r;
  r = TruncTo(v, in_->c);
  SetScalar(R[in_->a], r);
  QM_NEXT();
}
op_kSingle:
  // Rounds through float, so the value keeps only single precision.
  SetReal(R[in_->a], static_cast<double>(static_cast<float>(R[in_->b].d)));
  QM_NEXT();
op_kAddI:
  SetScalar(R[in_->a], Wrap32(R[in_->b].i + R[in_->c].i));
  QM_NEXT();
op_kSubI:
  SetScalar(R[in_->a], Wrap32(R[in_->b].i - R[in_->c].i));
  QM_NEXT();
op_kMulI:
  // The product is formed in unsigned 64-bit arithmetic, where overflow wraps, and Wrap32 then
  // keeps the low 32 bits.
  SetScalar(R[in_->a], Wrap32(static_cast<std::int64_t>(static_cast<std::uint64_t>(R[in_->b].i) *
                                                        static_cast<std::uint64_t>(R[in_->c].i))));
  QM_NEXT();
op_kAddL:
  SetScalar(R[in_->a], static_cast<std::int64_t>(static_cast<std::uint64_t>(R[in_->b].i) +
                                                 static_cast<std::uint64_t>(R[in_->c].i)));
  QM_NEXT();
op_kSubL:
  SetScalar(R[in_->a], static_cast<std::int64_t>(static_cast<std::uint64_t>(R[in_->b].i) -
                                                 static_cast<std::uint64_t>(R[in_->c].i)));
  QM_NEXT();
op_kMulL:
  SetScalar(R[in_->a], static_cast<std::int64_t>(static_cast<std::uint64_t>(R[in_->b].i) *
                                                 static_cast<std::uint64_t>(R[in_->c].i)));
  QM_NEXT();
op_kDivL:
op_kModL : {
  const std::int64_t a = R[in_->b].i, b = R[in_->c].i;
  if (b == 0) [[unlikely]] {
    QM_SYNC();
    Throw("Division by zero");
  }
  std::int64_t r;
  // INT64_MIN / -1 does not fit, so it yields INT64_MIN (the wrapped result) and a remainder of 0.
  if (a == INT64_MIN && b == -1)
    r = in_->op == Op::kDivL ? a : 0;
  else
    r = in_->op == Op::kDivL ? a / b : a % b;
  SetScalar(R[in_->a], r);
  QM_NEXT();
}
op_kDivI:
op_kModI : {
  const auto a = static_cast<std::int32_t>(R[in_->b].i), b = static_cast<std::int32_t>(R[in_->c].i);
  if (b == 0) [[unlikely]] {
    QM_SYNC();
    Throw("Division by zero");
  }
  std::int32_t r;
  // Dividing by -1 is done as unsigned negation, so INT32_MIN div -1 gives INT32_MIN rather than
  // overflowing.
  if (b == -1)
    r = in_->op == Op::kDivI ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)) : 0;
  else
    r = in_->op == Op::kDivI ? a / b : a % b;
  SetScalar(R[in_->a], r);
  QM_NEXT();
}
op_kModKI : {
  // Lemire's remainder by multiplication: exact for every 32-bit dividend.
  const auto& [m, d] = divisors[in_->c];
  const auto a = static_cast<std::int32_t>(R[in_->b].i);
  // The dividend's magnitude is taken as unsigned, so INT32_MIN becomes 2147483648; the result
  // then gets the dividend's sign, e.g. -7 mod 3 = -1.
  const std::uint32_t n =
      a < 0 ? 0u - static_cast<std::uint32_t>(a) : static_cast<std::uint32_t>(a);
  const std::uint64_t low = m * n;
  const auto rem = static_cast<std::uint32_t>((static_cast<unsigned __int128>(low) * d) >> 64);
  SetScalar(R[in_->a], a < 0 ? -static_cast<std::int64_t>(rem) : static_cast<std::int64_t>(rem));
  QM_NEXT();
}
op_kModP2L : {
  const std::int64_t x = R[in_->b].i;
  // For a divisor 2^c: x = -7, c = 2 gives d = 4, and -7 & 3 = 1 is adjusted to 1 - 4 = -3.
  const std::int64_t d = std::int64_t{1} << in_->c;
  std::int64_t r = x & (d - 1);
  if (x < 0 && r != 0) r -= d;  // the remainder takes the dividend's sign
  SetScalar(R[in_->a], r);
  QM_NEXT();
}
op_kAddKI:
  SetScalar(R[in_->a], Wrap32(R[in_->b].i + in_->c));
  QM_NEXT();
op_kSubKI:
  SetScalar(R[in_->a], Wrap32(R[in_->b].i - in_->c));
  QM_NEXT();
op_kModKL:
  SetScalar(R[in_->a], R[in_->b].i % in_->c);
  QM_NEXT();
op_kNegI:
  SetScalar(R[in_->a], Wrap32(-R[in_->b].i));
  QM_NEXT();
op_kNegL:
  SetScalar(R[in_->a], static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(R[in_->b].i)));
  QM_NEXT();
op_kNotI:
  SetScalar(R[in_->a], Wrap32(~R[in_->b].i));
  QM_NEXT();
op_kNotL:
  SetScalar(R[in_->a], ~R[in_->b].i);
  QM_NEXT();
op_kNotB:
  SetScalar(R[in_->a], R[in_->b].i ? 0 : 1);
  QM_NEXT();
op_kAnd:
  SetScalar(R[in_->a], R[in_->b].i & R[in_->c].i);
  QM_NEXT();
op_kOr:
  SetScalar(R[in_->a], R[in_->b].i | R[in_->c].i);
  QM_NEXT();
op_kXor:
  SetScalar(R[in_->a], R[in_->b].i ^ R[in_->c].i);
  QM_NEXT();
op_kShl:
  // Shift counts are masked to 0..63, and both shifts are logical on the 64-bit pattern.
  SetScalar(R[in_->a], static_cast<std::int64_t>(static_cast<std::uint64_t>(R[in_->b].i)
                                                 << (R[in_->c].i & 63)));
  QM_NEXT();
op_kShr:
  SetScalar(R[in_->a], static_cast<std::int64_t>(static_cast<std::uint64_t>(R[in_->b].i) >>
                                                 (R[in_->c].i & 63)));
  QM_NEXT();
  // clang-format off
#define QM_INT_COMPARE(name, op)                      \
  op_k##name : SetScalar(R[in_->a], R[in_->b].i op R[in_->c].i); \
  QM_NEXT();
  QM_INT_COMPARE(Eq, ==)
  QM_INT_COMPARE(Ne, !=)
  QM_INT_COMPARE(Lt, <)
  QM_INT_COMPARE(Le, <=)
  QM_INT_COMPARE(Gt, >)
  QM_INT_COMPARE(Ge, >=)
#undef QM_INT_COMPARE
  // clang-format on
  // clang-format off
#define QM_UNSIGNED_COMPARE(name, op)                                                      \
  op_k##name : SetScalar(R[in_->a], static_cast<std::uint64_t>(R[in_->b].i)                    \
                                        op static_cast<std::uint64_t>(R[in_->c].i)); \
  QM_NEXT();
  QM_UNSIGNED_COMPARE(LtU, <)
  QM_UNSIGNED_COMPARE(LeU, <=)
  QM_UNSIGNED_COMPARE(GtU, >)
  QM_UNSIGNED_COMPARE(GeU, >=)
#undef QM_UNSIGNED_COMPARE
  // clang-format on
  // clang-format off
#define QM_IMM_COMPARE(name, op)                 \
  op_k##name : SetScalar(R[in_->a], R[in_->b].i op in_->c); \
  QM_NEXT();
  QM_IMM_COMPARE(EqKI, ==)
  QM_IMM_COMPARE(NeKI, !=)
  QM_IMM_COMPARE(LtKI, <)
  QM_IMM_COMPARE(LeKI, <=)
  QM_IMM_COMPARE(GtKI, >)
  QM_IMM_COMPARE(GeKI, >=)
#undef QM_IMM_COMPARE
  // clang-format on
op_kI2F:
  // Converts the 64-bit integer to a double.
  SetReal(R[in_->a], static_cast<double>(R[in_->b].i));
  QM_NEXT();
  // clang-format off
#define QM_REAL_ARITH(name, op)                     \
  op_k##name : SetReal(R[in_->a], R[in_->b].d op R[in_->c].d); \
  QM_NEXT();
  QM_REAL_ARITH(AddF, +)
  QM_REAL_ARITH(SubF, -)
  QM_REAL_ARITH(MulF, *)
#undef QM_REAL_ARITH
  // clang-format on
op_kDivF:
  // Dividing a real by zero raises an error instead of giving an infinity or NaN.
  if (R[in_->c].d == 0) [[unlikely]] {
    QM_SYNC();
    Throw("Division by zero");
  }
  SetReal(R[in_->a], R[in_->b].d / R[in_->c].d);
  QM_NEXT();
op_kNegF:
  SetReal(R[in_->a], -R[in_->b].d);
  QM_NEXT();
  // clang-format off
#define QM_REAL_COMPARE(name, op)                     \
  op_k##name : SetScalar(R[in_->a], R[in_->b].d op R[in_->c].d); \
  QM_NEXT();
  QM_REAL_COMPARE(EqF, ==)
  QM_REAL_COMPARE(NeF, !=)
  QM_REAL_COMPARE(LtF, <)
  QM_REAL_COMPARE(LeF, <=)
  QM_REAL_COMPARE(GtF, >)
  QM_REAL_COMPARE(GeF, >=)
#undef QM_REAL_COMPARE
  // clang-format on
op_kCat : {
  std::string_view a = StrOf(R[in_->b]), b = StrOf(R[in_->c]);
  // The length limit is checked before the budget, so an overlong result reports its own message
  // instead of a plain out-of-memory error.
  if (a.size() + b.size() > kMaxStringSize) {
    QM_SYNC();
    Throw("Out of memory: string too long");
  }
  CheckRoomFor(a.size() + b.size());
  {
    // Its own scope: the string is gone before the jump to the next handler.
    std::string s;
    s.reserve(a.size() + b.size());
    s.append(a);
    s.append(b);
    SetStr(R[in_->a], std::move(s));
  }
  QM_NEXT();
}
op_kAppend : {
  Value& d = R[in_->a];
  std::string_view b = StrOf(R[in_->b]);
  // Appending an empty string changes nothing, and nothing is allocated.
  if (b.empty()) QM_NEXT();
  if (StrOf(d).size() + b.size() > kMaxStringSize) {
    QM_SYNC();
    Throw("Out of memory: string too long");
  }
  CheckRoomFor(b.size());
  // The string is grown in place only when this slot holds the sole count; a shared string is
  // copied so that other holders keep the old text.
  if (d.o && d.o->rc == 1) {
    auto* str = static_cast<StrObj*>(d.o);
    str->s.append(b);
    str->Recount();
  } else {
    std::string s(StrOf(d));
    s.append(b);
    SetStr(d, std::move(s));
  }
  QM_NEXT();
}
op_kChr2S:
  // Always a one-character string, even for character 0.
  SetObj(R[in_->a], new StrObj(std::string(1, static_cast<char>(R[in_->b].i))));
  QM_NEXT();
  // clang-format off
#define QM_STR_COMPARE(name, op)                                        \
  op_k##name : SetScalar(R[in_->a], CompareStr(R[in_->b], R[in_->c]) op 0); \
  QM_NEXT();
  QM_STR_COMPARE(EqS, ==)
  QM_STR_COMPARE(NeS, !=)
  QM_STR_COMPARE(LtS, <)
  QM_STR_COMPARE(LeS, <=)
  QM_STR_COMPARE(GtS, >)
  QM_STR_COMPARE(GeS, >=)
#undef QM_STR_COMPARE
  // clang-format on
op_kGetChar : {
  std::string_view s = StrOf(R[in_->b]);
  const std::int64_t i = R[in_->c].i;
  // Indexes are 1-based, e.g. 'abc' with index 1 gives 'a'. A nil string has length 0, so every
  // index fails.
  if (i < 1 || i > static_cast<std::int64_t>(s.size())) [[unlikely]] {
    QM_SYNC();
    Throw("String index out of range (" + std::to_string(i) + ")");
  }
  SetScalar(R[in_->a], static_cast<unsigned char>(s[static_cast<std::size_t>(i - 1)]));
  QM_NEXT();
}
op_kSetChar : {
  Value& v = *R[in_->a].ref;
  const std::int64_t i = R[in_->b].i;
  if (i < 1 || i > static_cast<std::int64_t>(StrOf(v).size())) {
    QM_SYNC();
    Throw("String index out of range (" + std::to_string(i) + ")");
  }
  // The range check already rules out a nil string; a shared string is copied before the write so
  // the other holders keep the old text.
  if (v.o->rc > 1) SetObj(v, new StrObj(static_cast<StrObj*>(v.o)->s));
  static_cast<StrObj*>(v.o)->s[static_cast<std::size_t>(i - 1)] = static_cast<char>(R[in_->c].i);
  QM_NEXT();
}
op_kSetMake:
  Release(R[in_->a]);
  QM_NEXT();
op_kSetAdd:
op_kSetRange : {
  std::bitset<256> bits = Bits(R[in_->a]);
  // A single element is the range lo..lo.
  const std::int64_t lo = R[in_->b].i, hi = in_->op == Op::kSetAdd ? lo : R[in_->c].i;
  // Only a non-empty range is checked: 5..3 or -10..-20 adds nothing and raises no error.
  if (lo < 0 || hi > 255) {
    if (lo <= hi) {
      QM_SYNC();
      Throw("Set element out of range (" + std::to_string(lo < 0 ? lo : hi) + ")");
    }
  }
  for (std::int64_t v = lo; v <= hi; ++v) bits.set(static_cast<std::size_t>(v));
  SetBits(R[in_->a], bits);
  QM_NEXT();
}
op_kSetUnion:
  SetBits(R[in_->a], Bits(R[in_->b]) | Bits(R[in_->c]));
  QM_NEXT();
op_kSetDiff:
  SetBits(R[in_->a], Bits(R[in_->b]) & ~Bits(R[in_->c]));
  QM_NEXT();
op_kSetInter:
  SetBits(R[in_->a], Bits(R[in_->b]) & Bits(R[in_->c]));
  QM_NEXT();
op_kSetEq:
  SetScalar(R[in_->a], Bits(R[in_->b]) == Bits(R[in_->c]));
  QM_NEXT();
op_kSetNe:
  SetScalar(R[in_->a], Bits(R[in_->b]) != Bits(R[in_->c]));
  QM_NEXT();
op_kSetLe:
  // Subset test: nothing in b lies outside c. The next one tests the reverse.
  SetScalar(R[in_->a], (Bits(R[in_->b]) & ~Bits(R[in_->c])).none());
  QM_NEXT();
op_kSetGe:
  SetScalar(R[in_->a], (Bits(R[in_->c]) & ~Bits(R[in_->b])).none());
  QM_NEXT();
op_kIn : {
  const std::int64_t v = R[in_->b].i;
  // Values outside 0..255 are never members, and testing them is not an error.
  SetScalar(R[in_->a], v >= 0 && v < 256 && Bits(R[in_->c]).test(static_cast<std::size_t>(v)));
  QM_NEXT();
}
op_kJmp:
  // Jump targets are absolute instruction indexes in the current routine's code.
  ip = code + in_->a;
  QM_NEXT();
op_kJt:
  if (R[in_->a].i) ip = code + in_->b;
  QM_NEXT();
op_kJf:
  if (!R[in_->a].i) ip = code + in_->b;
  QM_NEXT();
#define QM_JUMP_IF(name, cond)  \
  name:                         \
  if (cond) ip = code + in_->c; \
  QM_NEXT();
  QM_JUMP_IF(op_kJEq, R[in_->a].i == R[in_->b].i)
  QM_JUMP_IF(op_kJNe, R[in_->a].i != R[in_->b].i)
  QM_JUMP_IF(op_kJLt, R[in_->a].i < R[in_->b].i)
  QM_JUMP_IF(op_kJLe, R[in_->a].i <= R[in_->b].i)
  QM_JUMP_IF(op_kJGt, R[in_->a].i > R[in_->b].i)
  QM_JUMP_IF(op_kJGe, R[in_->a].i >= R[in_->b].i)
  QM_JUMP_IF(op_kJEqK, R[in_->a].i == in_->b)
  QM_JUMP_IF(op_kJNeK, R[in_->a].i != in_->b)
  QM_JUMP_IF(op_kJLtK, R[in_->a].i < in_->b)
  QM_JUMP_IF(op_kJLeK, R[in_->a].i <= in_->b)
  QM_JUMP_IF(op_kJGtK, R[in_->a].i > in_->b)
  QM_JUMP_IF(op_kJGeK, R[in_->a].i >= in_->b)
#undef QM_JUMP_IF
op_kForLoop:
  // The counter is stepped first and then compared, so the jump goes back to the body while it
  // stays within the limit.
  if (++R[in_->a].i <= R[in_->b].i) ip = code + in_->c;
  QM_NEXT();
op_kForLoopD:
  if (--R[in_->a].i >= R[in_->b].i) ip = code + in_->c;
  QM_NEXT();
op_kForLoopL:
  if (++R[in_->a].i <= R[in_->b].i) {
    ip = code + in_->c;
    // code[c - 1] is the body's line instruction; executing it directly counts the statement and
    // then continues at c.
    in_ = ip - 1;  // the body's line event, without a dispatch
    goto op_kLine;
  }
  QM_NEXT();
op_kForLoopDL:
  if (--R[in_->a].i >= R[in_->b].i) {
    ip = code + in_->c;
    in_ = ip - 1;
    goto op_kLine;
  }
  QM_NEXT();
op_kCall : {
  QM_SYNC();
  // Arguments were written from R + b + 1 onward, and that slot range becomes the callee's frame.
  Enter(in_->a, R + in_->b, in_->c);
  QM_RELOAD();
  QM_NEXT();
}
op_kCallB:
  QM_SYNC();
  CallBuiltin(static_cast<Builtin>(in_->a), R + in_->b, in_->c, static_cast<int>(in_->pad) - 1,
              builtin_ctx_);
  QM_NEXT();
op_kCallM : {
  QM_SYNC();
  if (gather_rows_) ReportRow(line_);
  // A class is looked up only for a nonzero class id or a Create call; other method calls pass
  // none.
  const ClassInfo* cls = in_->pad || static_cast<MethodId>(in_->a) == MethodId::kCreate
                             ? FindClassById(static_cast<ClassId>(in_->pad))
                             : nullptr;
  CallMethod(static_cast<MethodId>(in_->a), R + in_->b, in_->c, cls);
  QM_NEXT();
}
op_kCallH : {
  QM_SYNC();
  // A host routine may report the current row (routine errors name it).
  if (gather_rows_) ReportRow(line_);
  const std::size_t n = static_cast<std::size_t>(in_->a);
  HostCall call(R + in_->b, engine_.signatures_[n]);
  // The engine's own exceptions pass through unchanged; any other standard exception from the host
  // becomes a script error with its message.
  try {
    engine_.handlers_[n](call);
  } catch (const ScriptError&) {
    throw;
  } catch (const StopRun&) {
    throw;
  } catch (const Raise&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw ScriptError(e.what());
  }
  // The handler may have re-entered the engine (a nested event loop);
  // the frame vector does not move, but reload to be safe.
  QM_RELOAD();
  QM_NEXT();
}
op_kRet:
  // Returning from the main routine ends Loop; its frame stays in place until Run's caller or the
  // destructor pops it.
  if (frames_.size() == 1) {
    QM_SYNC();
    return;
  }
  PopFrame();
  QM_RELOAD();
  QM_NEXT();
op_kTry:
  // Records the current frame, the handler's code position (a), its exception slot (b) and its
  // state register number plus one (c, 0 for an except block).
  handlers_.push_back(Handler{frames_.size() - 1, in_->a, in_->b, in_->c});
  QM_NEXT();
op_kPopTry:
  handlers_.pop_back();
  QM_NEXT();
op_kEndFin : {
  const std::int64_t state = R[in_->a].i;
  // State 1 means an exception passed through the finally block: the block's own counted object is
  // raised again.
  if (state == 1) {
    Value& ex = R[in_->b];
    auto* e = static_cast<ExceptionObj*>(ex.o);
    IncRef(e);
    R[in_->a].i = 0;  // the state register only ever holds 0 to 3
    QM_SYNC();
    throw Raise{e};
  }
  // State 2 continues at the code position held in the b register.
  if (state == 2) {
    R[in_->a].i = 0;
    ip = code + R[in_->b].i;
  }
  // State 3 was set for a stop: Run goes on to the next finally block outward.
  if (state == 3) {
    R[in_->a].i = 0;
    QM_SYNC();
    throw ResumeStop{};
  }
  QM_NEXT();
}
op_kRaise:
op_kReraise : {
  QM_SYNC();
  auto* o = static_cast<InstObj*>(R[in_->a].o);
  if (!o) Throw("Access to a nil object");
  if (o->cls->id != ClassId::kException) Throw("Only Exception objects can be raised");
  auto* e = static_cast<ExceptionObj*>(o);
  // A raise always records where it happened; a re-raise keeps the original position unless the
  // exception has none yet.
  if (in_->op == Op::kRaise || e->func < 0) {
    e->func = F->func;
    e->pc = static_cast<int>(ip - code) - 1;
    e->line = line_;
  }
  IncRef(e);
  throw Raise{e};
}
op_kRtError:
  QM_SYNC();
  // A compile-time runtime error message is raised when this instruction is reached.
  Throw(strings[static_cast<std::size_t>(in_->a)]);
op_kChkNil:
op_kChkIdx:
  QM_NEXT();
op_unknown:
  __attribute__((unused));
  Throw("Invalid byte code");
#undef QM_NEXT
#undef QM_SYNC
#undef QM_RELOAD
}

}  // namespace qm::script
