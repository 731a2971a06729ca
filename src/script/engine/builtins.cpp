/*
 * Implements the script engine's built-in routines. CallBuiltin dispatches on a Builtin id over a
 * frame in which f[0] receives the result and f[1] onward hold the arguments, and it writes
 * results through SetStr, SetScalar, SetReal or SetObj. Builtins that edit a string variable in
 * place go through MutableStr, which gives the variable an unshared object, and end with
 * Normalize. Format expands through FormatText, which reads its arguments as pairs of a type code
 * and a value. Dates are day counts made by NowValue and taken apart by Split for FormatDate,
 * while record and static-array values are built from program layouts by NewAggregate and
 * deep-copied by CloneAggregate.
 */
#include "script/engine/builtins.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "script/engine/bytecode.h"

namespace qm::script {

namespace {

// Builds a std::string from the text behind v, following a reference through Target first.
std::string Str(const Value& v) {
  return std::string(StrOf(Target(v)));
}

// Refuses any length above kMaxStringSize. SetLength, Insert and StringOfChar call it before they
// make the string; FormatText calls it after each piece.
void CheckSize(std::size_t n) {
  if (n > kMaxStringSize) throw ScriptError("Out of memory: string too long");
}

// Writable string behind a reference, unshared first.
std::string& MutableStr(Value& ref) {
  Value& v = Target(ref);
  // A null object stands for the empty string, so a fresh StrObj is made to write into.
  if (!v.o) {
    SetObj(v, new StrObj());
  } else if (v.o->rc > 1) {
    // Another holder shares this object, so its text goes into a new object and the edit is not
    // seen through the other holder.
    auto* copy = new StrObj(static_cast<StrObj*>(v.o)->s);
    SetObj(v, copy);
  }
  return static_cast<StrObj*>(v.o)->s;
}

// After an in-place edit: an empty string is no object, and a changed one
// counts its new size against the run's memory budget.
void Normalize(Value& ref) {
  Value& v = Target(ref);
  // Restores the rule that MutableStr relies on: an empty string is a null object, never an empty
  // StrObj.
  if (v.o && static_cast<StrObj*>(v.o)->s.empty())
    SetObj(v, nullptr);
  else if (v.o)
    static_cast<StrObj*>(v.o)->Recount();
}

// Bytes of one new record or static array of the layout, nested ones included.
std::size_t LayoutBytes(const Program& program, int layout) {
  const Layout& l = program.layouts[static_cast<std::size_t>(layout)];
  std::size_t per_repeat = 0;
  // Each element takes one Value slot, and an element with a non-negative sub layout adds that
  // layout's bytes recursively. Example: two scalar elements repeated 3 times cost sizeof(ArrObj)
  // + 6 * sizeof(Value).
  for (const int sub : l.elems)
    per_repeat += sizeof(Value) + (sub >= 0 ? LayoutBytes(program, sub) : 0);
  return sizeof(ArrObj) + per_repeat * static_cast<std::size_t>(l.repeat);
}

// Accepts spaces at either end, an optional sign, then either hex after '$' or '0x', or decimal
// digits. It returns false on empty input, any stray character or overflow, and leaves out
// untouched in that case.
bool ParseInt(std::string_view s, std::int64_t& out) {
  std::size_t i = 0, n = s.size();
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  bool neg = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  // A blank string or a bare sign is not a number.
  if (i >= n) return false;
  std::uint64_t v = 0;
  if (s[i] == '$' || (s[i] == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X'))) {
    i += s[i] == '$' ? 1 : 2;
    if (i >= n) return false;
    for (; i < n; ++i) {
      const int c = std::tolower(static_cast<unsigned char>(s[i]));
      int d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else
        return false;
      // If v already uses more than 60 bits, another hex digit would pass 64 bits. Hex may fill
      // all 64 bits, so $FFFFFFFFFFFFFFFF reads as -1 through the cast below.
      if (v >> 60) return false;
      v = v * 16 + static_cast<std::uint64_t>(d);
    }
  } else {
    for (; i < n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
      // Past one tenth of INT64_MAX, rounded down, one more digit would go beyond what the range
      // check below accepts, so the number is refused before v * 10 can grow further.
      if (v > 922337203685477580ull) return false;
      v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
    }
    // A negative value may reach one more than INT64_MAX, so -9223372036854775808 parses while
    // 9223372036854775808 fails.
    if (v > static_cast<std::uint64_t>(INT64_MAX) + (neg ? 1 : 0)) return false;
  }
  // Negating in unsigned arithmetic before the cast gives the negative value, INT64_MIN included,
  // without signed overflow.
  out = neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
  return true;
}

// Days since 1899-12-30, the usual TDateTime epoch, in local time.
double NowValue() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Milliseconds within the current second, which to_time_t drops.
  const double ms =
      static_cast<double>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // Days from the epoch to the local calendar date.
  std::tm base{};
  base.tm_year = tm.tm_year;
  base.tm_mon = tm.tm_mon;
  base.tm_mday = tm.tm_mday;
  // timegm reads the local calendar fields as if they were UTC. Noon sits mid-day, so dividing by
  // 86400 and flooring lands on that date's day number.
  base.tm_hour = 12;
  const std::time_t day = timegm(&base);
  // 25569 days lie between the epoch and 1970-01-01, so Unix day 0 becomes 25569.
  const double days = std::floor(static_cast<double>(day) / 86400.0) + 25569.0;
  // Adds the local time of day as a fraction of a day; for example, 18:00:00 adds 0.75.
  return days + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + ms / 1000.0) / 86400.0;
}

// A date value taken apart: month 1-12, day of month, and time of day down to milliseconds.
struct DateParts {
  int year, month, day, hour, minute, second, ms;
};

DateParts Split(double dt) {
  double days = std::floor(dt);
  double frac = dt - days;
  // Non-finite values and values more than 3e6 days either side are refused before the integer
  // conversions below.
  if (!std::isfinite(dt) || std::fabs(dt) > 3e6) throw ScriptError("Invalid date value");
  // Day 25569 is 1970-01-01, so gmtime_r of the Unix seconds gives the calendar date. floor keeps
  // frac in [0, 1) for negative values too, so the time of day comes from the fraction alone.
  const auto unix_days = static_cast<std::int64_t>(days) - 25569;
  std::time_t t = static_cast<std::time_t>(unix_days * 86400);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // Example: a frac of 0.5 is 43200000 ms, which gives 12:00:00.000.
  auto total_ms = static_cast<std::int64_t>(std::llround(frac * 86400000.0));
  // A fraction just under 1 can round up to a whole day. It is held at 23:59:59.999 instead of
  // spilling into the next date.
  if (total_ms >= 86400000) total_ms = 86399999;
  DateParts p{tm.tm_year + 1900,
              tm.tm_mon + 1,
              tm.tm_mday,
              static_cast<int>(total_ms / 3600000),
              static_cast<int>(total_ms / 60000 % 60),
              static_cast<int>(total_ms / 1000 % 60),
              static_cast<int>(total_ms % 1000)};
  return p;
}

// Expands the format over runs of one letter, ignoring case: y, m, d, h, n, s and z become date
// parts, quoted text is copied without its quotes, and every other run is copied as it stands.
std::string FormatDate(std::string_view fmt, double dt) {
  const DateParts p = Split(dt);
  std::string out;
  auto two = [](int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return std::string(b);
  };
  std::size_t i = 0;
  auto run = [&](char c) {
    std::size_t n = 0;
    while (i + n < fmt.size() && std::tolower(static_cast<unsigned char>(fmt[i + n])) == c) ++n;
    return n;
  };
  // Set by an h and kept through colons, so the m in hh:mm prints minutes while the m in yyyy-mm
  // prints the month.
  bool after_hour = false;
  while (i < fmt.size()) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
    // An unclosed quote copies to the end of the format. The ++i after it then steps past the end,
    // and the loop stops.
    if (fmt[i] == '\'' || fmt[i] == '"') {
      const char q = fmt[i++];
      while (i < fmt.size() && fmt[i] != q) out += fmt[i++];
      ++i;
      continue;
    }
    std::size_t n = run(c);
    switch (c) {
      case 'y':
        // One or two y give the year modulo 100 in two digits, and three or more give the full
        // year.
        out += n <= 2 ? two(p.year % 100) : std::to_string(p.year);
        break;
      case 'm':
        if (after_hour) {
          out += n >= 2 ? two(p.minute) : std::to_string(p.minute);
        } else {
          out += n >= 2 ? two(p.month) : std::to_string(p.month);
        }
        break;
      case 'd':
        out += n >= 2 ? two(p.day) : std::to_string(p.day);
        break;
      case 'h':
        out += n >= 2 ? two(p.hour) : std::to_string(p.hour);
        after_hour = true;
        break;
      case 'n':
        out += n >= 2 ? two(p.minute) : std::to_string(p.minute);
        break;
      case 's':
        out += n >= 2 ? two(p.second) : std::to_string(p.second);
        break;
      case 'z': {
        char b[16];
        // z prints milliseconds, padded to three digits from zzz on: 5 ms prints as 005 with zzz
        // and as 5 with z.
        std::snprintf(b, sizeof b, n >= 3 ? "%03d" : "%d", p.ms);
        out += b;
        break;
      }
      default:
        out.append(fmt.substr(i, n));
        if (c != ':' && c != ' ') after_hour = after_hour && c == ':';
        break;
    }
    if (c != 'h' && c != ':' && c != 'm') after_hour = false;
    i += n;
  }
  return out;
}

