/*
 * Describes the classes scripts can use as static ClassInfo tables and runs their methods. The
 * compiler finds members through ClassInfo::Find, which follows parent links, and at run time
 * CallMethod receives a member's MethodId and a register frame and switches on it. Instance
 * methods first go through Self or List, which turn a nil, freed or wrong-class object into a
 * ScriptError. String lists call Recount after every change to their items so the memory charge
 * stays current. A sorted list stays in order because Add inserts at its sorted place, Insert and
 * Strings writes are refused, and loading text or changing the comparison rule sorts again.
 */
#include "script/engine/classes.h"

#include <algorithm>
#include <cctype>

#include "common/errors.h"
#include "common/file_io.h"
#include "script/engine/builtins.h"

namespace qm::script {

namespace {

// Each byte is cast to unsigned char before std::tolower, because passing a negative char value to
// it is undefined.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The root of every parent chain, so Create, Free and ClassName are found on any object; Create is
// its constructor and ClassName a read-only property.
const ClassInfo kTObject{
    ClassId::kTObject,
    "TObject",
    nullptr,
    {
        {"Create", false, "", {}, MethodId::kCreate, -1, true, false},
        {"Free", false, "", {}, MethodId::kFree, -1, false, false},
        {"ClassName", true, "String", {}, MethodId::kClassNameGet, -1, false, false},
    }};

// This Create takes the message as a String and hides TObject's Create without parameters, because
// Find searches the class before its parent. Message is read-write: its setter's MethodId is
// stored as an int.
const ClassInfo kException{
    ClassId::kException,
    "Exception",
    &kTObject,
    {
        {"Create", false, "", {"String"}, MethodId::kExceptionCreate, -1, true, false},
        {"Message",
         true,
         "String",
         {},
         MethodId::kMessageGet,
         static_cast<int>(MethodId::kMessageSet),
         false,
         false},
    }};

// Count is read-only (setter -1), while Strings, Text, Sorted and CaseSensitive carry setter ids;
// Add and IndexOf return Integer indexes.
const ClassInfo kTStringList{
    ClassId::kTStringList,
    "TStringList",
    &kTObject,
    {
        {"Add", false, "Integer", {"String"}, MethodId::kSlAdd, -1, false, false},
        {"Insert", false, "", {"Integer", "String"}, MethodId::kSlInsert, -1, false, false},
        {"Delete", false, "", {"Integer"}, MethodId::kSlDelete, -1, false, false},
        {"Clear", false, "", {}, MethodId::kSlClear, -1, false, false},
        {"Count", true, "Integer", {}, MethodId::kSlCountGet, -1, false, false},
        {"Strings",
         true,
         "String",
         {"Integer"},
         MethodId::kSlStringsGet,
         static_cast<int>(MethodId::kSlStringsSet),
         false,
         true},
        {"Text",
         true,
         "String",
         {},
         MethodId::kSlTextGet,
         static_cast<int>(MethodId::kSlTextSet),
         false,
         false},
        {"IndexOf", false, "Integer", {"String"}, MethodId::kSlIndexOf, -1, false, false},
        {"Sort", false, "", {}, MethodId::kSlSort, -1, false, false},
        {"Sorted",
         true,
         "Boolean",
         {},
         MethodId::kSlSortedGet,
         static_cast<int>(MethodId::kSlSortedSet),
         false,
         false},
        {"CaseSensitive",
         true,
         "Boolean",
         {},
         MethodId::kSlCaseSensitiveGet,
         static_cast<int>(MethodId::kSlCaseSensitiveSet),
         false,
         false},
        {"LoadFromFile", false, "", {"String"}, MethodId::kSlLoadFromFile, -1, false, false},
        {"SaveToFile", false, "", {"String"}, MethodId::kSlSaveToFile, -1, false, false},
    }};

// TForm and TApplication declare no Create, and CallMethod refuses the inherited one for them, so
// scripts cannot make their own.
const ClassInfo kTForm{ClassId::kTForm,
                       "TForm",
                       &kTObject,
                       {
                           {"Caption",
                            true,
                            "String",
                            {},
                            MethodId::kCaptionGet,
                            static_cast<int>(MethodId::kCaptionSet),
                            false,
                            false},
                           {"Show", false, "", {}, MethodId::kShow, -1, false, false},
                           {"Hide", false, "", {}, MethodId::kHide, -1, false, false},
                       }};

const ClassInfo kTApplication{
    ClassId::kTApplication,
    "TApplication",
    &kTObject,
    {
        {"Title",
         true,
         "String",
         {},
         MethodId::kTitleGet,
         static_cast<int>(MethodId::kTitleSet),
         false,
         false},
        {"ProcessMessages", false, "", {}, MethodId::kProcessMessages, -1, false, false},
    }};

// Every instance method reads self from frame[1]; a nil slot, or an object already marked by Free,
// raises a script error here before any field is touched.
InstObj* Self(Value* frame) {
  auto* o = static_cast<InstObj*>(frame[1].o);
  if (!o) throw ScriptError("Access to a nil object");
  if (o->freed) throw ScriptError("Access to an object that has been freed");
  return o;
}

// Narrows self after Self's checks; the class id must be exactly kTStringList.
StringListObj* List(Value* frame) {
  InstObj* o = Self(frame);
  if (o->cls->id != ClassId::kTStringList) throw ScriptError("Object is not a TStringList");
  return static_cast<StringListObj*>(o);
}

std::string Arg(Value* frame, int i) {
  return std::string(StrOf(Target(frame[i])));
}

// Valid indexes are 0..n-1, or 0..n with allow_end so that Insert at Count appends. With 3 items,
// Delete(3) fails but Insert(3, s) succeeds.
void CheckIndex(const StringListObj* l, std::int64_t i, bool allow_end = false) {
  const auto n = static_cast<std::int64_t>(l->items.size());
  if (i < 0 || i > n || (i == n && !allow_end))
    throw ScriptError("List index out of bounds (" + std::to_string(i) + ")");
}

// Caps the item count at kMaxListItems (16u << 20, i.e. 16777216), and passes the new text plus
// one std::string object to CheckRoomFor before anything is added.
void CheckRoom(const StringListObj* l, std::size_t text = 0) {
  if (l->items.size() >= kMaxListItems) throw ScriptError("Out of memory: string list too long");
  CheckRoomFor(text + sizeof(std::string));
}

// Clears the list and gives its memory back.
void ClearItems(StringListObj* l) {
  l->items.clear();
  // clear alone keeps the vector's capacity, which Recount charges; shrink_to_fit asks for it to
  // be released so the charge can fall back.
  l->items.shrink_to_fit();
  l->text_bytes = 0;
  l->Recount();
}

// The list's order: by character codes, or by the lower-case letters when the
// list ignores case (so "[" and "_" sort before letters either way).
int CompareItems(const StringListObj* l, std::string_view a, std::string_view b) {
  if (l->case_sensitive) return a.compare(b);
  // Otherwise bytes are compared after lowering, and a prefix sorts first: 'Apple' equals 'APPLE'
  // (0), and 'ab' comes before 'ABC'.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// stable_sort keeps equal items in their present order, so with case ignored 'b' and 'B' stay in
// the order they were added.
void SortItems(StringListObj* l) {
  std::stable_sort(
      l->items.begin(), l->items.end(),
      [l](const std::string& a, const std::string& b) { return CompareItems(l, a, b) < 0; });
}

// Each item is followed by CR LF, the last one too: ['a', 'bc'] gives 'a\r\nbc\r\n' (7 bytes), and
// an empty list gives an empty string. The size is added up before copying, so the limits are
// checked first and reserve allocates once.
std::string JoinText(const StringListObj* l) {
  std::string out;
  std::size_t size = 0;
  for (const auto& s : l->items) size += s.size() + 2;
  if (size > kMaxStringSize) throw ScriptError("Out of memory: text too long");
  CheckRoomFor(size);
  out.reserve(size);
  for (const auto& s : l->items) {
    out += s;
    out += "\r\n";
  }
  return out;
}

// Replaces the list with the lines of text. A line ends at CR, LF or CR LF, and a final line break
// adds no empty item: 'a\r\nb\n' gives ['a', 'b'], 'a\n\nb' gives ['a', '', 'b'], and '\r\r' gives
// two empty items.
void SplitText(StringListObj* l, std::string_view text) {
  ClearItems(l);
  CheckRoomFor(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = i;
    while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
    CheckRoom(l, j - i);
    l->items.emplace_back(text.substr(i, j - i));
    // text_bytes counts each item's capacity, the same amount Delete and Strings writes subtract
    // later.
    l->text_bytes += l->items.back().capacity();
    l->Recount();
    // A CR directly followed by LF is a single break; j moves onto the LF so the next line starts
    // after both bytes.
    if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
  l->Recount();
  // Lines are stored in text order and sorted only at the end.
  if (l->sorted) SortItems(l);
}

}  // namespace

// An id outside the listed cases falls through to TObject.
const ClassInfo* FindClassById(ClassId id) {
  switch (id) {
    case ClassId::kTObject:
      return &kTObject;
    case ClassId::kException:
      return &kException;
    case ClassId::kTStringList:
      return &kTStringList;
    case ClassId::kTForm:
      return &kTForm;
    case ClassId::kTApplication:
      return &kTApplication;
  }
  return &kTObject;
}

// Searches this class, then each parent in turn, so the nearest declaration of a name wins. Names
// are lowered on each comparison, so the argument must already be lower case: 'count' finds Count,
// but 'Count' finds nothing.
const MemberInfo* ClassInfo::Find(const std::string& lower) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (const auto& m : c->members)
      if (Lower(m.name) == lower) return &m;
  return nullptr;
}

// True for the class itself and for any ancestor: TStringList inherits from TObject, but not from
// Exception.
bool ClassInfo::InheritsFrom(const ClassInfo* other) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c == other) return true;
  return false;
}

