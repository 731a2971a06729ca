#pragma once
// Run-time values of the script machine. Every variable, parameter and temporary
// is one Value slot. The compiler knows each slot's type, so a Value carries no
// type tag; `meta` only says whether the slot owns a counted heap object or holds
// a reference (a `var` parameter, a `with` target) together with its owner.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace qm::script {

enum class ObjKind : std::uint8_t { kString, kArray, kSet, kInstance };

// The live bytes of one run's strings, arrays, sets and lists, held against
// one limit so that no script can take all the memory there is.
struct MemoryBudget {
  std::size_t used = 0;
  std::size_t limit = SIZE_MAX;
};

// The budget of the run in progress on this thread (null outside runs). The
// objects a run makes are counted against it where they are made, deep in
// instructions, built-ins and class methods alike; each then remembers its
// budget, so it is given back to the right run whenever it goes.
inline MemoryBudget*& RunBudget() {
  static thread_local MemoryBudget* budget = nullptr;
  return budget;
}

struct Obj {
  explicit Obj(ObjKind k) : kind(k) {}
  virtual ~Obj() {
    if (budget) budget->used -= charged < budget->used ? charged : budget->used;
  }
  std::int32_t rc = 1;
  ObjKind kind;
  MemoryBudget* budget = nullptr;
  std::size_t charged = 0;  // bytes counted against `budget`
};

// Counts `bytes` against the budget of o's run from now on (instead of what it
// counted before). Past the limit it throws std::bad_alloc, which the run
// raises as "Out of memory"; the object stays whole and counted, and is given
// back when it goes.
inline void Charge(Obj* o, std::size_t bytes) {
  if (!o->budget) {
    o->budget = RunBudget();
    if (!o->budget) return;
  }
  MemoryBudget& b = *o->budget;
  const std::size_t before = o->charged;
  b.used = b.used - (before < b.used ? before : b.used) + bytes;
  o->charged = bytes;
  if (bytes > before && b.used > b.limit) throw std::bad_alloc();
}

// Throws std::bad_alloc when `bytes` more would pass the budget of this
// thread's run: a check before a large allocation rather than after it.
inline void CheckRoomFor(std::size_t bytes) {
  const MemoryBudget* b = RunBudget();
  if (b && (bytes > b->limit || b->used > b->limit - bytes)) throw std::bad_alloc();
}

inline void IncRef(Obj* o) {
  if (o) ++o->rc;
}
inline void DecRef(Obj* o) {
  if (o && --o->rc == 0) delete o;
}

struct Value {
  union {
    std::int64_t i;
    double d;
    Obj* o;
    Value* ref;
  };
  // 0: plain bits (numbers, or an empty string / nil object in `o`);
  // 1: owns one count of `o`; otherwise a reference in `ref` whose owner (the
  // heap object that holds the referenced slot, or none) is meta & ~3.
  std::uintptr_t meta;
};
static_assert(sizeof(Value) == 16);

inline constexpr std::uintptr_t kOwns = 1;
inline constexpr std::uintptr_t kRefBit = 2;

inline void Release(Value& v) {
  if (v.meta == kOwns) {
    DecRef(v.o);
  } else if (v.meta > 3) {
    DecRef(reinterpret_cast<Obj*>(v.meta & ~std::uintptr_t{3}));
  }
  v.meta = 0;
  v.i = 0;
}

inline void SetScalar(Value& v, std::int64_t x) {
  if (v.meta) [[unlikely]]
    Release(v);
  v.i = x;
}
inline void SetReal(Value& v, double x) {
  if (v.meta) [[unlikely]]
    Release(v);
  v.d = x;
}
// Takes over one count of `o` (which may be null).
inline void SetObj(Value& v, Obj* o) {
  if (v.meta) Release(v);
  v.o = o;
  v.meta = o ? kOwns : 0;
}
// Copies any value, counting shared objects and reference owners.
inline void CopyValue(Value& dst, const Value& src) {
  if (&dst == &src) return;
  if (src.meta == kOwns) {
    IncRef(src.o);
  } else if (src.meta > 3) {
    IncRef(reinterpret_cast<Obj*>(src.meta & ~std::uintptr_t{3}));
  }
  if (dst.meta) Release(dst);
  dst.i = src.i;
  dst.meta = src.meta;
}
inline void MakeRef(Value& dst, Value* target, Obj* owner) {
  IncRef(owner);
  if (dst.meta) Release(dst);
  dst.ref = target;
  dst.meta = reinterpret_cast<std::uintptr_t>(owner) | kRefBit;
}

struct StrObj : Obj {
  StrObj() : Obj(ObjKind::kString) { Recount(); }
  explicit StrObj(std::string text) : Obj(ObjKind::kString), s(std::move(text)) { Recount(); }
  // After the text grew or shrank in place.
  void Recount() { Charge(this, sizeof(StrObj) + s.capacity()); }
  std::string s;
};

// Dynamic arrays, static arrays and records: a row of slots.
struct ArrObj : Obj {
  ArrObj() : Obj(ObjKind::kArray) { Recount(); }
  ~ArrObj() override {
    for (auto& v : v) Release(v);
  }
  // After the row of slots changed its size.
  void Recount() { Charge(this, sizeof(ArrObj) + v.capacity() * sizeof(Value)); }
  std::vector<Value> v;
  bool aggregate = false;  // a record or static array: copied, not shared, on assignment
};

struct SetValueObj : Obj {
  SetValueObj() : Obj(ObjKind::kSet) { Charge(this, sizeof(SetValueObj)); }
  std::bitset<256> bits;
};

inline std::string_view StrOf(const Value& v) {
  return v.o ? std::string_view(static_cast<StrObj*>(v.o)->s) : std::string_view();
}
inline Obj* NewStr(std::string s) {
  if (s.empty()) return nullptr;
  return new StrObj(std::move(s));
}
inline void SetStr(Value& v, std::string s) {
  SetObj(v, NewStr(std::move(s)));
}

// A slot's target: the slot itself, or what its reference points to.
inline Value& Target(Value& v) {
  return (v.meta & kRefBit) ? *v.ref : v;
}
inline const Value& Target(const Value& v) {
  return (v.meta & kRefBit) ? *v.ref : v;
}

}  // namespace qm::script