// Fixed-point text of v with `prec` decimals, rounding halves away from zero as
// Pascal's Format does. The value is first read as 15 significant decimal
// digits, the precision of a Double, so 0.125 and 1.005 are the halves they
// were written as rather than their nearest binary neighbours.
std::string FixedHalfAway(double v, int prec) {
  char buf[512];
  // Infinities, NaN and huge magnitudes are left to printf's own fixed notation.
  if (!std::isfinite(v) || std::fabs(v) >= 1e300) {
    std::snprintf(buf, sizeof buf, "%.*f", prec, v);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  // buf: d.dddddddddddddde[+-]xx; the value is 0.ddd... times 10^(exp + 1).
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 14);
  // exp is the decimal exponent of the leading digit, so the digits string reads as 0.ddd times
  // 10^(exp + 1).
  int exp = std::atoi(std::strchr(buf, 'e') + 1);
  // Digits before the rounding point; those after it decide the rounding.
  const int keep = exp + 1 + prec;
  std::string kept;
  if (keep >= 0) {
    kept = digits.substr(0, static_cast<std::size_t>(std::min<int>(keep, 15)));
    // The digit just after the kept ones decides the rounding. Example: 1.005 with 2 decimals
    // gives digits 100500000000000, exp 0 and keep 3, so kept is 100, the next digit is 5, and the
    // result becomes 101, printed as 1.01.
    const bool up = keep < 15 && digits[static_cast<std::size_t>(keep)] >= '5';
    if (up) {
      int i = static_cast<int>(kept.size()) - 1;
      for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i)
        kept[static_cast<std::size_t>(i)] = '0';
      // A run of trailing nines carries: for example, 199 becomes 200.
      if (i >= 0) {
        ++kept[static_cast<std::size_t>(i)];
      } else {
        // All nines, or nothing kept, becomes a leading 1 with one more place, so exp grows.
        // Example: 0.05 with 1 decimal has keep 0 and kept empty, rounds to 1, and prints 0.1.
        kept.insert(kept.begin(), '1');
        ++exp;
      }
    }
    // Large values are padded with zeros to the full integer width, because only 15 digits are
    // significant.
    if (static_cast<int>(kept.size()) < exp + 1 + prec)
      kept.append(static_cast<std::size_t>(exp + 1 + prec) - kept.size(), '0');
  }
  // kept holds the digits of round(|v| * 10^prec) (none for zero); lay them out.
  std::string all = kept.empty() ? "0" : kept;
  // Zeros go on the left so that at least one digit stands before the point: 5 with prec 2 becomes
  // 005, which prints as 0.05.
  if (static_cast<int>(all.size()) < prec + 1)
    all.insert(0, static_cast<std::size_t>(prec + 1) - all.size(), '0');
  std::string out = all.substr(0, all.size() - static_cast<std::size_t>(prec));
  if (prec > 0) out += "." + all.substr(all.size() - static_cast<std::size_t>(prec));
  const bool zero = all.find_first_not_of('0') == std::string::npos;
  // A value that rounds to zero gets no minus, so -0.001 with 2 decimals prints as 0.00.
  if (v < 0 && !zero) out.insert(0, "-");
  return out;
}

