/*
 * Binds the script language's built-in routines and global constants to a ScriptHost. Routines()
 * pairs each Pascal declaration with the ScriptApi member that serves it. Register gives these to
 * the engine, each wrapped so that nothing runs once the host is stopping, and then declares the
 * variables. Initialise afterwards binds Self and Application and sets the Integer constants'
 * values, so it must follow Register. Handlers take their arguments from HostCall by position,
 * reach the windows through host_.Windows() and reach the map, tileset and random source through
 * host_.Session(). A recoverable problem becomes a routine error line, while a thrown UserError
 * fails the statement.
 */
#include "script/host/script_api.h"

#include <unistd.h>

#include <sys/stat.h>

#include "common/errors.h"
#include "common/file_io.h"
#include "document/document_commands.h"
#include "document/level_operations.h"
#include "maplets/random_level.h"
#include "script/host/map_routines.h"
#include "script/host/script_host.h"
#include "script/host/text_files.h"
#include "tiles/tileset.h"

namespace qm::script {

namespace {

using Handler = void (ScriptApi::*)(HostCall&);

// The declaration is the text the engine parses, and the handler is the member the call is sent
// to.
struct Routine {
  const char* declaration;
  Handler handler;
};

// The registration order is part of what scripts see (it decides which of two
// equal names wins), so it never changes.
const std::vector<Routine>& Routines() {
  // Built once on first use. ScriptRoutineDeclarations and Register walk this same list, so their
  // orders agree.
  static const std::vector<Routine> kRoutines = {
      {"procedure Writeln(s: string)", &ScriptApi::Writeln},
      {"procedure readln(var s: string)", &ScriptApi::Readln},
      {"procedure Clr", &ScriptApi::Clr},
      {"procedure ShowMessage(s: String)", &ScriptApi::ShowMessage},
      {"function Confirm(c,t: String): Boolean", &ScriptApi::Confirm},
      {"function InputBox(c,p,d: String): String", &ScriptApi::InputBox},
      {"function InputQuery(c,p: String; Var v: String): Boolean", &ScriptApi::InputQuery},
      {"procedure TextEdit(s: String)", &ScriptApi::TextEdit},
      {"procedure TextSetCaption(s: String)", &ScriptApi::TextSetCaption},
      {"procedure TextWriteln(s: String)", &ScriptApi::TextWriteln},
      {"procedure TextOpen(s: String)", &ScriptApi::TextOpen},
      {"procedure TextSave(s: String)", &ScriptApi::TextSave},
      {"procedure TextClr", &ScriptApi::TextClr},
      {"procedure TextShow", &ScriptApi::TextShow},
      {"procedure TextHide", &ScriptApi::TextHide},
      {"function LevelIndex: Integer", &ScriptApi::LevelIndex},
      {"function LevelCount: Integer", &ScriptApi::LevelCount},
      {"procedure LevelClr(z,datatype: Integer)", &ScriptApi::LevelClr},
      {"procedure LevelSet(z: Integer)", &ScriptApi::LevelSet},
      {"function LevelID(z: Integer): Integer", &ScriptApi::LevelID},
      {"procedure LevelAdd", &ScriptApi::LevelAdd},
      {"procedure LevelInsert", &ScriptApi::LevelInsert},
      {"procedure LevelDelete", &ScriptApi::LevelDelete},
      {"procedure LevelRandom", &ScriptApi::LevelRandom},
      {"function LayerIndex: Integer", &ScriptApi::LayerIndex},
      {"procedure LayerSet(l: Integer)", &ScriptApi::LayerSet},
      {"procedure LayerHide(l: Integer)", &ScriptApi::LayerHide},
      {"procedure LayerShow(l: Integer)", &ScriptApi::LayerShow},
      {"function LayerVisible(l: Integer): Boolean", &ScriptApi::LayerVisible},
      {"procedure ViewRefresh", &ScriptApi::ViewRefresh},
      {"procedure ViewZoomMin", &ScriptApi::ViewZoomMin},
      {"procedure ViewZoomMax", &ScriptApi::ViewZoomMax},
      {"function SelectionLeft: Integer", &ScriptApi::SelectionLeft},
      {"function SelectionTop: Integer", &ScriptApi::SelectionTop},
      {"function SelectionRight: Integer", &ScriptApi::SelectionRight},
      {"function SelectionBottom: Integer", &ScriptApi::SelectionBottom},
      {"Procedure MapSet(const x,y,z,layer,datatype,datavalue: Integer)", &ScriptApi::MapSet},
      {"function Map(const x,y,z,layer,datatype: Integer): Integer", &ScriptApi::Map},
      {"function MapName: String", &ScriptApi::MapName},
      {"function MapPath: String", &ScriptApi::MapPath},
      {"procedure MapOpen(f: String)", &ScriptApi::MapOpen},
      {"procedure MapSave(f: String)", &ScriptApi::MapSave},
      {"procedure MapNew", &ScriptApi::MapNew},
      {"function Tilecount: Integer", &ScriptApi::Tilecount},
      {"function TileSelect(s: String): Integer", &ScriptApi::TileSelect},
      {"procedure TileDefaultTileset", &ScriptApi::TileDefaultTileset},
      {"procedure TileCustomTileset(f: String)", &ScriptApi::TileCustomTileset},
      {"function Random(Range: Integer): Integer", &ScriptApi::Random},
      {"procedure Randomize", &ScriptApi::Randomize},
      {"function Dice(count,sides,modifer: Integer): Integer", &ScriptApi::Dice},
  };
  return kRoutines;
}

// Used when TileCustomTileset is given no file name, and it is the file TileDefaultTileset looks
// for.
constexpr const char* kDefaultTilesetName = "default.qts";
// The same names are used for the variable entries and by Initialise's binding, so the declared
// variables and the bound objects match.
constexpr const char* kSelf = "Self";
constexpr const char* kApplication = "Application";
constexpr const char* kTextCaptionForEmpty = "Text";
constexpr const char* kTileSelectorCaption = "Tile Selector";
// What a window that is already showing says when asked to show modally.
constexpr const char* kVisibleNotModal = "Cannot make a visible window modal";

// The questions of the document and tileset commands go to the user as they are;
// their failures are kept, so that the routine can raise them in the script as a
// run-time error instead of a message box the script never hears of.
class FailureCatcher : public UserDialogs {
 public:
  // Holds a reference only, so the wrapped dialogs must outlive the catcher.
  explicit FailureCatcher(UserDialogs& user) : user_(user) {}
  Answer AskYesNoCancel(const std::string& question) override {
    return user_.AskYesNoCancel(question);
  }
  bool AskYesNo(const std::string& question) override { return user_.AskYesNo(question); }
  void ShowError(const std::string& message) override {
    // Only the first failure is kept; later messages are dropped.
    if (!failure_) failure_ = message;
  }
  void RaiseIfFailed() const {
    // Does nothing when no failure was recorded.
    if (failure_) throw UserError(*failure_);
  }