const std::vector<const ClassInfo*>& AllClasses() {
  static const std::vector<const ClassInfo*> all = {&kTObject, &kException, &kTStringList, &kTForm,
                                                    &kTApplication};
  return all;
}

// Looks names up in AllClasses order and has the same lower-case precondition as Find; returns
// nullptr when no name matches.
const ClassInfo* FindClass(const std::string& lower) {
  for (const ClassInfo* c : AllClasses())
    if (Lower(c->name) == lower) return c;
  return nullptr;
}

ExceptionObj::ExceptionObj(std::string msg) : InstObj(&kException), message(std::move(msg)) {}
// Recount runs in the constructor, so even an empty list is charged for its own size.
StringListObj::StringListObj() : InstObj(&kTStringList) {
  Recount();
}

// Passes Charge the sum of the object's size, the vector's capacity in string objects, and
// text_bytes. For example, capacity 4 with item capacities totalling 100 gives
// sizeof(StringListObj) + 4 * sizeof(std::string) + 100.
void StringListObj::Recount() {
  Charge(this, sizeof(StringListObj) + items.capacity() * sizeof(std::string) + text_bytes);
}
FormObj::FormObj(ScriptForm* f) : InstObj(&kTForm), form(f) {}
AppObj::AppObj(ScriptApplication* a) : InstObj(&kTApplication), app(a) {}