// Digits of an integer for %d and %x: at least `prec` of them, the sign in front.
std::string IntegerDigits(std::int64_t v, bool hex, int prec) {
  char buf[64];
  // In hex a negative value prints its 64-bit two's-complement pattern with no sign. In decimal
  // the magnitude comes from unsigned negation, so INT64_MIN works, and the minus is added after
  // padding.
  if (hex)
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
  else
    std::snprintf(
        buf, sizeof buf, "%llu",
        v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
  std::string digits = buf;
  // Precision pads with zeros before the sign goes on: -5 with precision 3 gives -005.
  if (prec > 0 && static_cast<int>(digits.size()) < prec)
    digits.insert(0, static_cast<std::size_t>(prec) - digits.size(), '0');
  if (!hex && v < 0) digits.insert(0, "-");
  return digits;
}

}  // namespace

// Prints 15 significant digits with %g and rewrites any exponent with a capital E, no plus sign
// and no leading zeros: 1e-05 becomes 1E-5 and 1e+20 becomes 1E20. NaN and infinities get fixed
// words.
std::string FormatFloat(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s = buf;
  const auto e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string ex = s.substr(e + 1);
    bool neg = ex[0] == '-';
    std::size_t k = (ex[0] == '+' || ex[0] == '-') ? 1 : 0;
    while (k + 1 < ex.size() && ex[k] == '0') ++k;
    s = mant + "E" + (neg ? "-" : "") + ex.substr(k);
  }
  return s;
}

