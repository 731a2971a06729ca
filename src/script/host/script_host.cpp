/*
 * Puts the script engine between the windows and the session. The constructor fills every window
 * slot with the headless windows and installs the engine hooks; Attach later swaps in real windows
 * one slot at a time and falls back to the headless ones for nulls. Compiling and running go
 * through the engine and report to the message list. The line hooks record the executing line and
 * file, so ReportRoutineError can quote the statement, also from included files whose lines
 * OnNeedFile keeps. Stop and resume are flags that the hooks and routines read between statements.
 */
#include "script/host/script_host.h"

#include "common/errors.h"
#include "common/file_io.h"
#include "script/host/headless_windows.h"
#include "script/host/script_api.h"
#include "script/host/text_files.h"

namespace qm::script {

namespace {

// Blanks and control characters at both ends go.
std::string Trimmed(const std::string& text) {
  // Any byte at or below a space counts as blank, so tabs and control characters go too. The cast
  // keeps bytes above 127 from turning negative and being trimmed. For example "  x := 1;\t" gives
  // "x := 1;", and an all-blank line gives "".
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

// Several slots point at the same member (nobody serves dialogs, tiles, questions and map files;
// quiet serves events and editor), so each such member converts to every one of those interfaces.
ScriptWindows HeadlessWindows::All() {
  ScriptWindows w;
  w.messages = &messages;
  w.console = &console;
  w.dialogs = &nobody;
  w.text = &text;
  w.tiles = &nobody;
  w.view = &view;
  w.events = &quiet;
  w.editor = &quiet;
  w.questions = &nobody;
  w.map_files = &nobody;
  w.form = &form;
  w.application = &application;
  return w;
}

// The order of these initialisers follows the declaration order: headless_ must exist before
// in_use_ is taken from it. api_ keeps only a reference to this host, and InstallHooks runs once
// every member is built.
ScriptHost::ScriptHost(ScriptSession session)
    : session_(std::move(session)),
      headless_(std::make_unique<HeadlessWindows>()),
      in_use_(headless_->All()),
      api_(std::make_unique<ScriptApi>(*this)) {
  InstallHooks();
}

ScriptHost::~ScriptHost() = default;

void ScriptHost::Attach(const ScriptWindows& windows) {
  const ScriptWindows own = headless_->All();
  // Works for every slot type alike. A null given pointer keeps the headless window, so Attach({})
  // puts every slot back to headless.
  auto pick = [](auto* given, auto* fallback) { return given ? given : fallback; };
  in_use_.messages = pick(windows.messages, own.messages);
  in_use_.console = pick(windows.console, own.console);
  in_use_.dialogs = pick(windows.dialogs, own.dialogs);
  in_use_.text = pick(windows.text, own.text);
  in_use_.tiles = pick(windows.tiles, own.tiles);
  in_use_.view = pick(windows.view, own.view);
  in_use_.events = pick(windows.events, own.events);
  in_use_.editor = pick(windows.editor, own.editor);
  in_use_.questions = pick(windows.questions, own.questions);
  in_use_.map_files = pick(windows.map_files, own.map_files);
  in_use_.form = pick(windows.form, own.form);
  in_use_.application = pick(windows.application, own.application);
}

void ScriptHost::InstallHooks() {
  // The hooks capture this. They call into in_use_ at every call, so windows attached later are
  // used at once.
  engine_.line_hook_interval = kLineHookInterval;
  // The routines and variables are registered again at every compilation.
  engine_.on_compile = [this] { api_->Register(engine_); };
  engine_.on_need_file = [this](const std::string& name, std::string& text) {
    return OnNeedFile(name, text);
  };
  engine_.on_execute = [this] { OnExecute(); };
  engine_.on_after_execute = [this] { OnAfterExecute(); };
  // Every kLineHookInterval statements the windows get their pending events, such as a click on
  // Stop.
  engine_.on_line = [this] { in_use_.events->ProcessPending(); };
  engine_.on_line_info = [this](const LineEvent& event) { OnLineInfo(event); };
  // A breakpoint updates the line and file first, so the editor shows the line just reached.
  engine_.on_breakpoint = [this](const LineEvent& event) {
    OnLineInfo(event);
    in_use_.editor->ShowExecLine(exec_line_);
  };
  engine_.on_idle = [this] { OnIdle(); };
  // While a routine waits, the windows keep handling their events.
  engine_.on_wait = [this] { in_use_.events->ProcessPending(); };
}

bool ScriptHost::CompileScript(const std::string& text) {
  if (!MayCompile()) return false;
  engine_.SetText(text);
  return CompileLines();
}

bool ScriptHost::CompileScript(std::vector<std::string> lines) {
  if (!MayCompile()) return false;
  engine_.SetLines(std::move(lines));
  return CompileLines();
}

// Refused while running: the message is added without clearing the list, so the running program's
// earlier messages stay.
bool ScriptHost::MayCompile() {
  if (!Running()) return true;
  // The running program, and the lines its error lines quote, stay as they are.
  in_use_.messages->AddMessage("Cannot compile while the script is running");
  return false;
}

bool ScriptHost::CompileLines() {
  // OnNeedFile refills this during Compile, so no lines from a file the new text no longer
  // includes remain.
  included_.clear();
  const bool ok = engine_.Compile();  // IncludeError leaves the message list alone
  // The list is cleared only after Compile returns. A throw from Compile therefore skips this
  // clearing and the copying below.
  in_use_.messages->ClearMessages();
  for (const CompilerMessage& message : engine_.Messages())
    in_use_.messages->AddMessage(message.Formatted());
  if (ok) in_use_.messages->AddMessage(kCompilationSuccessful);
  return ok;
}

bool ScriptHost::ExecuteScript() {
  // Runs do not nest: the one in progress keeps its console and its program.
  if (Running()) return false;
  // The console is cleared before each run, so it shows only this run's output.
  in_use_.console->ClearConsole();
  const bool ok = engine_.Execute();
  if (ok) {
    in_use_.messages->AddMessage(kExecutionComplete);
    return true;
  }
  const RunError& e = engine_.LastError();
  // For example "Runtime Error: Division by zero at [12:5] bytecode pos:0:37", with row and column
  // followed by procedure and position.
  in_use_.messages->AddMessage("Runtime Error: " + e.message + " at [" + std::to_string(e.row) +
                               ":" + std::to_string(e.col) + "] bytecode pos:" +
                               std::to_string(e.proc) + ":" + std::to_string(e.pos));
  return false;
}

std::string ScriptHost::SourceLine(int line) const {
  const std::vector<std::string>* lines = &engine_.Lines();
  if (!exec_file_.empty()) {
    // A routine called from an included file quotes that file's line.
    const auto found = included_.find(exec_file_);
    if (found != included_.end()) lines = &found->second;
  }
  if (line < 1 || static_cast<std::size_t>(line) > lines->size()) return {};
  return (*lines)[static_cast<std::size_t>(line) - 1];
}

void ScriptHost::ReportRoutineError(const std::string& prefix) {
  in_use_.messages->AddMessage(prefix + std::to_string(exec_line_) + ": " +
                               Trimmed(SourceLine(exec_line_)));
}

void ScriptHost::SetScriptFile(const std::string& path) {
  script_file_ = path;
  // The engine gets only the bare file name, and OnLineInfo compares that name with each line
  // event's file to tell the main script from included ones.
  engine_.SetMainFileName(FileNameOf(path));
}

std::string ScriptHost::IdeCaption(bool running) const {
  std::string caption = kIdeCaption;
  if (!script_file_.empty()) caption += " - " + FileNameOf(script_file_);
  if (running) caption += " (Running)";
  return caption;
}

void ScriptHost::UpdateIdeCaption(bool running) {
  in_use_.form->SetCaption(IdeCaption(running));
}

bool ScriptHost::OnNeedFile(const std::string& name, std::string& text) {
  // Include names are resolved against the script's own directory, or the program directory when
  // the script has no file yet.
  const std::string base =
      script_file_.empty() ? session_.program_directory : DirectoryOf(script_file_);
  try {
    // A UserError from the bounded reader turns into false; any other exception leaves this
    // function.
    text = ReadTextFile(JoinPath(base, name));
  } catch (const UserError&) {
    return false;
  }
  // The lines are stored under the name as the engine asked for it. SourceLine looks them up by
  // the file name that line events carry.
  included_[name] = SplitTextLines(text);
  return true;
}

void ScriptHost::Stop() {
  if (!Running()) return;
  // The flag is set before the engine is told, so Stopping answers true at once, even before the
  // engine reaches its next statement.
  stop_requested_ = true;
  engine_.Stop();
}

bool ScriptHost::Stopping() {
  if (stop_requested_) return true;
  // A stop that only the events report is turned into a real Stop here, so later calls answer from
  // the flag alone.
  if (!in_use_.events->StopWanted()) return false;
  Stop();
  return true;
}

void ScriptHost::OnExecute() {
  // Per-run state is reset before Initialise gives the variables their start values.
  stop_requested_ = false;
  exec_file_.clear();
  api_->Initialise(engine_);
  UpdateIdeCaption(true);
}

void ScriptHost::OnAfterExecute() {
  UpdateIdeCaption(false);
  // A line of 0 means no run, so the repaint removes the execution highlight.
  exec_line_ = 0;
  exec_file_.clear();
  in_use_.editor->RepaintEditor();
}

void ScriptHost::OnLineInfo(const LineEvent& event) {
  exec_line_ = event.row;
  // Lines of the main script clear exec_file_. An included file's name is copied only when it
  // changes.
  if (event.file == engine_.MainFileName()) {
    exec_file_.clear();
  } else if (event.file != exec_file_) {
    exec_file_.assign(event.file);
  }
  const RunState state = engine_.State();
  // The editor follows the line only while stepping or paused, not during a free run.
  if (state == RunState::kStepping || state == RunState::kPaused)
    in_use_.editor->ShowExecLine(exec_line_);
}

void ScriptHost::OnIdle() {
  // This handles one event at a time while paused. RequestResume, called from a window event, sets
  // the flag that this checks afterwards.
  in_use_.events->WaitForEvent();
  if (!resume_requested_) return;
  resume_requested_ = false;
  engine_.Resume();
  // The execution line is dropped and the highlight repainted until the next line event reports
  // where the run is.
  exec_line_ = 0;
  in_use_.editor->RepaintEditor();
}

}  // namespace qm::script