// Switches on id alone. The caller fixes the frame layout, nargs is not read, and constructed is
// used only by kCreate to pick the object to build.
void CallMethod(MethodId id, Value* frame, int nargs, const ClassInfo* constructed) {
  (void)nargs;
  Value& result = frame[0];
  switch (id) {
    case MethodId::kCreate: {
      // Builds only TStringList, Exception and TObject; any other class that inherits this Create
      // gets an error naming it. An Exception made here starts with an empty message.
      Obj* o;
      if (constructed->id == ClassId::kTStringList)
        o = new StringListObj();
      else if (constructed->id == ClassId::kException)
        o = new ExceptionObj("");
      else if (constructed->id == ClassId::kTObject)
        o = new InstObj(&kTObject);
      else
        throw ScriptError(std::string("Scripts cannot create a ") + constructed->name);
      SetObj(result, o);
      return;
    }
    case MethodId::kExceptionCreate:
      SetObj(result, new ExceptionObj(Arg(frame, 2)));
      return;
    // Reads frame[1] directly rather than through Self, so nil is accepted quietly and a second
    // Free gets its own message.
    case MethodId::kFree: {
      auto* o = static_cast<InstObj*>(frame[1].o);
      if (!o) return;  // Free on nil does nothing
      if (o->cls->id == ClassId::kTForm || o->cls->id == ClassId::kTApplication)
        throw ScriptError("This object belongs to the program and cannot be freed");
      if (o->freed) throw ScriptError("Object freed twice");
      // The object is only flagged, not deleted, so later calls through Self report it as freed. A
      // string list also drops its items now, so they stop being counted.
      o->freed = true;
      if (o->cls->id == ClassId::kTStringList) ClearItems(static_cast<StringListObj*>(o));
      return;
    }
    case MethodId::kClassNameGet:
      SetStr(result, Self(frame)->cls->name);
      return;
    case MethodId::kMessageGet:
    case MethodId::kMessageSet: {
      InstObj* o = Self(frame);
      if (o->cls->id != ClassId::kException) throw ScriptError("Object is not an Exception");
      auto* e = static_cast<ExceptionObj*>(o);
      if (id == MethodId::kMessageGet)
        SetStr(result, e->message);
      else
        e->message = Arg(frame, 2);
      return;
    }
    // In a sorted list, lower_bound places the item before any equal ones and the index where it
    // landed is returned: adding 'b' to ['a', 'c'] returns 1. An unsorted list appends and returns
    // the old Count. Duplicates are kept in both cases.
    case MethodId::kSlAdd: {
      StringListObj* l = List(frame);
      std::string s = Arg(frame, 2);
      // Room is checked before the item is counted or inserted, so a failure leaves the list as it
      // was.
      CheckRoom(l, s.size());
      l->text_bytes += s.capacity();
      std::int64_t at;
      if (l->sorted) {
        auto it = std::lower_bound(
            l->items.begin(), l->items.end(), s,
            [l](const std::string& a, const std::string& b) { return CompareItems(l, a, b) < 0; });
        at = it - l->items.begin();
        l->items.insert(it, std::move(s));
      } else {
        at = static_cast<std::int64_t>(l->items.size());
        l->items.push_back(std::move(s));
      }
      l->Recount();
      SetScalar(result, at);
      return;
    }
    case MethodId::kSlInsert: {
      StringListObj* l = List(frame);
      // Inserting at a chosen place could break the sorted order, so sorted lists refuse it, as
      // they refuse Strings writes.
      if (l->sorted) throw ScriptError("Operation not allowed on a sorted list");
      CheckIndex(l, frame[2].i, true);
      std::string s = Arg(frame, 3);
      CheckRoom(l, s.size());
      l->text_bytes += s.capacity();
      l->items.insert(l->items.begin() + frame[2].i, std::move(s));
      l->Recount();
      return;
    }
    case MethodId::kSlDelete: {
      StringListObj* l = List(frame);
      CheckIndex(l, frame[2].i);
      // The item's capacity leaves text_bytes before erase destroys the item, matching what was
      // added when it went in.
      l->text_bytes -= l->items[static_cast<std::size_t>(frame[2].i)].capacity();
      l->items.erase(l->items.begin() + frame[2].i);
      l->Recount();
      return;
    }
    case MethodId::kSlClear:
      ClearItems(List(frame));
      return;
    case MethodId::kSlCountGet:
      SetScalar(result, static_cast<std::int64_t>(List(frame)->items.size()));
      return;
    case MethodId::kSlStringsGet: {
      StringListObj* l = List(frame);
      CheckIndex(l, frame[2].i);
      SetStr(result, l->items[static_cast<std::size_t>(frame[2].i)]);
      return;
    }
    case MethodId::kSlStringsSet: {
      StringListObj* l = List(frame);
      if (l->sorted) throw ScriptError("Operation not allowed on a sorted list");
      CheckIndex(l, frame[2].i);
      std::string s = Arg(frame, 3);
      // Replacing an item does not raise the count, so only the text's size is checked and the
      // item limit does not apply.
      CheckRoomFor(s.size());
      std::string& item = l->items[static_cast<std::size_t>(frame[2].i)];
      // text_bytes drops by the old string's capacity and rises by the new one's around the move,
      // so the total follows the string actually kept.
      l->text_bytes -= item.capacity();
      item = std::move(s);
      l->text_bytes += item.capacity();
      l->Recount();
      return;
    }
    case MethodId::kSlTextGet:
      SetStr(result, JoinText(List(frame)));
      return;
    case MethodId::kSlTextSet:
      SplitText(List(frame), StrOf(frame[2]));
      return;
    case MethodId::kSlIndexOf: {
      StringListObj* l = List(frame);
      const std::string s = Arg(frame, 2);
      std::int64_t found = -1;
      // Scans from index 0, even in a sorted list, using the list's own comparison: without
      // CaseSensitive, IndexOf('abc') finds 'ABC'. Returns the first match, or -1.
      for (std::size_t i = 0; i < l->items.size(); ++i)
        if (CompareItems(l, l->items[i], s) == 0) {
          found = static_cast<std::int64_t>(i);
          break;
        }
      SetScalar(result, found);
      return;
    }
    case MethodId::kSlSort:
      SortItems(List(frame));
      return;
    case MethodId::kSlSortedGet:
      SetScalar(result, List(frame)->sorted ? 1 : 0);
      return;
    case MethodId::kSlSortedSet: {
      StringListObj* l = List(frame);
      // Turning Sorted on sorts the current items; turning it off leaves them in their present
      // order.
      l->sorted = frame[2].i != 0;
      if (l->sorted) SortItems(l);
      return;
    }
    case MethodId::kSlCaseSensitiveGet:
      SetScalar(result, List(frame)->case_sensitive ? 1 : 0);
      return;
    case MethodId::kSlCaseSensitiveSet: {
      StringListObj* l = List(frame);
      l->case_sensitive = frame[2].i != 0;
      // The comparison rule has changed, so a sorted list is put in order under the new rule.
      if (l->sorted) SortItems(l);
      return;
    }
    case MethodId::kSlLoadFromFile: {
      StringListObj* l = List(frame);
      const std::string path = Arg(frame, 2);
      std::string text;
      // File errors arrive as UserError and are rethrown as ScriptError; the size is checked
      // against kMaxStringSize and CheckRoomFor before any buffer is allocated.
      try {
        InputFile in(path);
        if (in.Size() > kMaxStringSize) throw ScriptError("File \"" + path + "\" is too large");
        CheckRoomFor(in.Size());
        text.resize(in.Size());
        // The buffer is cut to the byte count Read returned, in case it is smaller than Size.
        text.resize(in.Read(text.data(), text.size()));
      } catch (const UserError& e) {
        throw ScriptError(e.what());
      }
      // The list is replaced only after the whole file has been read, so a failed open or read
      // leaves it unchanged.
      SplitText(l, text);
      return;
    }
    case MethodId::kSlSaveToFile: {
      StringListObj* l = List(frame);
      const std::string path = Arg(frame, 2);
      const std::string text = JoinText(l);
      // Like every save: into a temporary file beside the target, renamed over
      // it only once all of it is on disk, so a full disk or a failure halfway
      // leaves the old file as it was.
      try {
        AtomicFileWriter out(path);
        out.Write(text.data(), text.size());
        out.Commit();
      } catch (const UserError& e) {
        throw ScriptError(e.what());
      }
      return;
    }
    // The four form members share one case: the class is checked once, then the host's ScriptForm
    // is called according to id; the application members below work the same way.
    case MethodId::kCaptionGet:
    case MethodId::kCaptionSet:
    case MethodId::kShow:
    case MethodId::kHide: {
      InstObj* o = Self(frame);
      if (o->cls->id != ClassId::kTForm) throw ScriptError("Object is not a TForm");
      ScriptForm* f = static_cast<FormObj*>(o)->form;
      if (id == MethodId::kCaptionGet)
        SetStr(result, f->Caption());
      else if (id == MethodId::kCaptionSet)
        f->SetCaption(Arg(frame, 2));
      else if (id == MethodId::kShow)
        f->Show();
      else
        f->Hide();
      return;
    }
    case MethodId::kTitleGet:
    case MethodId::kTitleSet:
    case MethodId::kProcessMessages: {
      InstObj* o = Self(frame);
      if (o->cls->id != ClassId::kTApplication) throw ScriptError("Object is not a TApplication");
      ScriptApplication* a = static_cast<AppObj*>(o)->app;
      if (id == MethodId::kTitleGet)
        SetStr(result, a->Title());
      else if (id == MethodId::kTitleSet)
        a->SetTitle(Arg(frame, 2));
      else
        a->ProcessMessages();
      return;
    }
  }
}

}  // namespace qm::script