// Expands % directives of the form: an optional '-', a width, an optional '.prec', then one of d u
// x f n e g s, while %% gives a percent sign. The args hold count pairs taken in order; args[2k]
// is the type code, which the switch reads as 0 integer, 1 real, 2 string, 3 char and 4 boolean,
// and args[2k+1] is the value.
std::string FormatText(std::string_view fmt, const Value* args, std::size_t count) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out += fmt[i];
      continue;
    }
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::string conversion = "%";
    if (j < fmt.size() && fmt[j] == '-') conversion += fmt[j++];
    int width = 0;
    // Width stops reading at 1000 and precision at 100. Any further digit is then taken as the
    // conversion letter and rejected.
    while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j])) && width < 1000)
      width = width * 10 + (fmt[j++] - '0');
    int prec = -1;
    if (j < fmt.size() && fmt[j] == '.') {
      ++j;
      prec = 0;
      while (j < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[j])) && prec < 100)
        prec = prec * 10 + (fmt[j++] - '0');
    }
    // A directive cut off by the end of the format is refused.
    if (j >= fmt.size()) throw ScriptError("Format '" + std::string(fmt) + "' invalid");
    const char conv = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[j])));
    // More directives than arguments is an error, not an empty piece.
    if (next >= count)
      throw ScriptError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
    const std::int64_t code = args[2 * next].i;
    const Value& v = args[2 * next + 1];
    ++next;
    if (width) conversion += std::to_string(width);
    std::string piece;
    char buf[512];
    auto need = [&](bool ok) {
      if (!ok)
        throw ScriptError("Format '" + std::string(fmt) +
                          "' invalid or incompatible with argument");
    };
    // The '-' flag pads on the right instead of the left.
    const bool left = conversion.size() > 1 && conversion[1] == '-';
    auto pad = [&](std::string s) {
      if (static_cast<int>(s.size()) >= width) return s;
      const std::string fill(static_cast<std::size_t>(width) - s.size(), ' ');
      return left ? s + fill : fill + s;
    };
    switch (conv) {
      case 'd':
      case 'u':
      case 'x':
        // d, u and x need an integer argument, and precision pads with zeros, so %.3d of 7 gives
        // 007.
        need(code == 0);
        piece = pad(IntegerDigits(v.i, conv == 'x', prec));
        break;
      case 'f':
      case 'n': {
        // f and n also accept an integer, converted to double. Without a precision they use two
        // decimals, so %f of 3 gives 3.00.
        need(code == 1 || code == 0);
        const double d = code == 0 ? static_cast<double>(v.i) : v.d;
        piece = pad(FixedHalfAway(d, prec < 0 ? 2 : prec));
        break;
      }
      case 'e':
      case 'g': {
        need(code == 1 || code == 0);
        const double d = code == 0 ? static_cast<double>(v.i) : v.d;
        // e and g go to snprintf with the same flag and width. Precision defaults to 15 for g and
        // 2 for e, so %10e becomes %10.2e.
        const int p = prec < 0 ? (conv == 'g' ? 15 : 2) : prec;
        std::snprintf(buf, sizeof buf, (conversion + "." + std::to_string(p) + conv).c_str(), d);
        piece = buf;
        break;
      }
      case 's': {
        std::string s;
        if (code == 2)
          s = std::string(StrOf(v));
        else if (code == 3)
          s = std::string(1, static_cast<char>(v.i));
        else if (code == 4)
          s = v.i ? "True" : "False";
        else
          need(false);
        // For s, the precision cuts the text: %.2s of abc gives ab.
        if (prec >= 0 && static_cast<std::size_t>(prec) < s.size())
          s.resize(static_cast<std::size_t>(prec));
        piece = pad(std::move(s));
        break;
      }
      default:
        throw ScriptError("Format '" + std::string(fmt) +
                          "' invalid or incompatible with argument");
    }
    out += piece;
    // Checked after each piece, so a format with wide pieces stops as soon as the result passes
    // the string limit.
    CheckSize(out.size());
    // i now sits on the conversion letter, and the loop's ++i steps past it.
    i = j;
  }
  return out;
}