 private:
  UserDialogs& user_;
  std::optional<std::string> failure_;
};

// The name a tileset is loaded by: its file name, whichever separator came before.
std::string TilesetNamePart(const std::string& file_name) {
  // Both separators are accepted: "C:\sets\a.qts" and "sets/a.qts" both give "a.qts". A name
  // ending in a separator gives "", which TileCustomTileset turns into the default name.
  const auto cut = file_name.find_last_of("/\\");
  return cut == std::string::npos ? file_name : file_name.substr(cut + 1);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  // A path that stat cannot reach counts as not a file, and so does a directory.
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Unchecked narrowing. Every caller uses it only on values that have already passed a range check.
int AsInt(std::int64_t value) {
  return static_cast<int>(value);
}

}  // namespace

std::string TilesetNotFoundPrefix(const std::string& name) {
  // Builds the message from the name as given: "x.qts" gives "Tileset (x.qts) Not Found In Line ".
  return "Tileset (" + name + ") Not Found In Line ";
}

const std::vector<ScriptVariable>& ScriptVariables() {
  // MapSize matches the 1..72 cell range, and TileIndex through TileAll equal the data-type
  // selectors 0..3, so scripts can pass them to Map, MapSet and LevelClr. Self and Application are
  // not Integers, so Initialise binds objects to them instead of values.
  static const std::vector<ScriptVariable> kVariables = {
      {"MapSize", "Integer", 72},
      {"TileIndex", "Integer", 0},
      {"TileRotation", "Integer", 1},
      {"TileEffect", "Integer", 2},
      {"TileAll", "Integer", 3},
      {"EffectPositionFull", "Integer", 0},
      {"EffectPositionUpperLeft", "Integer", 1},
      {"EffectPositionUpperCenter", "Integer", 2},
      {"EffectPositionUpperRight", "Integer", 3},
      {"EffectPositionCenterLeft", "Integer", 4},
      {"EffectPositionCenter", "Integer", 5},
      {"EffectPositionCenterRight", "Integer", 6},
      {"EffectPositionLowerLeft", "Integer", 7},
      {"EffectPositionLowerCenter", "Integer", 8},
      {"EffectPositionLowerRight", "Integer", 9},
      {"EffectTiledFull", "Integer", 10},
      {"EffectTiledHorizontalUpper", "Integer", 11},
      {"EffectTiledHorizontalCenter", "Integer", 47},
      {"EffectTiledHorizontalLower", "Integer", 12},
      {"EffectTiledVerticalLeft", "Integer", 13},
      {"EffectTiledVerticalCenter", "Integer", 48},
      {"EffectTiledVerticalRight", "Integer", 14},
      {"EffectTiledUpperLeftDiagonal", "Integer", 15},
      {"EffectTiledUpperRightDiagonal", "Integer", 16},
      {"EffectTiledLowerLeftDiagonal", "Integer", 18},
      {"EffectTiledLowerRightDiagonal", "Integer", 17},
      {"EffectZoomUpperLeftQuarter", "Integer", 43},
      {"EffectZoomUpperRightQuarter", "Integer", 44},
      {"EffectZoomLowerLeftQuarter", "Integer", 45},
      {"EffectZoomLowerRightQuarter", "Integer", 46},
      {"EffectMaskUpperLeftDiagonal", "Integer", 19},
      {"EffectMaskLowerRightDiagonal", "Integer", 20},
      {"EffectMaskLowerLeftDiagonal", "Integer", 21},
      {"EffectMaskUpperRightDiagonal", "Integer", 22},
      {"EffectMaskCrossSection", "Integer", 23},
      {"EffectMaskHorizontalSection", "Integer", 24},
      {"EffectMaskVerticalSection", "Integer", 25},
      {"EffectMaskUpperTSection", "Integer", 26},
      {"EffectMaskLowerTSection", "Integer", 27},
      {"EffectMaskLeftTSection", "Integer", 28},
      {"EffectMaskRightTSection", "Integer", 29},
      {"EffectMaskUpperLeftSection", "Integer", 30},
      {"EffectMaskUpperRightSection", "Integer", 31},
      {"EffectMaskLowerLeftSection", "Integer", 32},
      {"EffectMaskLowerRightSection", "Integer", 33},
      {"EffectTransparent10", "Integer", 34},
      {"EffectTransparent20", "Integer", 35},
      {"EffectTransparent30", "Integer", 36},
      {"EffectTransparent40", "Integer", 37},
      {"EffectTransparent50", "Integer", 38},
      {"EffectTransparent60", "Integer", 39},
      {"EffectTransparent70", "Integer", 40},
      {"EffectTransparent80", "Integer", 41},
      {"EffectTransparent90", "Integer", 42},
      {kSelf, "TForm", 0},
      {kApplication, "TApplication", 0},
  };
  return kVariables;
}

std::vector<std::string> ScriptRoutineDeclarations() {
  std::vector<std::string> declarations;
  for (const Routine& routine : Routines()) declarations.emplace_back(routine.declaration);
  return declarations;
}

void ScriptApi::Register(Engine& engine) {
  for (const Routine& routine : Routines()) {
    // The handler is copied into the closure and `this` is captured, so this ScriptApi must live
    // as long as the engine may call its routines.
    const Handler handler = routine.handler;
    // A routine called after a stop was asked for does nothing: the statement
    // it belongs to is the last one, and should not save or ask anything.
    engine.RegisterRoutine(routine.declaration, [this, handler](HostCall& c) {
      if (!host_.Stopping()) (this->*handler)(c);
    });
  }
  // The variables are only declared here; their values are set in Initialise.
  for (const ScriptVariable& variable : ScriptVariables())
    engine.RegisterVariable(variable.name, variable.type);
}

void ScriptApi::Initialise(Engine& engine) {
  const ScriptWindows& w = host_.Windows();
  engine.BindForm(kSelf, w.form);
  engine.BindApplication(kApplication, w.application);
  for (const ScriptVariable& variable : ScriptVariables()) {
    // Compares the text and not the pointer, which matters because the type is a C string.
    if (std::string_view(variable.type) == "Integer")
      engine.SetGlobalInt(variable.name, variable.value);
  }
}

// Console and dialogs

void ScriptApi::Writeln(HostCall& c) {
  host_.Windows().console->WriteLine(c.Str(0));
}

void ScriptApi::Readln(HostCall& c) {
  // When no line is given, the var parameter receives "".
  c.SetStr(0, host_.Windows().dialogs->ReadLine().value_or(""));
}

void ScriptApi::Clr(HostCall&) {
  host_.Windows().console->ClearConsole();
}

void ScriptApi::ShowMessage(HostCall& c) {
  host_.Windows().dialogs->ShowMessage(c.Str(0));
}

void ScriptApi::Confirm(HostCall& c) {
  c.ReturnBool(host_.Windows().dialogs->Confirm(c.Str(0), c.Str(1)));
}

void ScriptApi::InputBox(HostCall& c) {
  // Cancelling InputBox returns the default text d unchanged.
  const std::string fallback = c.Str(2);
  c.ReturnStr(host_.Windows().dialogs->AskText(c.Str(0), c.Str(1), fallback).value_or(fallback));
}

void ScriptApi::InputQuery(HostCall& c) {
  // v serves as both the initial text and the result. On Cancel it keeps its value, and the
  // function returns false.
  const auto typed = host_.Windows().dialogs->AskText(c.Str(0), c.Str(1), c.Str(2));
  if (typed) c.SetStr(2, *typed);
  c.ReturnBool(typed.has_value());
}

// Text window

void ScriptApi::TextEdit(HostCall& c) {
  TextWindow& text = *host_.Windows().text;
  const std::string caption = c.Str(0);
  // The caption is set before the visibility check, so a call that then fails still changes it. An
  // empty caption becomes "Text".
  text.SetTextCaption(caption.empty() ? kTextCaptionForEmpty : caption);
  // A window that is already showing cannot be shown modally, so the statement fails with a
  // UserError.
  if (text.TextVisible()) throw UserError(kVisibleNotModal);
  text.ShowTextModal();
}

void ScriptApi::TextSetCaption(HostCall& c) {
  host_.Windows().text->SetTextCaption(c.Str(0));
}

void ScriptApi::TextWriteln(HostCall& c) {
  host_.Windows().text->AddLine(c.Str(0));
}

void ScriptApi::TextOpen(HostCall& c) {
  const std::string path = c.Str(0);
  TextWindow& text = *host_.Windows().text;
  // A missing file empties the window and reports an error line, but the script carries on.
  if (!PathExists(path)) {
    text.SetLines({});
    host_.ReportRoutineError(kFileNotFound);
    return;
  }
  // A file that is there but cannot be read fails the statement; the window
  // keeps what it had.
  text.SetLines(ReadTextLines(path));
}

void ScriptApi::TextSave(HostCall& c) {
  const std::string path = c.Str(0);
  const std::vector<std::string> lines = host_.Windows().text->Lines();
  // An empty window has no lines at all. A window holding a single empty line still writes a file.
  if (lines.empty()) {
    // Nothing to write: the file goes, if the system lets it (a directory or a
    // refused deletion stays, unreported).
    if (IsFile(path)) ::unlink(path.c_str());
    return;
  }
  // Only UserError is turned into an error line; any other exception passes on.
  try {
    WriteTextLines(path, lines);
  } catch (const UserError&) {
    host_.ReportRoutineError(kErrorSavingFile);
  }
}

void ScriptApi::TextClr(HostCall&) {
  host_.Windows().text->SetLines({});
}

void ScriptApi::TextShow(HostCall&) {
  host_.Windows().text->ShowText();
}

void ScriptApi::TextHide(HostCall&) {
  host_.Windows().text->HideText();
}

// Levels

void ScriptApi::LevelIndex(HostCall& c) {
  c.ReturnInt(host_.Session().document.CurrentLevel());
}

void ScriptApi::LevelCount(HostCall& c) {
  c.ReturnInt(host_.Session().document.LevelCount());
}

void ScriptApi::LevelClr(HostCall& c) {
  // False comes back only for a bad z. An unknown data type is accepted quietly.
  if (!ClearLevelField(host_.Session().document, c.Int(0), c.Int(1)))
    host_.ReportRoutineError(kIndexOutOfRange);
}

void ScriptApi::LevelSet(HostCall& c) {
  MapDocument& document = host_.Session().document;
  const std::int64_t z = c.Int(0);
  // The check is done in 64 bits before AsInt, so a z such as 2^32 cannot wrap into range.
  if (z < 0 || z >= document.LevelCount()) {
    host_.ReportRoutineError(kIndexOutOfRange);
    return;
  }
  // The level box follows; the view shows the new level at its next repaint.
  document.SetCurrentLevel(AsInt(z));
  // Keeps the level box in step with the new current level.
  RefillLevelList(document, *host_.Windows().view, AsInt(z));
}

void ScriptApi::LevelID(HostCall& c) {
  const MapDocument& document = host_.Session().document;
  const std::int64_t z = c.Int(0);
  if (z < 0 || z >= document.LevelCount()) {
    // Unlike LevelSet, this reports kInvalidLevelIndex and still returns 0.
    host_.ReportRoutineError(kInvalidLevelIndex);
    c.ReturnInt(0);
    return;
  }
  c.ReturnInt(document.Level(AsInt(z)).LevelID());
}

namespace {

// The Level menu's operations mark the map modified; a script's use of them does
// not: only the file routines change the flag.
template <typename Operation>
void KeepingModified(MapDocument& document, Operation operation) {
  // The flag is read before the operation and written back after it, so whatever the operation set
  // is undone.
  const bool modified = document.Modified();
  operation();
  document.SetModified(modified);
}

}  // namespace

void ScriptApi::LevelAdd(HostCall&) {
  MapDocument& document = host_.Session().document;
  KeepingModified(document, [&] { AddLevel(document, *host_.Windows().view); });
}

void ScriptApi::LevelInsert(HostCall&) {
  MapDocument& document = host_.Session().document;
  KeepingModified(document, [&] { InsertLevel(document, *host_.Windows().view); });
}

void ScriptApi::LevelDelete(HostCall&) {
  MapDocument& document = host_.Session().document;
  KeepingModified(document, [&] { DeleteLevel(document, *host_.Windows().view, nullptr); });
}

void ScriptApi::LevelRandom(HostCall&) {
  ScriptSession& session = host_.Session();
  // Uses the session's own random source, so Randomize affects the levels generated here as well.
  GenerateRandomLevel(session.document, session.maplets, session.random);
}

// Layers

void ScriptApi::LayerIndex(HostCall& c) {
  c.ReturnInt(host_.Windows().view->LayerChoice());
}

void ScriptApi::LayerSet(HostCall& c) {
  const std::int64_t choice = c.Int(0);
  // Accepts 0..kAutoLayering, the last value being auto layering.
  if (choice < 0 || choice > kAutoLayering) {
    host_.ReportRoutineError(kIndexOutOfRange);
    return;
  }
  host_.Windows().view->SetLayerChoice(AsInt(choice));
}

void ScriptApi::LayerHide(HostCall& c) {
  const std::int64_t layer = c.Int(0);
  // Hides the layer only on the current level.
  if (layer < 0 || layer >= kLayerCount) {
    host_.ReportRoutineError(kIndexOutOfRange);
    return;
  }
  host_.Session().document.Current().SetLayerVisible(AsInt(layer), false);
}

void ScriptApi::LayerShow(HostCall& c) {
  const std::int64_t layer = c.Int(0);
  if (layer < 0 || layer >= kLayerCount) {
    host_.ReportRoutineError(kIndexOutOfRange);
    return;
  }
  host_.Session().document.Current().SetLayerVisible(AsInt(layer), true);
}

void ScriptApi::LayerVisible(HostCall& c) {
  const std::int64_t layer = c.Int(0);
  if (layer < 0 || layer >= kLayerCount) {
    host_.ReportRoutineError(kIndexOutOfRange);
    // A bad layer reads as hidden, in addition to the error line.
    c.ReturnBool(false);
    return;
  }
  c.ReturnBool(host_.Session().document.Current().LayerVisible(AsInt(layer)));
}

// View

void ScriptApi::ViewRefresh(HostCall&) {
  host_.Windows().view->RepaintMap();
}

void ScriptApi::ViewZoomMin(HostCall&) {
  // Sets the smallest and largest cell sizes, 8 and 192.
  host_.Windows().view->SetViewCellSize(kScriptZoomMin);
}

void ScriptApi::ViewZoomMax(HostCall&) {
  host_.Windows().view->SetViewCellSize(kScriptZoomMax);
}

void ScriptApi::SelectionLeft(HostCall& c) {
  // The selection is 0-based, and 1 is added to match the script's 1-based cells.
  c.ReturnInt(host_.Windows().view->Selection().left + 1);
}

void ScriptApi::SelectionTop(HostCall& c) {
  c.ReturnInt(host_.Windows().view->Selection().top + 1);
}

void ScriptApi::SelectionRight(HostCall& c) {
  c.ReturnInt(host_.Windows().view->Selection().right + 1);
}

void ScriptApi::SelectionBottom(HostCall& c) {
  c.ReturnInt(host_.Windows().view->Selection().bottom + 1);
}

// Cells

void ScriptApi::MapSet(HostCall& c) {
  ScriptSession& session = host_.Session();
  const std::int64_t x = c.Int(0), y = c.Int(1);
  // Arguments are x, y, z, layer, datatype and value, in that order.
  const SlotWrite result = WriteSlotField(session.document, session.tileset.TileCount(), x, y,
                                          c.Int(2), c.Int(3), c.Int(4), c.Int(5));
  // A bad data type is reported with the same index error as a bad cell.
  if (result == SlotWrite::kOutOfRange || result == SlotWrite::kBadDataType)
    host_.ReportRoutineError(kIndexOutOfRange);
  // Only invalidated: the view paints at the next events, once for many cells.
  if (result != SlotWrite::kOutOfRange)
    host_.Windows().view->InvalidateCell({AsInt(x) - 1, AsInt(y) - 1});
}

void ScriptApi::Map(HostCall& c) {
  const auto value =
      ReadSlotField(host_.Session().document, c.Int(0), c.Int(1), c.Int(2), c.Int(3), c.Int(4));
  // An out-of-range read reports an error and returns 0.
  if (!value) host_.ReportRoutineError(kIndexOutOfRange);
  c.ReturnInt(value.value_or(0));
}

// Files

void ScriptApi::MapName(HostCall& c) {
  c.ReturnStr(ScriptMapName(host_.Session().document.DocumentFileName()));
}

void ScriptApi::MapPath(HostCall& c) {
  c.ReturnStr(ScriptMapPath(host_.Session().document.DocumentFileName()));
}

namespace {

template <typename Command>
void RunDocumentCommand(ScriptHost& host, Command command) {
  // Questions reach the user through the catcher, while the file chooser and view are passed on
  // directly. Any failure is raised only after the command has returned, so whatever it already
  // changed stays changed.
  const ScriptWindows& w = host.Windows();
  FailureCatcher failures(*w.questions);
  DocumentCommands commands(host.Session().document, {failures, *w.map_files, *w.view});
  command(commands);
  failures.RaiseIfFailed();
}

}  // namespace

void ScriptApi::MapOpen(HostCall& c) {
  const std::string path = c.Str(0);
  // path is captured by reference, which is fine because the command runs before this call
  // returns.
  RunDocumentCommand(host_, [&](DocumentCommands& commands) { commands.OpenMap(path); });
}

void ScriptApi::MapSave(HostCall& c) {
  const std::string path = c.Str(0);
  RunDocumentCommand(host_, [&](DocumentCommands& commands) { commands.SaveMap(path); });
}

void ScriptApi::MapNew(HostCall&) {
  RunDocumentCommand(host_, [](DocumentCommands& commands) { commands.NewMap(); });
}

// Tiles

void ScriptApi::Tilecount(HostCall& c) {
  c.ReturnInt(host_.Session().tileset.TileCount());
}

void ScriptApi::TileSelect(HostCall& c) {
  const std::string caption = c.Str(0);
  // An empty caption becomes "Tile Selector". Cancelling returns 0.
  c.ReturnInt(host_.Windows().tiles->ChooseTile(caption.empty() ? kTileSelectorCaption : caption));
}

void ScriptApi::LoadTiles(const std::string& file_name) {
  ScriptSession& session = host_.Session();
  ScriptMapView& view = *host_.Windows().view;
  FailureCatcher failures(*host_.Windows().questions);
  // The callback lets LoadTileset announce the changed tiles itself.
  if (!LoadTileset(session.tileset, file_name, session.program_directory, failures,
                   [&view] { view.TilesetChanged(); })) {
    // A load that failed half way has replaced some tiles all the same.
    view.TilesetChanged();
    // Raises only when the load showed an error. A false return without a message ends quietly.
    failures.RaiseIfFailed();
  }
}

void ScriptApi::TileDefaultTileset(HostCall&) {
  // Looks for program_directory/Tilesets/default.qts. If it is missing, the routine does nothing
  // and reports nothing.
  const std::string path =
      JoinPath(JoinPath(host_.Session().program_directory, "Tilesets"), kDefaultTilesetName);
  // The empty name is passed as it stands.
  if (IsFile(path)) LoadTiles("");
}

void ScriptApi::TileCustomTileset(HostCall& c) {
  std::string name = TilesetNamePart(c.Str(0));
  if (name.empty()) name = kDefaultTilesetName;
  const std::string path = JoinPath(JoinPath(host_.Session().program_directory, "Tilesets"), name);
  // A missing file gives an error line and leaves the current tiles loaded.
  if (!IsFile(path)) {
    host_.ReportRoutineError(TilesetNotFoundPrefix(name));
    return;
  }
  LoadTiles(name);
}

// Dice

void ScriptApi::Random(HostCall& c) {
  c.ReturnInt(RandomBelow(host_.Session().random, c.Int(0)));
}

void ScriptApi::Randomize(HostCall&) {
  host_.Session().random.Reseed();
}

void ScriptApi::Dice(HostCall& c) {
  // Each check handles pending events and then looks for a stop request, so a long roll keeps the
  // application responsive and can end early with a partial sum.
  c.ReturnInt(RollDice(host_.Session().random, c.Int(0), c.Int(1), c.Int(2), [this] {
    host_.Windows().events->ProcessPending();
    return !host_.StopRequested();
  }));
}

}  // namespace qm::script
