#pragma once
// The script host: compiles the script text with the program's routines and
// variables registered, runs it on the calling thread, and reports every result as
// a line of the message list. Routines work on the session's one document,
// tileset, maplet set and random source, and reach windows only through the
// interfaces of host_windows.h.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "script/engine/engine.h"
#include "script/host/host_windows.h"

namespace qm {
class MapDocument;
class MapletSet;
class RandomSource;
class Tileset;
}  // namespace qm

namespace qm::script {

class HeadlessWindows;
class ScriptApi;

// What the routines work on. Everything lives as long as the host.
struct ScriptSession {
  MapDocument& document;
  Tileset& tileset;
  MapletSet& maplets;
  RandomSource& random;
  // The program's own directory: "Tilesets" lives there, and an unnamed script
  // includes its files from it.
  std::string program_directory;
};

// How often a run lets the windows have their events: every this many statements.
// Often enough that a click is answered at once, rarely enough that a script
// loses no noticeable speed to it.
inline constexpr int kLineHookInterval = 1024;

// The texts a script host writes.
inline constexpr const char* kCompilationSuccessful = "Compilation Successful";
inline constexpr const char* kExecutionComplete = "Execution Complete";
inline constexpr const char* kIdeCaption = "Zelic Script";

class ScriptHost {
 public:
  explicit ScriptHost(ScriptSession session);
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Uses these windows from now on; null members go back to the headless ones.
  // Windows that go away must detach (Attach({})) first.
  void Attach(const ScriptWindows& windows);
  // The windows in use, every member set.
  const ScriptWindows& Windows() const { return in_use_; }
  ScriptSession& Session() { return session_; }
  HeadlessWindows& Headless() { return *headless_; }

  // Copies the text into the engine as its lines (which routine error lines read
  // later), compiles it, and fills the message list. A missing include file
  // throws IncludeError before the message list is touched.
  bool CompileScript(const std::string& text);
  bool CompileScript(std::vector<std::string> lines);
  // Runs the compiled script to its end and writes the result line: true when no
  // unhandled error ended it (a stopped run counts as complete).
  bool ExecuteScript();

  // One error line for the statement being executed: prefix, line number, ": ",
  // and the statement's source text trimmed.
  void ReportRoutineError(const std::string& prefix);

  void SetScriptFile(const std::string& path);
  const std::string& ScriptFileName() const { return script_file_; }
  // "Zelic Script", " - " and the script's file name if it has one, and
  // " (Running)" while it runs.
  std::string IdeCaption(bool running) const;
  void UpdateIdeCaption(bool running);

  // The text of an included file, from the script's directory, or the program's
  // own for an unnamed script. False when it cannot be read.
  bool OnNeedFile(const std::string& name, std::string& text);

  // The line the run is at; 0 when no run is in progress.
  int ExecLine() const { return exec_line_; }
  // Play while paused: the idle hook resumes the run at its next turn.
  void RequestResume() { resume_requested_ = true; }
  bool ResumeRequested() const { return resume_requested_; }

  bool Running() const { return engine_.Running(); }
  // Ends the run in progress at its next statement; it then reports as complete.
  void Stop();
  // True from Stop() until the next run starts: long routines give up early.
  bool StopRequested() const { return stop_requested_; }
  // True when the run is stopping, also on a stop the events only now report:
  // every routine asks first and then does nothing.
  bool Stopping();

  Engine& ScriptEngine() { return engine_; }

 private:
  void InstallHooks();
  bool MayCompile();
  bool CompileLines();
  void OnExecute();
  void OnAfterExecute();
  void OnLineInfo(const LineEvent& event);
  void OnIdle();
  std::string SourceLine(int line) const;

  ScriptSession session_;
  std::unique_ptr<HeadlessWindows> headless_;
  ScriptWindows in_use_;
  Engine engine_;
  std::unique_ptr<ScriptApi> api_;
  std::string script_file_;
  int exec_line_ = 0;
  // The file of the line the run is at, when it is an included one; empty for the
  // main script. Included texts are kept by name for the error lines.
  std::string exec_file_;
  std::unordered_map<std::string, std::vector<std::string>> included_;
  bool resume_requested_ = false;
  bool stop_requested_ = false;
};

}  // namespace qm::script