// CloneAggregate uses this to tell nested records and static arrays, which it copies deeply, from
// other objects.
bool IsAggregateObj(const Obj* o) {
  return o && o->kind == ObjKind::kArray && static_cast<const ArrObj*>(o)->aggregate;
}

Obj* NewAggregate(const Program& program, int layout) {
  const Layout& l = program.layouts[static_cast<std::size_t>(layout)];
  auto* a = new ArrObj();
  // If a nested build throws, the partly built array is handed to DecRef and the error is passed
  // on.
  try {
    a->aggregate = true;
    const std::size_t n = l.elems.size() * static_cast<std::size_t>(l.repeat);
    a->v.assign(n, Value{{0}, 0});
    a->Recount();
    for (std::size_t i = 0; i < n; ++i) {
      // Slot i follows layout entry i % elems.size(). With elems {a, b} and repeat 3, slots 0, 2
      // and 4 follow a, and slots 1, 3 and 5 follow b.
      const int sub = l.elems[i % l.elems.size()];
      if (sub >= 0) SetObj(a->v[i], NewAggregate(program, sub));
    }
  } catch (...) {
    DecRef(a);
    throw;
  }
  return a;
}

Obj* CloneAggregate(const Obj* src) {
  if (!src) return nullptr;
  const auto* s = static_cast<const ArrObj*>(src);
  auto* a = new ArrObj();
  try {
    a->aggregate = s->aggregate;
    a->v.assign(s->v.size(), Value{{0}, 0});
    a->Recount();
    for (std::size_t i = 0; i < s->v.size(); ++i) {
      const Value& e = s->v[i];
      // An owned nested aggregate is cloned, so the copy shares no record with the source. Every
      // other element goes through CopyValue.
      if (e.meta == kOwns && IsAggregateObj(e.o))
        SetObj(a->v[i], CloneAggregate(e.o));
      else
        CopyValue(a->v[i], e);
    }
  } catch (...) {
    DecRef(a);
    throw;
  }
  return a;
}

