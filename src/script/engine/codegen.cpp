/*
 * Turns checked expressions, stores and control flow into instructions appended to the current
 * routine's code, rc_->fn->code, and keeps literals in the pools of p_. An Ex is either a folded
 * constant (is_const, value in cv) or a register. Operators fold when both sides are constant;
 * otherwise they call ToReg, which emits the load a constant needs, and they reuse a temporary
 * operand's register for the result. LoadPlace, StorePlace and RefTo read, write and reference
 * every kind of Place, choosing the instruction by place kind and by whether the type is managed.
 * Jumps get their targets later through PatchJump or PatchA; EmitCondJump, ThreadJumps and
 * EmitWhileBottom reshape them, and MarkReleaseRanges sets each routine's release_end from its
 * finished code.
 */
#include "script/engine/compiler_internal.h"
// Code generation: registers, constants, coercions, operators and compares,
// loads and stores of places, jumps and their patching and threading.
#include <cmath>

namespace qm::script::compiler {

// Each type's layout is made once and cached in t->layout, with const cast away. A record gets one
// entry per field; an array gets one entry for its element, with repeat set to the element count.
// An entry is -1 for a plain value, or the index of the nested aggregate's layout, which is always
// built first. Example: array[1..4] of Integer gives elems [-1] and repeat 4.
int Compiler::LayoutOf(const Type* t) {
  if (t->layout >= 0) return t->layout;
  Layout l;
  if (t->kind == TypeKind::kRecord) {
    for (const auto& f : t->fields)
      l.elems.push_back(f.type->IsAggregate() ? LayoutOf(f.type) : -1);
  } else {
    l.elems.push_back(t->elem->IsAggregate() ? LayoutOf(t->elem) : -1);
    l.repeat = static_cast<int>(t->Count());
  }
  p_.layouts.push_back(std::move(l));
  const_cast<Type*>(t)->layout = static_cast<int>(p_.layouts.size()) - 1;
  return t->layout;
}

// Globals are numbered in declaration order, up to 1000000. An aggregate global is also recorded
// in global_inits_ with its slot, layout index and type.
int Compiler::NewGlobal(const Type* type) {
  const int slot = p_.nglobals++;
  if (p_.nglobals > 1000000) Fail("Too many global variables");
  if (type->IsAggregate()) global_inits_.push_back({slot, LayoutOf(type), type, {}});
  return slot;
}

// A local is a register taken from Temp(); an aggregate local is listed in the routine's agg_init
// with its layout index, just as globals are in global_inits_.
int Compiler::NewLocal(const Type* type) {
  const int slot = Temp();
  if (type->IsAggregate()) rc_->fn->agg_init.emplace_back(slot, LayoutOf(type));
  return slot;
}

// Leaves every try block above down_to, innermost first. Each handler is popped. For a block with
// a finally part, the code sets state_reg to 2, sets aux_reg to the index just after a jump into
// the finally code (recorded in fin_jumps for patching), and emits that jump, so the finally code
// can come back here when it is done.
void Compiler::CrossTries(std::size_t down_to) {
  for (std::size_t i = rc_->tries.size(); i > down_to; --i) {
    TryCtx& tc = rc_->tries[i - 1];
    Emit(Op::kPopTry);
    if (tc.finally) {
      Emit(Op::kLoadK, tc.state_reg, 2, 0);
      // The return index is known only after the jump is emitted, so this load starts with 0 and
      // its b is set to Here() two lines down.
      const int target = Emit(Op::kLoadK, tc.aux_reg, 0, 0);
      tc.fin_jumps.push_back(Emit(Op::kJmp, 0));
      rc_->fn->code[static_cast<std::size_t>(target)].b = Here();
    }
  }
}

void Compiler::EmitExit() {
  // Every enclosing try is left, with its finally part run, before the return.
  CrossTries(0);
  Emit(Op::kRet);
}

// Returns e's register, loading a constant into a new temporary first. e is then marked as a fresh
// temporary, so later code may write into that register or take it over.
int Compiler::ToReg(Ex& e) {
  if (!e.is_const) return e.reg;
  const int t = Temp();
  switch (e.type->kind) {
    case TypeKind::kReal:
      p_.reals.push_back(e.cv.d);
      Emit(Op::kLoadF, t, static_cast<int>(p_.reals.size()) - 1);
      break;
    case TypeKind::kString:
      // An empty string constant is loaded as nil rather than added to the pool.
      if (e.cv.s.empty()) {
        Emit(Op::kLoadNil, t);
      } else {
        p_.strings.push_back(e.cv.s);
        Emit(Op::kLoadS, t, static_cast<int>(p_.strings.size()) - 1);
      }
      break;
    case TypeKind::kSet:
      p_.sets.push_back(e.cv.set);
      Emit(Op::kLoadSet, t, static_cast<int>(p_.sets.size()) - 1);
      break;
    case TypeKind::kNil:
      Emit(Op::kLoadNil, t);
      break;
    default: {
      // Any other constant is split into low and high 32-bit halves: 5000000000 gives low
      // 0x2A05F200 and high 1, and -1 gives -1 and -1.
      const auto u = static_cast<std::uint64_t>(e.cv.i);
      Emit(Op::kLoadK, t, static_cast<std::int32_t>(u & 0xffffffffu),
           static_cast<std::int32_t>(u >> 32));
    }
  }
  e.is_const = false;
  e.reg = t;
  e.temp = true;
  e.fresh = true;
  return t;
}

// Decides whether a value of type from may be stored in a place of type to. Integers widen to
// Real, never the reverse. Enums need the same root. Classes accept nil or any descendant. Dynamic
// arrays need the same element kind, assignable both ways. Open array parameters accept any array
// kind with a matching element. A set with no base on either side matches any set.
bool Compiler::Assignable(const Type* from, const Type* to) const {
  if (from == to) return true;
  switch (to->kind) {
    case TypeKind::kInteger:
      return from->kind == TypeKind::kInteger;
    case TypeKind::kBoolean:
      return from->kind == TypeKind::kBoolean;
    case TypeKind::kChar:
      return from->kind == TypeKind::kChar;
    case TypeKind::kEnum:
      return from->kind == TypeKind::kEnum && Root(from) == Root(to);
    case TypeKind::kReal:
      return from->kind == TypeKind::kReal || IsIntType(from);
    case TypeKind::kString:
      return IsStrLike(from);
    case TypeKind::kSet:
      return from->kind == TypeKind::kSet &&
             (!from->base || !to->base || Root(from->base)->kind == Root(to->base)->kind);
    case TypeKind::kClass:
      return from->kind == TypeKind::kNil ||
             (from->kind == TypeKind::kClass && from->cls->InheritsFrom(to->cls));
    case TypeKind::kDynArray:
      return from->kind == TypeKind::kNil ||
             (from->kind == TypeKind::kDynArray && Assignable(from->elem, to->elem) &&
              Assignable(to->elem, from->elem) && from->elem->kind == to->elem->kind);
    case TypeKind::kOpenArray:
      return (from->kind == TypeKind::kDynArray || from->kind == TypeKind::kStaticArray ||
              from->kind == TypeKind::kOpenArray) &&
             from->elem->kind == to->elem->kind && Assignable(from->elem, to->elem);
    case TypeKind::kStaticArray:
      // Two declarations of the same shape are the same to us.
      return from->kind == TypeKind::kStaticArray && from->lo == to->lo && from->hi == to->hi &&
             from->elem->kind == to->elem->kind && Assignable(from->elem, to->elem) &&
             Assignable(to->elem, from->elem);
    default:
      return false;
  }
}

// Checks e against the target type and converts it, failing with 'Incompatible types' when
// Assignable refuses. Constants are converted at compile time; other values get a conversion
// instruction into a new temporary.
Ex Compiler::Coerce(Ex e, const Type* to, const Token& at, bool for_param) {
  (void)for_param;
  const Type* from = e.type;
  if (from->kind == TypeKind::kVoid) Fail("Expression has no value", at);
  if (from == to) return e;
  // A one-character string literal is a Char.
  if (to->kind == TypeKind::kChar && from->kind == TypeKind::kString && e.is_const &&
      e.cv.s.size() == 1) {
    e.cv.i = static_cast<unsigned char>(e.cv.s[0]);
    e.type = t_char_;
    return e;
  }
  if (!Assignable(from, to))
    Fail("Incompatible types: '" + TypeName(to) + "' and '" + TypeName(from) + "'", at);
  if (to->kind == TypeKind::kReal && IsIntType(from)) {
    if (e.is_const) {
      e.cv.d = static_cast<double>(e.cv.i);
    } else {
      const int t = Temp();
      Emit(Op::kI2F, t, e.reg);
      e.reg = t;
      e.temp = true;
    }
    e.type = to;
    return e;
  }
  if (to->kind == TypeKind::kString && from->kind == TypeKind::kChar) {
    if (e.is_const) {
      e.cv.s = std::string(1, static_cast<char>(e.cv.i));
    } else {
      const int t = Temp();
      Emit(Op::kChr2S, t, e.reg);
      e.reg = t;
      e.temp = true;
      e.fresh = true;
    }
    e.type = to;
    return e;
  }
  // A constant must fit the bounds of a narrower integer type, so 300 into a type with range
  // 0..255 fails. 64-bit types and the full Int32 range are not checked here.
  if (to->kind == TypeKind::kInteger && e.is_const && (e.cv.i < to->lo || e.cv.i > to->hi) &&
      to->bits < 64 && !(to->lo == INT32_MIN && to->hi == INT32_MAX)) {
    Fail("Constant expression violates subrange bounds", at);
  }
  // Sets, classes and array references take the target type, and so do ordinals, so a value stored
  // into a subrange or enum carries that type. Real and String values keep their own type once
  // found compatible.
  e.type = (to->kind == TypeKind::kSet || to->kind == TypeKind::kClass ||
            to->kind == TypeKind::kDynArray || to->kind == TypeKind::kOpenArray)
               ? to
               : e.type;
  if (to->IsOrdinal()) e.type = to;
  return e;
}

// Type-checks and compiles a binary operator, trying string concatenation, set operators, Boolean
// logic, real arithmetic and integer arithmetic in that order. Each case folds when both operands
// are constants. The result reuses the left operand's temporary where it can, so a + b + c needs
// few registers.
Ex Compiler::Binary(Tok op, Ex l, Ex r, const Token& at) {
  const Type* lt = l.type;
  const Type* rt = r.type;
  auto mismatch = [&]() -> Ex {
    Fail("Operator not applicable to '" + TypeName(lt) + "' and '" + TypeName(rt) + "'", at);
  };
  if (lt->kind == TypeKind::kVoid || rt->kind == TypeKind::kVoid)
    Fail("Expression has no value", at);
  Ex e;
  // strings
  if (op == Tok::kPlus && IsStrLike(lt) && IsStrLike(rt)) {
    l = Coerce(l, t_string_, at);
    r = Coerce(r, t_string_, at);
    // Folded concatenations are still limited to kMaxStringSize.
    if (l.is_const && r.is_const) {
      e.is_const = true;
      e.type = t_string_;
      e.cv.s = l.cv.s + r.cv.s;
      if (e.cv.s.size() > kMaxStringSize) Fail("String constant too long", at);
      return e;
    }
    const int a = ToReg(l), b = ToReg(r);
    const int t = l.temp ? a : Temp();
    Emit(Op::kCat, t, a, b);
    e.type = t_string_;
    e.reg = t;
    e.temp = true;
    e.fresh = true;
    return e;
  }
  // sets
  if (lt->kind == TypeKind::kSet && rt->kind == TypeKind::kSet) {
    Op o;
    if (op == Tok::kPlus)
      o = Op::kSetUnion;
    else if (op == Tok::kMinus)
      o = Op::kSetDiff;
    else if (op == Tok::kStar)
      o = Op::kSetInter;
    else
      return mismatch();
    if (l.is_const && r.is_const) {
      e = l;
      e.cv.set = o == Op::kSetUnion  ? (l.cv.set | r.cv.set)
                 : o == Op::kSetDiff ? (l.cv.set & ~r.cv.set)
                                     : (l.cv.set & r.cv.set);
      // When the left constant's set type has no base, the folded result takes the right side's
      // type.
      if (!e.type->base) e.type = rt;
      return e;
    }
    const int a = ToReg(l), b = ToReg(r);
    const int t = Temp();
    Emit(o, t, a, b);
    e.type = lt->base ? lt : rt;
    e.reg = t;
    e.temp = true;
    e.fresh = true;
    return e;
  }
  // booleans
  if (lt->kind == TypeKind::kBoolean && rt->kind == TypeKind::kBoolean &&
      (op == Tok::kAnd || op == Tok::kOr || op == Tok::kXor)) {
    if (l.is_const && r.is_const) {
      e = l;
      e.cv.i = op == Tok::kAnd  ? (l.cv.i & r.cv.i)
               : op == Tok::kOr ? (l.cv.i | r.cv.i)
                                : (l.cv.i ^ r.cv.i);
      return e;
    }
    // Both sides are always evaluated: no short circuit.
    const int a = ToReg(l), b = ToReg(r);
    const int t = l.temp ? a : Temp();
    Emit(op == Tok::kAnd ? Op::kAnd : op == Tok::kOr ? Op::kOr : Op::kXor, t, a, b);
    e.type = t_bool_;
    e.reg = t;
    e.temp = true;
    return e;
  }
  // Real arithmetic applies when either side is Real or the operator is /, so 7 / 2 is the Real
  // 3.5 even with two integers. div and mod on a Real fail as a mismatch.
  const bool real =
      (lt->kind == TypeKind::kReal || rt->kind == TypeKind::kReal || op == Tok::kSlash);
  if (real) {
    if ((lt->kind != TypeKind::kReal && !IsIntType(lt)) ||
        (rt->kind != TypeKind::kReal && !IsIntType(rt)))
      return mismatch();
    Op o;
    switch (op) {
      case Tok::kPlus:
        o = Op::kAddF;
        break;
      case Tok::kMinus:
        o = Op::kSubF;
        break;
      case Tok::kStar:
        o = Op::kMulF;
        break;
      case Tok::kSlash:
        o = Op::kDivF;
        break;
      default:
        return mismatch();
    }
    l = Coerce(l, t_real_, at);
    r = Coerce(r, t_real_, at);
    // A constant division is not folded; kDivF is emitted and runs at run time.
    if (l.is_const && r.is_const && o != Op::kDivF) {
      e = l;
      e.type = t_real_;
      e.cv.d = o == Op::kAddF   ? l.cv.d + r.cv.d
               : o == Op::kSubF ? l.cv.d - r.cv.d
                                : l.cv.d * r.cv.d;
      return e;
    }
    const int a = ToReg(l), b = ToReg(r);
    const int t = l.temp ? a : Temp();
    Emit(o, t, a, b);
    e.type = t_real_;
    e.reg = t;
    e.temp = true;
    return e;
  }
  if (!IsIntType(lt) || !IsIntType(rt)) return mismatch();
  // An Int64 on either side makes the whole operation 64-bit; otherwise it is done in 32 bits.
  const bool wide = Wide(lt) || Wide(rt);
  const Type* result = wide ? t_int64_ : t_int_;
  if (l.is_const && r.is_const) {
    const std::int64_t a = l.cv.i, b = r.cv.i;
    std::int64_t v = 0;
    // Folding uses unsigned arithmetic, so overflow wraps instead of being undefined. A 32-bit
    // result is then cut back to int32, so 2147483647 + 1 folds to -2147483648.
    auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
    switch (op) {
      case Tok::kPlus:
        v = static_cast<std::int64_t>(ua + ub);
        break;
      case Tok::kMinus:
        v = static_cast<std::int64_t>(ua - ub);
        break;
      case Tok::kStar:
        v = static_cast<std::int64_t>(ua * ub);
        break;
      case Tok::kDiv:
      case Tok::kMod:
        if (b == 0) Fail("Division by zero", at);
        // A zero divisor is a compile error. INT64_MIN div -1 would overflow, so it folds to
        // INT64_MIN, and the matching mod folds to 0.
        if (a == INT64_MIN && b == -1)
          v = op == Tok::kDiv ? a : 0;
        else
          v = op == Tok::kDiv ? a / b : a % b;
        break;
      case Tok::kAnd:
        v = a & b;
        break;
      case Tok::kOr:
        v = a | b;
        break;
      case Tok::kXor:
        v = a ^ b;
        break;
      case Tok::kShl:
        // Shift counts are masked to 0..63. A 32-bit shr works on the unsigned 32-bit pattern, so
        // -1 shr 28 folds to 0xffffffff >> 28 = 15.
        v = static_cast<std::int64_t>(ua << (b & 63));
        break;
      case Tok::kShr:
        v = static_cast<std::int64_t>((wide ? ua : (ua & 0xffffffffu)) >> (b & 63));
        break;
      default:
        return mismatch();
    }
    if (!wide) v = static_cast<std::int32_t>(v);
    e.is_const = true;
    e.cv.i = v;
    e.type = (v >= INT32_MIN && v <= INT32_MAX && !wide) ? t_int_ : result;
    if (wide) e.type = t_int64_;
    return e;
  }
  // Immediate forms for the common "x + 1", "i mod 7".
  if (r.is_const && r.cv.i >= INT32_MIN && r.cv.i <= INT32_MAX && !wide &&
      (op == Tok::kPlus || op == Tok::kMinus)) {
    // The constant travels in the instruction's last operand, so it must fit in 32 bits and the
    // operation must be 32-bit.
    const int a = ToReg(l);
    const int t = l.temp ? a : Temp();
    Emit(op == Tok::kPlus ? Op::kAddKI : Op::kSubKI, t, a, static_cast<int>(r.cv.i));
    e.type = result;
    e.reg = t;
    e.temp = true;
    return e;
  }
  if (r.is_const && wide && op == Tok::kMod && r.cv.i > 0 && (r.cv.i & (r.cv.i - 1)) == 0) {
    // A power of two: a mask instead of a 64-bit division.
    const int a = ToReg(l);
    const int t = l.temp ? a : Temp();
    // shift is the divisor's power of two: mod 8 gives kModP2L with 3.
    int shift = 0;
    while ((std::int64_t{1} << shift) != r.cv.i) ++shift;
    Emit(Op::kModP2L, t, a, shift);
    e.type = result;
    e.reg = t;
    e.temp = true;
    return e;
  }
  // For a divisor from 1 to INT32_MAX, 64-bit code carries it as an immediate. 32-bit code stores
  // UINT64_MAX / d + 1 together with d in p_.divisors and passes the pool index; for d = 7 the
  // stored value is 2635249153387078803.
  if (r.is_const && r.cv.i > 0 && r.cv.i <= INT32_MAX && op == Tok::kMod) {
    const int a = ToReg(l);
    const int t = l.temp ? a : Temp();
    if (wide) {
      Emit(Op::kModKL, t, a, static_cast<int>(r.cv.i));
    } else {
      const auto d = static_cast<std::uint32_t>(r.cv.i);
      p_.divisors.emplace_back(UINT64_MAX / d + 1, d);
      Emit(Op::kModKI, t, a, static_cast<int>(p_.divisors.size()) - 1);
    }
    e.type = result;
    e.reg = t;
    e.temp = true;
    return e;
  }
  Op o;
  switch (op) {
    case Tok::kPlus:
      o = wide ? Op::kAddL : Op::kAddI;
      break;
    case Tok::kMinus:
      o = wide ? Op::kSubL : Op::kSubI;
      break;
    case Tok::kStar:
      o = wide ? Op::kMulL : Op::kMulI;
      break;
    case Tok::kDiv:
      o = wide ? Op::kDivL : Op::kDivI;
      break;
    case Tok::kMod:
      o = wide ? Op::kModL : Op::kModI;
      break;
    case Tok::kAnd:
      o = Op::kAnd;
      break;
    case Tok::kOr:
      o = Op::kOr;
      break;
    case Tok::kXor:
      o = Op::kXor;
      break;
    case Tok::kShl:
      o = Op::kShl;
      break;
    case Tok::kShr:
      o = Op::kShr;
      break;
    default:
      return mismatch();
  }
  const int a = ToReg(l), b = ToReg(r);
  // The result goes into whichever operand is a temporary, the left one first; otherwise into a
  // new register.
  const int t = l.temp ? a : (r.temp ? b : Temp());
  if (!wide && o == Op::kShr) {
    // A 32-bit shift right works on the unsigned 32-bit pattern of the left
    // side, read before the result register (which may be either side's) is
    // written; the result is an Integer again.
    const int m = Temp();
    Emit(Op::kTrunc, m, a, -32);
    Emit(Op::kShr, t, m, b);
    Emit(Op::kTrunc, t, t, 32);
  } else {
    Emit(o, t, a, b);
    // kTrunc with 32 brings a 32-bit shl back into the Integer range.
    if (!wide && o == Op::kShl) Emit(Op::kTrunc, t, t, 32);
  }
  e.type = result;
  e.reg = t;
  e.temp = true;
  return e;
}

// Compiles a comparison to a Boolean, trying 'in', strings, reals, sets, then ordinals and
// references in that order. Each case folds when both sides are constants and otherwise writes a
// new temporary.
Ex Compiler::Compare(Tok op, Ex l, Ex r, const Token& at) {
  Ex e;
  e.type = t_bool_;
  if (op == Tok::kIn) {
    if (r.type->kind != TypeKind::kSet) Fail("Set expected after 'in'", at);
    // A one-character string literal on the left counts as a Char, so 'a' in ['a'..'z'] compiles.
    if (l.type->kind == TypeKind::kString && l.is_const && l.cv.s.size() == 1)
      l = Coerce(l, t_char_, at);
    if (!l.type->IsOrdinal()) Fail("Ordinal value expected before 'in'", at);
    if (l.is_const && r.is_const) {
      e.is_const = true;
      // A folded test gives false for values outside 0..255 without touching the bitset.
      e.cv.i = l.cv.i >= 0 && l.cv.i < 256 && r.cv.set.test(static_cast<std::size_t>(l.cv.i));
      return e;
    }
    const int a = ToReg(l), b = ToReg(r);
    const int t = Temp();
    Emit(Op::kIn, t, a, b);
    e.reg = t;
    e.temp = true;
    return e;
  }
  const Type* lt = l.type;
  const Type* rt = r.type;
  auto pick = [&](Op eq, Op ne, Op lt_, Op le, Op gt, Op ge) {
    switch (op) {
      case Tok::kEq:
        return eq;
      case Tok::kNe:
        return ne;
      case Tok::kLt:
        return lt_;
      case Tok::kLe:
        return le;
      case Tok::kGt:
        return gt;
      default:
        return ge;
    }
  };
  // A string comparison needs a String on at least one side, so two Chars fall through to the
  // ordinal case. Folded string comparisons compare bytes.
  if (IsStrLike(lt) && IsStrLike(rt) &&
      (lt->kind == TypeKind::kString || rt->kind == TypeKind::kString)) {
    l = Coerce(l, t_string_, at);
    r = Coerce(r, t_string_, at);
    if (l.is_const && r.is_const) {
      const int c = l.cv.s.compare(r.cv.s);
      e.is_const = true;
      e.cv.i = op == Tok::kEq   ? c == 0
               : op == Tok::kNe ? c != 0
               : op == Tok::kLt ? c < 0
               : op == Tok::kLe ? c <= 0
               : op == Tok::kGt ? c > 0
                                : c >= 0;
      return e;
    }
    const int a = ToReg(l), b = ToReg(r);
    const int t = Temp();
    Emit(pick(Op::kEqS, Op::kNeS, Op::kLtS, Op::kLeS, Op::kGtS, Op::kGeS), t, a, b);
    e.reg = t;
    e.temp = true;
    return e;
  }
  if ((lt->kind == TypeKind::kReal || rt->kind == TypeKind::kReal) &&
      (lt->kind == TypeKind::kReal || IsIntType(lt)) &&
      (rt->kind == TypeKind::kReal || IsIntType(rt))) {
    l = Coerce(l, t_real_, at);
    r = Coerce(r, t_real_, at);
    if (l.is_const && r.is_const) {
      const double a = l.cv.d, b = r.cv.d;
      e.is_const = true;
      e.cv.i = op == Tok::kEq   ? a == b
               : op == Tok::kNe ? a != b
               : op == Tok::kLt ? a < b
               : op == Tok::kLe ? a <= b
               : op == Tok::kGt ? a > b
                                : a >= b;
      return e;
    }
    const int a = ToReg(l), b = ToReg(r);
    const int t = Temp();
    Emit(pick(Op::kEqF, Op::kNeF, Op::kLtF, Op::kLeF, Op::kGtF, Op::kGeF), t, a, b);
    e.reg = t;
    e.temp = true;
    return e;
  }
  // Sets support =, <> and the subset tests <= and >=; any other operator fails.
  if (lt->kind == TypeKind::kSet && rt->kind == TypeKind::kSet) {
    Op o;
    if (op == Tok::kEq)
      o = Op::kSetEq;
    else if (op == Tok::kNe)
      o = Op::kSetNe;
    else if (op == Tok::kLe)
      o = Op::kSetLe;
    else if (op == Tok::kGe)
      o = Op::kSetGe;
    else
      Fail("Operator not applicable to sets", at);
    const int a = ToReg(l), b = ToReg(r);
    const int t = Temp();
    Emit(o, t, a, b);
    e.reg = t;
    e.temp = true;
    return e;
  }
  // Ordinals compare when their root kinds match, so a subrange of Integer compares with Integer;
  // enums also need the same root type. Classes, nil and dynamic arrays allow only = and <>.
  const bool ordinals = lt->IsOrdinal() && rt->IsOrdinal() && (Root(lt)->kind == Root(rt)->kind) &&
                        (lt->kind != TypeKind::kEnum || Root(lt) == Root(rt));
  const bool refs = (lt->kind == TypeKind::kClass || lt->kind == TypeKind::kNil ||
                     lt->kind == TypeKind::kDynArray) &&
                    (rt->kind == TypeKind::kClass || rt->kind == TypeKind::kNil ||
                     rt->kind == TypeKind::kDynArray) &&
                    (op == Tok::kEq || op == Tok::kNe);
  // A Char compared with a one-character string literal, as in c = 'x', is compiled as two Chars.
  if (lt->kind == TypeKind::kChar && rt->kind == TypeKind::kString && r.is_const &&
      r.cv.s.size() == 1)
    r = Coerce(r, t_char_, at);
  if (!ordinals && !refs)
    Fail("Incompatible types: '" + TypeName(lt) + "' and '" + TypeName(rt) + "'", at);
  if (l.is_const && r.is_const) {
    const std::int64_t a = l.cv.i, b = r.cv.i;
    e.is_const = true;
    e.cv.i = op == Tok::kEq   ? a == b
             : op == Tok::kNe ? a != b
             : op == Tok::kLt ? a < b
             : op == Tok::kLe ? a <= b
             : op == Tok::kGt ? a > b
                              : a >= b;
    return e;
  }
  // A constant right side that fits 32 bits is carried as an immediate (the KI forms), which
  // EmitCondJump can fuse into a K jump.
  if (r.is_const && r.cv.i >= INT32_MIN && r.cv.i <= INT32_MAX) {
    const int a = ToReg(l);
    const int t = Temp();
    Emit(pick(Op::kEqKI, Op::kNeKI, Op::kLtKI, Op::kLeKI, Op::kGtKI, Op::kGeKI), t, a,
         static_cast<int>(r.cv.i));
    e.reg = t;
    e.temp = true;
    return e;
  }
  const int a = ToReg(l), b = ToReg(r);
  const int t = Temp();
  Emit(pick(Op::kEq, Op::kNe, Op::kLt, Op::kLe, Op::kGt, Op::kGe), t, a, b);
  e.reg = t;
  e.temp = true;
  return e;
}

// Where the target goes depends on the jump: a for kJmp, b for kJt and kJf (whose a is the tested
// register), and c for the fused compare-and-jump forms.
void Compiler::PatchJump(int at, int target) {
  Instr& j = rc_->fn->code[static_cast<std::size_t>(at)];
  if (j.op == Op::kJmp)
    j.a = target;
  else if (j.op == Op::kJt || j.op == Op::kJf)
    j.b = target;
  else
    j.c = target;
}

// Emits a jump to target, taken when c's truth equals when, and returns its index for patching. A
// constant condition gives either an unconditional jump or no jump at all (-1), which must not be
// patched.
int Compiler::EmitCondJump(Ex& c, bool when, int target) {
  if (c.is_const) return (c.cv.i != 0) == when ? Emit(Op::kJmp, target) : -1;
  const int r = ToReg(c);
  auto& code = rc_->fn->code;
  if (c.temp && !code.empty() && code.back().a == r) {
    Instr& last = code.back();
    // The comparison's result register is a temporary that only this jump
    // reads, so the pair becomes one instruction: "jump if b op c" for a jump
    // on true, the opposite test for a jump on false.
    struct Fold {
      Op cmp, on_true, on_false;
    };
    static constexpr Fold kFolds[] = {
        {Op::kEq, Op::kJEq, Op::kJNe},     {Op::kNe, Op::kJNe, Op::kJEq},
        {Op::kLt, Op::kJLt, Op::kJGe},     {Op::kLe, Op::kJLe, Op::kJGt},
        {Op::kGt, Op::kJGt, Op::kJLe},     {Op::kGe, Op::kJGe, Op::kJLt},
        {Op::kEqKI, Op::kJEqK, Op::kJNeK}, {Op::kNeKI, Op::kJNeK, Op::kJEqK},
        {Op::kLtKI, Op::kJLtK, Op::kJGeK}, {Op::kLeKI, Op::kJLeK, Op::kJGtK},
        {Op::kGtKI, Op::kJGtK, Op::kJLeK}, {Op::kGeKI, Op::kJGeK, Op::kJLtK},
    };
    for (const Fold& f : kFolds) {
      if (last.op != f.cmp) continue;
      // The fused jump keeps the comparison's b and c operands and takes the target where
      // PatchJump writes it. For example, kLtKI with when false becomes kJGeK.
      last = Instr{when ? f.on_true : f.on_false, 0, last.b, last.c, target};
      return Here() - 1;
    }
  }
  return Emit(when ? Op::kJt : Op::kJf, r, target);
}

// Points each kJmp past any jumps it lands on, following at most 8 hops; a chain that ends on kRet
// turns the jump itself into kRet. Example: jmp 10, where 10 is jmp 20 and 20 is ret, becomes ret.
// A target outside the code stops the walk and is kept as reached.
void Compiler::ThreadJumps() {
  auto& code = rc_->fn->code;
  const auto n = static_cast<int>(code.size());
  for (Instr& j : code) {
    if (j.op != Op::kJmp) continue;
    int target = j.a;
    // A few hops at most: chains are short, and a loop of jumps must end.
    for (int hop = 0; hop < 8 && target >= 0 && target < n; ++hop) {
      const Instr& t = code[static_cast<std::size_t>(target)];
      if (t.op == Op::kJmp) {
        target = t.a;
        continue;
      }
      if (t.op == Op::kRet) {
        j = Instr{Op::kRet, 0, 0, 0, 0};
        target = -1;
      }
      break;
    }
    if (j.op == Op::kJmp) j.a = target;
  }
}

// Sets each routine's release_end to one past the highest register an instruction may leave an
// object in, capped at max(nslots, 1). Registers below locals_end always count; others count when
// an instruction not accepted by LeavesNoObject writes them.
void Compiler::MarkReleaseRanges() {
  // Which routines return something that is not a plain number.
  std::vector<char> counted_result(funcs_.size(), 1);
  for (const auto& d : decls_) {
    if (d->host >= 0 || d->index < 0 || static_cast<std::size_t>(d->index) >= funcs_.size())
      continue;
    counted_result[static_cast<std::size_t>(d->index)] =
        d->result && !(d->result->IsOrdinal() || d->result->kind == TypeKind::kReal);
  }
  for (Function& f : funcs_) {
    // Parameters and declared locals may hold anything (references included).
    int end = f.locals_end;
    auto mark = [&](int reg) { end = std::max(end, reg + 1); };
    for (const Instr& in : f.code) {
      if (LeavesNoObject(in.op)) continue;
      switch (in.op) {
        case Op::kCall:
          // The callee clears its own slots; ours is its result, at b.
          if (static_cast<std::size_t>(in.a) >= counted_result.size() ||
              counted_result[static_cast<std::size_t>(in.a)])
            mark(in.b);
          break;
        // A builtin's result sits at b and its arguments at b+1..b+c, so b+c is marked; a method
        // call has self at b+1 and its arguments after it, one slot further.
        case Op::kCallB:
          mark(in.b + in.c);
          break;
        case Op::kCallM:
          mark(in.b + in.c + 1);
          break;
        // A host call may write any slot, so the whole frame counts.
        case Op::kCallH:
          mark(f.nslots);
          break;
        case Op::kTry:
          mark(in.b);  // receives the exception
          break;
        case Op::kEndFin:
          mark(std::max(in.a, in.b));
          break;
        default:
          mark(in.a);
          break;
      }
    }
    f.release_end = std::min(end, std::max(f.nslots, 1));
  }
}

// Produces an Ex holding the place's value. A register place needs no code; every other kind loads
// into a temporary, using the O form of the instruction when the type is managed.
Ex Compiler::LoadPlace(const Place& p) {
  Ex e;
  e.type = p.type;
  const bool m = p.type->IsManaged();
  if (p.kind == Place::kReg) {
    e.reg = p.a;
    return e;
  }
  // A property read calls the getter as a method: the result goes to base, self to base+1, and the
  // index, if any, to base+2. next_reg then drops back to base+1, freeing the argument slots while
  // keeping the result.
  if (p.kind == Place::kProp) {
    const int base = Temp();
    Emit(Op::kMovO, Temp(), p.a);
    int n = 0;
    if (p.index_reg >= 0) {
      Emit(Op::kMov, Temp(), p.index_reg);
      n = 1;
    }
    Emit(Op::kCallM, static_cast<int>(p.member->method), base, n);
    rc_->next_reg = base + 1;
    e.reg = base;
    e.temp = true;
    e.fresh = true;
    return e;
  }
  if (p.kind == Place::kStrChar) {
    // Loads the whole string, then the character at the index in p.b.
    Ex s = LoadPlace(*p.parent);
    const int t = Temp();
    Emit(Op::kGetChar, t, s.reg, p.b);
    e.reg = t;
    e.temp = true;
    return e;
  }
  const int t = Temp();
  switch (p.kind) {
    case Place::kGlobal:
      Emit(m ? Op::kGetGO : Op::kGetG, t, p.a);
      break;
    case Place::kUp:
      Emit(m ? Op::kGetUO : Op::kGetU, t, p.a, p.b);
      break;
    case Place::kElem: {
      // The instruction comes from a table indexed by arr_src and by whether the element type is
      // managed.
      static const Op get[3][2] = {
          {Op::kGetE, Op::kGetEO}, {Op::kGetER, Op::kGetERO}, {Op::kGetEG, Op::kGetEGO}};
      Emit(get[p.arr_src][m ? 1 : 0], t, p.a, p.b);
      break;
    }
    case Place::kField:
      Emit(m ? Op::kGetFO : Op::kGetFO, t, p.a, p.b);
      break;
    case Place::kRef:
      Emit(m ? Op::kDerefO : Op::kDeref, t, p.a);
      break;
    default:
      break;
  }
  if (p.kind == Place::kField && !m) rc_->fn->code.back().op = Op::kGetF;
  e.reg = t;
  e.temp = true;
  return e;
}

// Writes register reg into the place, using the managed form for managed types; a register place
// emits a move only when the two registers differ.
void Compiler::StorePlace(const Place& p, int reg) {
  const bool m = p.type->IsManaged();
  switch (p.kind) {
    case Place::kReg:
      if (p.a != reg) Emit(m ? Op::kMovO : Op::kMov, p.a, reg);
      break;
    case Place::kGlobal:
      Emit(m ? Op::kSetGO : Op::kSetG, reg, p.a);
      break;
    case Place::kUp:
      Emit(m ? Op::kSetUO : Op::kSetU, reg, p.a, p.b);
      break;
    case Place::kElem: {
      static const Op set[3][2] = {
          {Op::kSetE, Op::kSetEO}, {Op::kSetER, Op::kSetERO}, {Op::kSetEG, Op::kSetEGO}};
      Emit(set[p.arr_src][m ? 1 : 0], p.a, p.b, reg);
      break;
    }
    case Place::kField:
      Emit(m ? Op::kSetFO : Op::kSetF, p.a, p.b, reg);
      break;
    case Place::kRef:
      Emit(m ? Op::kStRefO : Op::kStRef, p.a, reg);
      break;
    // The character is written through a reference to the parent string, so the change lands in
    // the string variable itself.
    case Place::kStrChar: {
      const int ref = RefTo(*p.parent, Cur());
      Emit(Op::kSetChar, ref, p.b, reg);
      break;
    }
    // A read-only property fails at compile time. The setter's arguments are self, then the index
    // if there is one, then the value, so n is 1 or 2; next_reg then drops back to base+1, as in
    // LoadPlace.
    case Place::kProp: {
      if (p.member->setter < 0) Fail("Property '" + std::string(p.member->name) + "' is read-only");
      const int base = Temp();
      Emit(Op::kMovO, Temp(), p.a);
      int n = 0;
      if (p.index_reg >= 0) {
        Emit(Op::kMov, Temp(), p.index_reg);
        ++n;
      }
      Emit(m ? Op::kMovO : Op::kMov, Temp(), reg);
      ++n;
      Emit(Op::kCallM, p.member->setter, base, n);
      rc_->next_reg = base + 1;
      break;
    }
  }
}

// Makes a reference to a place. A place that already holds a reference is copied; a read-only
// place fails with 'Cannot assign to a constant', and properties and string characters fail with
// 'Variable required'.
int Compiler::RefTo(const Place& p, const Token& at) {
  if (p.readonly) Fail("Cannot assign to a constant", at);
  const int t = Temp();
  switch (p.kind) {
    case Place::kReg:
      Emit(Op::kMkRef, t, p.a);
      break;
    case Place::kGlobal:
      Emit(Op::kMkRefG, t, p.a);
      break;
    case Place::kUp:
      Emit(Op::kMkRefU, t, p.a, p.b);
      break;
    case Place::kElem: {
      static const Op mk[3] = {Op::kMkRefE, Op::kMkRefER, Op::kMkRefEG};
      Emit(mk[p.arr_src], t, p.a, p.b);
      break;
    }
    case Place::kField:
      Emit(Op::kMkRefF, t, p.a, p.b);
      break;
    case Place::kRef:
      Emit(Op::kMovO, t, p.a);
      break;
    default:
      Fail("Variable required", at);
  }
  return t;
}

// A register place is used as it is; any other place is loaded into a temporary.
int Compiler::ObjectReg(const Place& p) {
  if (p.kind == Place::kReg) return p.a;
  Ex e = LoadPlace(p);
  return e.reg;
}

// Arguments are put in registers first, then copied into consecutive slots after base, because the
// builtin reads them from base+1 onward and writes its result at base. pad holds extra + 1, and
// next_reg drops back to base+1 afterwards.
Ex Compiler::CallBuiltinOp(Builtin b, const Type* result, std::vector<Ex> args, int extra) {
  std::vector<int> regs;
  for (auto& a : args) regs.push_back(ToReg(a));
  const int base = Temp();
  for (std::size_t i = 0; i < regs.size(); ++i) {
    const int slot = Temp();
    Emit(args[i].type->IsManaged() || args[i].type->kind == TypeKind::kVoid ? Op::kMovO : Op::kMov,
         slot, regs[i]);
  }
  Emit(Op::kCallB, static_cast<int>(b), base, static_cast<int>(regs.size()));
  rc_->fn->code.back().pad = static_cast<std::uint16_t>(extra + 1);
  rc_->next_reg = base + 1;
  Ex e;
  e.type = result;
  e.reg = base;
  e.temp = true;
  e.fresh = true;
  return e;
}

void Compiler::AssignTo(const Place& place, Ex value, const Token& at) {
  if (place.readonly) Fail("Cannot assign to a constant", at);
  const Type* t = place.type;
  Ex v = Coerce(value, t, at);
  int r = ToReg(v);
  // An aggregate value that is not fresh still belongs to some variable, so it is cloned and the
  // target gets its own copy.
  if (t->IsAggregate() && !v.fresh) {
    const int c = Temp();
    Emit(Op::kClone, c, r);
    r = c;
    v.temp = true;
  }
  // Integer targets under 32 bits, 32-bit unsigned targets, and 32-bit targets fed from a 64-bit
  // value are truncated. kTrunc takes the bit count, negated for unsigned types, e.g. -8 for an
  // 8-bit unsigned target; a 4-byte Real target gets kSingle instead.
  if (t->kind == TypeKind::kInteger &&
      (t->bits < 32 || (t->bits == 32 && (t->is_unsigned || Wide(value.type))))) {
    const int c = v.temp ? r : Temp();
    Emit(Op::kTrunc, c, r, t->is_unsigned ? -t->bits : t->bits);
    r = c;
    v.temp = true;
  } else if (t->kind == TypeKind::kReal && t->real_size == 4) {
    const int c = v.temp ? r : Temp();
    Emit(Op::kSingle, c, r);
    r = c;
    v.temp = true;
  }
  // When the value was just computed into a temporary, the instruction that made it is changed to
  // write the variable's register directly, saving a move.
  if (place.kind == Place::kReg && v.temp && r != place.a && RetargetLast(r, place.a)) return;
  StorePlace(place, r);
}

// Only the last instruction is redirected, and only when it writes r and IsPureDest accepts its
// op.
bool Compiler::RetargetLast(int r, int dest) {
  auto& code = rc_->fn->code;
  if (code.empty() || code.back().a != r || !IsPureDest(code.back().op)) return false;
  code.back().a = dest;
  return true;
}

// Inserts a kLine event at index where, pointing to a new entry in p_.lines. Every instruction
// from where onward moves up by one, so indices already recorded for them shift as well.
void Compiler::InsertLine(int where, const Token& at) {
  p_.lines.push_back(LineInfo{at.file, at.row, at.col, at.pos});
  auto& code = rc_->fn->code;
  code.insert(code.begin() + where,
              Instr{Op::kLine, 0, static_cast<int>(p_.lines.size()) - 1, 0, 0});
}

// Closes a while loop. When allowed, the condition code from head up to the exit jump jf is copied
// to the bottom, with the opposite jump back to body, so each later iteration runs one conditional
// jump. A loop marked always, a missing jf (-1), or a jf that is a plain kJmp takes a plain jump
// back to head instead.
void Compiler::EmitWhileBottom(int head, int jf, int body, bool always) {
  auto& code = rc_->fn->code;
  // The copy is the head's own line event and condition code, which holds no
  // jumps; 24 instructions keep the copy from growing the routine much.
  if (!always && jf >= 0 && code[jf].op != Op::kJmp && jf - head <= 24) {
    for (int i = head; i < jf; ++i) code.push_back(code[static_cast<std::size_t>(i)]);
    // The copied exit jump gets the opposite test, and PatchJump then aims it at body.
    Instr back = code[static_cast<std::size_t>(jf)];
    back.op = OppositeJump(back.op);
    code.push_back(back);
    PatchJump(Here() - 1, body);
  } else {
    Emit(Op::kJmp, head);
  }
}

// Patches the break and continue jumps recorded for the innermost loop, then drops that loop.
void Compiler::LeaveLoop(int continue_to, int break_to) {
  for (const int j : rc_->loops.back().breaks) PatchA(j, break_to);
  for (const int j : rc_->loops.back().continues) PatchA(j, continue_to);
  rc_->loops.pop_back();
}

}  // namespace qm::script::compiler