// extra is used only by SetLength of an array. It names the element layout and is negative when
// the elements are plain values.
void CallBuiltin(Builtin id, Value* f, int nargs, int extra, BuiltinContext& ctx) {
  (void)nargs;
  Value& r = f[0];
  switch (id) {
    case Builtin::kIntToStr:
    case Builtin::kInt64ToStr:
      SetStr(r, std::to_string(f[1].i));
      return;
    case Builtin::kBoolToStr:
      SetStr(r, f[1].i ? "True" : "False");
      return;
    case Builtin::kStrToInt: {
      std::int64_t v;
      const std::string s = Str(f[1]);
      if (!ParseInt(s, v)) throw ScriptError("'" + s + "' is not a valid integer value");
      SetScalar(r, v);
      return;
    }
    case Builtin::kStrToIntDef: {
      std::int64_t v;
      // When the text does not parse, the second argument f[2] is the result.
      SetScalar(r, ParseInt(Str(f[1]), v) ? v : f[2].i);
      return;
    }
    case Builtin::kFloatToStr:
      SetStr(r, FormatFloat(f[1].d));
      return;
    case Builtin::kStrToFloat: {
      const std::string s = Str(f[1]);
      char* end = nullptr;
      const double d = std::strtod(s.c_str(), &end);
      std::string_view rest(end);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      // Refuses empty text, text that does not start with a number, and anything but spaces after
      // the number. strtod itself skips leading whitespace.
      if (s.empty() || end == s.c_str() || !rest.empty())
        throw ScriptError("'" + s + "' is not a valid floating point value");
      SetReal(r, d);
      return;
    }
    case Builtin::kIntToHex: {
      // The digit count is clamped to 0..32. A negative number prints its 64-bit pattern, which is
      // 16 hex digits.
      const int digits = static_cast<int>(std::clamp<std::int64_t>(f[2].i, 0, 32));
      char buf[64];
      std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(f[1].i));
      SetStr(r, buf);
      return;
    }
    case Builtin::kFormat: {
      // The argument array holds type-code/value pairs, so half its length is the argument count.
      // A null array means no arguments.
      const auto* arr = static_cast<const ArrObj*>(f[2].o);
      SetStr(r,
             FormatText(StrOf(f[1]), arr ? arr->v.data() : nullptr, arr ? arr->v.size() / 2 : 0));
      return;
    }
    case Builtin::kLengthS:
      SetScalar(r, static_cast<std::int64_t>(StrOf(f[1]).size()));
      return;
    case Builtin::kLengthA:
      // A null array object is an empty array, so Length gives 0 and High gives -1.
      SetScalar(r, f[1].o ? static_cast<std::int64_t>(static_cast<ArrObj*>(f[1].o)->v.size()) : 0);
      return;
    case Builtin::kHighA:
      SetScalar(
          r, (f[1].o ? static_cast<std::int64_t>(static_cast<ArrObj*>(f[1].o)->v.size()) : 0) - 1);
      return;
    case Builtin::kSetLengthS: {
      const std::int64_t n = f[2].i;
      // Checked against the string limit and the run's memory room before MutableStr unshares or
      // grows anything. New characters are spaces.
      if (n < 0) throw ScriptError("Invalid string length");
      CheckSize(static_cast<std::size_t>(n));
      CheckRoomFor(static_cast<std::size_t>(n));
      MutableStr(f[1]).resize(static_cast<std::size_t>(n), ' ');
      Normalize(f[1]);
      return;
    }
    case Builtin::kSetLengthA: {
      const std::int64_t n = f[2].i;
      if (n < 0 || n > kMaxArrayLength)
        throw ScriptError("Out of memory: array length " + std::to_string(n));
      Value& v = Target(f[1]);
      auto* a = static_cast<ArrObj*>(v.o);
      // Length 0 drops the array object altogether.
      if (n == 0) {
        SetObj(v, nullptr);
        return;
      }
      if (!a) {
        a = new ArrObj();
        SetObj(v, a);
      } else if (a->rc > 1) {
        // Shared (another variable, or a reference into it): this one gets its own copy.
        auto* copy = static_cast<ArrObj*>(CloneAggregate(a));
        // The clone copies nested records deeply, so the shared original and its other holders
        // keep theirs unchanged.
        copy->aggregate = false;
        SetObj(v, copy);
        a = copy;
      }
      const std::size_t old = a->v.size();
      const auto size = static_cast<std::size_t>(n);
      if (size > old) {
        // Refused before anything is made when the new elements would not fit.
        const std::size_t each =
            sizeof(Value) + (extra >= 0 && ctx.program ? LayoutBytes(*ctx.program, extra) : 0);
        // Each new slot costs one Value plus, for record elements, the layout's full nested size.
        CheckRoomFor((size - old) * each);
      }
      // Elements past the new length are released before the vector shrinks.
      for (std::size_t i = size; i < old; ++i) Release(a->v[i]);
      a->v.resize(size, Value{{0}, 0});
      try {
        a->Recount();
        if (extra >= 0 && ctx.program)
          for (std::size_t i = old; i < size; ++i)
            SetObj(a->v[i], NewAggregate(*ctx.program, extra));
      } catch (...) {
        // The array keeps its old length rather than holes where records belong.
        for (std::size_t i = old; i < size; ++i) Release(a->v[i]);
        a->v.resize(old);
        a->v.shrink_to_fit();
        try {
          a->Recount();
        } catch (...) {
        }
        throw;
      }
      return;
    }
    case Builtin::kCopy: {
      std::string_view s = StrOf(f[1]);
      std::int64_t i = f[2].i, n = f[3].i;
      if (i < 1) i = 1;
      // Copy counts from 1, and a start below 1 counts as 1. A start past the end or a negative
      // count gives the empty string. Example: Copy of hello from 2 for 3 gives ell, and substr
      // clamps the count to what is left.
      if (n < 0 || i > static_cast<std::int64_t>(s.size())) {
        SetObj(r, nullptr);
        return;
      }
      const auto start = static_cast<std::size_t>(i - 1);
      SetStr(r, std::string(s.substr(
                    start, static_cast<std::size_t>(std::min<std::int64_t>(n, INT32_MAX)))));
      return;
    }
    case Builtin::kCopyA:
      return;
    case Builtin::kPos: {
      std::string_view sub = StrOf(f[1]), s = StrOf(f[2]);
      // An empty substring counts as not found (0). Otherwise the result is the 1-based index of
      // the first match.
      if (sub.empty()) {
        SetScalar(r, 0);
        return;
      }
      const auto p = s.find(sub);
      SetScalar(r, p == std::string_view::npos ? 0 : static_cast<std::int64_t>(p) + 1);
      return;
    }
    case Builtin::kDelete: {
      const std::int64_t len = static_cast<std::int64_t>(StrOf(Target(f[1])).size());
      std::int64_t i = f[2].i, n = f[3].i;
      // An out-of-range start or a non-positive count leaves the string untouched, without
      // unsharing it. The count is cut to what remains, so deleting 10 from position 4 of hello
      // removes lo.
      if (i < 1 || i > len || n <= 0) return;
      n = std::min(n, len - i + 1);
      MutableStr(f[1]).erase(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(n));
      Normalize(f[1]);
      return;
    }
    case Builtin::kInsert: {
      const std::string src = Str(f[1]);
      // Inserting empty text changes nothing and skips the unsharing.
      if (src.empty()) return;
      const std::int64_t len = static_cast<std::int64_t>(StrOf(Target(f[2])).size());
      // The position is clamped into 1..len+1, so 0 inserts at the front and any position past the
      // end appends.
      std::int64_t i = std::clamp<std::int64_t>(f[3].i, 1, len + 1);
      CheckSize(static_cast<std::size_t>(len) + src.size());
      CheckRoomFor(src.size());
      MutableStr(f[2]).insert(static_cast<std::size_t>(i - 1), src);
      Normalize(f[2]);
      return;
    }
    case Builtin::kUpperCase:
    case Builtin::kLowerCase: {
      std::string s = Str(f[1]);
      for (auto& c : s)
        c = static_cast<char>(id == Builtin::kUpperCase
                                  ? std::toupper(static_cast<unsigned char>(c))
                                  : std::tolower(static_cast<unsigned char>(c)));
      SetStr(r, std::move(s));
      return;
    }
    case Builtin::kTrim:
    case Builtin::kTrimLeft:
    case Builtin::kTrimRight: {
      std::string_view s = StrOf(f[1]);
      std::size_t a = 0, b = s.size();
      // Every byte up to and including space counts as blank, control characters included.
      if (id != Builtin::kTrimRight)
        while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
      if (id != Builtin::kTrimLeft)
        while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
      SetStr(r, std::string(s.substr(a, b - a)));
      return;
    }
    case Builtin::kStringOfChar: {
      const std::int64_t n = f[2].i;
      // A count of zero or less gives the empty string.
      if (n <= 0) {
        SetObj(r, nullptr);
        return;
      }
      CheckSize(static_cast<std::size_t>(n));
      CheckRoomFor(static_cast<std::size_t>(n));
      SetStr(r, std::string(static_cast<std::size_t>(n), static_cast<char>(f[1].i)));
      return;
    }
    case Builtin::kAbsI:
      // Negating through unsigned arithmetic avoids signed overflow, so INT64_MIN comes back as
      // itself.
      SetScalar(r, f[1].i < 0 ? static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(f[1].i))
                              : f[1].i);
      return;
    case Builtin::kAbsF:
      SetReal(r, std::fabs(f[1].d));
      return;
    case Builtin::kSqrt:
      if (f[1].d < 0) throw ScriptError("Invalid floating point operation");
      SetReal(r, std::sqrt(f[1].d));
      return;
    case Builtin::kRound:
    case Builtin::kTrunc: {
      // Round follows the current rounding mode, which by default rounds halves to even: 2.5 gives
      // 2.
      const double d = id == Builtin::kRound ? std::nearbyint(f[1].d) : std::trunc(f[1].d);
      // Results beyond about ±9.2e18 are refused before the conversion to int64, and NaN fails
      // this test too.
      if (!(d >= -9.2e18 && d <= 9.2e18)) throw ScriptError("Invalid floating point operation");
      SetScalar(r, static_cast<std::int64_t>(d));
      return;
    }
    case Builtin::kInt:
      SetReal(r, std::trunc(f[1].d));
      return;
    case Builtin::kFrac:
      // Frac keeps the sign: -1.25 gives -0.25.
      SetReal(r, f[1].d - std::trunc(f[1].d));
      return;
    case Builtin::kSin:
      SetReal(r, std::sin(f[1].d));
      return;
    case Builtin::kCos:
      SetReal(r, std::cos(f[1].d));
      return;
    case Builtin::kArcTan:
      SetReal(r, std::atan(f[1].d));
      return;
    case Builtin::kExp:
      SetReal(r, std::exp(f[1].d));
      return;
    case Builtin::kLn:
      if (f[1].d <= 0) throw ScriptError("Invalid floating point operation");
      SetReal(r, std::log(f[1].d));
      return;
    case Builtin::kPower:
      SetReal(r, std::pow(f[1].d, f[2].d));
      return;
    case Builtin::kMinI:
      SetScalar(r, std::min(f[1].i, f[2].i));
      return;
    case Builtin::kMaxI:
      SetScalar(r, std::max(f[1].i, f[2].i));
      return;
    case Builtin::kMinF:
      SetReal(r, std::min(f[1].d, f[2].d));
      return;
    case Builtin::kMaxF:
      SetReal(r, std::max(f[1].d, f[2].d));
      return;
    case Builtin::kNow:
      SetReal(r, NowValue());
      return;
    case Builtin::kDate:
      // Date is the whole-day part of Now, and Time, below, is its fraction.
      SetReal(r, std::floor(NowValue()));
      return;
    case Builtin::kTime: {
      const double n = NowValue();
      SetReal(r, n - std::floor(n));
      return;
    }
    case Builtin::kFormatDateTime:
      SetStr(r, FormatDate(StrOf(f[1]), f[2].d));
      return;
    case Builtin::kDateToStr:
      // Here m means the month, because no h comes before it. TimeToStr uses n for minutes.
      SetStr(r, FormatDate("yyyy-mm-dd", f[1].d));
      return;
    case Builtin::kTimeToStr:
      SetStr(r, FormatDate("hh:nn:ss", f[1].d));
      return;
    case Builtin::kSleep: {
      // Waits in short slices so that a stop request, which may come from
      // another thread or a signal handler, is not held up, and a window host
      // can handle its events meanwhile.
      // Clamped to about 31 years, which keeps the deadline within the clock's range.
      using Clock = std::chrono::steady_clock;
      const std::int64_t ms = std::clamp<std::int64_t>(f[1].i, 0, std::int64_t{1} << 40);
      const auto until = Clock::now() + std::chrono::milliseconds(ms);
      for (auto now = Clock::now(); now < until; now = Clock::now()) {
        // Each slice runs on_wait and then checks for a stop, and the last slice is shortened to
        // end at the deadline.
        if (ctx.on_wait && *ctx.on_wait) (*ctx.on_wait)();
        if (ctx.stop && ctx.stop->load(std::memory_order_relaxed)) throw StopRequest{};
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(10)));
      }
      return;
    }
    default:
      // Routines the compiler turns into instructions never come here.
      throw ScriptError("Invalid byte code");
  }
}

}  // namespace qm::script
