// qmtool run SCRIPT: compiles and runs a script without a window, on a map loaded
// from a file or a new one, with the console on stdout, the message list on
// stderr and the dialogs on stdin. Every routine works: the map routines on the
// loaded map, the view routines on a view that exists only as values.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "common/errors.h"
#include "common/file_io.h"
#include "document/document_commands.h"
#include "document/map_document.h"
#include "maplets/maplet_set.h"
#include "maplets/random_source.h"
#include "script/host/headless_windows.h"
#include "script/host/script_api.h"
#include "script/host/script_host.h"
#include "script/host/text_files.h"
#include "tiles/tileset.h"

namespace qm::cli {

namespace {

constexpr const char* kUsage =
    "run SCRIPT [--map IN.map] [--save OUT.map] [--tileset NAME] [--maplets SET] [--seed N] "
    "[--level Z] [--region C0,R0,C1,R1] [--timeout SECONDS]";

// Exit statuses besides 0 (complete), 1 (not compiled, bad arguments, a failed
// load or save) and 2 (a run-time error).
constexpr int kExitInterrupted = 130;
constexpr int kExitTimedOut = 124;

// Set by the signal handlers, read by the run's event turns. A signal handler can
// reach nothing else, which is why these live at namespace scope.
volatile std::sig_atomic_t g_interrupted = 0;
volatile std::sig_atomic_t g_timed_out = 0;
// The engine of the run in progress: a signal also raises its stop flag, which
// wakes a Sleep that would otherwise keep the run from its next event turn.
std::atomic<script::Engine*> g_running_engine{nullptr};
static_assert(std::atomic<script::Engine*>::is_always_lock_free);

void StopRunningEngine() {
  if (script::Engine* engine = g_running_engine.load()) engine->RequestStop();
}
extern "C" void OnInterrupt(int) {
  g_interrupted = 1;
  StopRunningEngine();
}
extern "C" void OnAlarm(int) {
  g_timed_out = 1;
  StopRunningEngine();
}

// One answer line from stdin; nothing at the end of input (taken as Cancel), and
// nothing once the run is being stopped.
std::optional<std::string> ReadAnswer() {
  std::cout.flush();
  std::string line;
  if (g_interrupted || g_timed_out || !std::getline(std::cin, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

class TerminalConsole : public script::ScriptConsole {
 public:
  void ClearConsole() override {
    // Only a real terminal can be cleared; redirected output keeps its lines.
    if (::isatty(STDOUT_FILENO)) std::cout << "\x1b[H\x1b[2J";
  }
  void WriteLine(const std::string& line) override { std::cout << line << '\n'; }
};

// The message list as it fills: lines cannot be taken back from a terminal.
class StderrMessages : public script::MessageList {
 public:
  void ClearMessages() override {}
  void AddMessage(const std::string& line) override {
    std::cout.flush();
    std::cerr << line << '\n';
  }
};

class TerminalScriptDialogs : public script::ScriptDialogs, public script::TileChooser {
 public:
  explicit TerminalScriptDialogs(const Tileset& tileset) : tileset_(tileset) {}
  void ShowMessage(const std::string& text) override { std::cout << text << '\n'; }
  bool Confirm(const std::string& caption, const std::string& text) override {
    std::cout << caption << ": " << text << " [OK/Cancel] ";
    const auto line = ReadAnswer();
    return line && !line->empty() &&
           ((*line)[0] == 'o' || (*line)[0] == 'O' || (*line)[0] == 'y' || (*line)[0] == 'Y');
  }
  std::optional<std::string> AskText(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override {
    std::cout << caption << ": " << prompt << " [" << initial << "] ";
    return ReadAnswer();
  }
  std::optional<std::string> ReadLine() override { return ReadAnswer(); }
  // A tile number typed on stdin; anything else, or no input, is a closed window.
  int ChooseTile(const std::string& caption) override {
    std::cout << caption << ": tile 0-" << std::max(0, tileset_.TileCount() - 1) << " ["
              << selected_ << "] ";
    const auto line = ReadAnswer();
    if (!line) return 0;
    if (line->empty()) return selected_;
    std::istringstream in(*line);
    int tile = -1;
    if (!(in >> tile) || tile < 0 || tile >= tileset_.TileCount()) return 0;
    selected_ = tile;
    return tile;
  }

 private:
  const Tileset& tileset_;
  int selected_ = 0;
};

// The run's event turns: a signal or the timeout becomes a Stop, which the run
// sees at its next statement and reports as a complete run.
class SignalPump : public script::EventPump {
 public:
  explicit SignalPump(script::ScriptHost& host) : host_(host) {}
  void ProcessPending() override {
    if ((g_interrupted || g_timed_out) && !host_.StopRequested()) host_.Stop();
  }
  void WaitForEvent() override { ProcessPending(); }
  bool StopWanted() const override { return g_interrupted || g_timed_out; }

 private:
  script::ScriptHost& host_;
};

// SIGINT and SIGTERM interrupt, SIGALRM times out, while the run lasts. No
// SA_RESTART: a read from stdin that a signal interrupts ends as Cancel instead
// of waiting on.
class RunSignals {
 public:
  RunSignals(script::Engine& engine, long timeout_seconds) {
    g_interrupted = 0;
    g_timed_out = 0;
    g_running_engine.store(&engine);
    Install(SIGINT, OnInterrupt, old_int_);
    Install(SIGTERM, OnInterrupt, old_term_);
    Install(SIGALRM, OnAlarm, old_alarm_);
    if (timeout_seconds > 0) ::alarm(static_cast<unsigned>(timeout_seconds));
  }
  ~RunSignals() {
    ::alarm(0);
    g_running_engine.store(nullptr);
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGTERM, &old_term_, nullptr);
    ::sigaction(SIGALRM, &old_alarm_, nullptr);
  }
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

 private:
  static void Install(int signal, void (*handler)(int), struct sigaction& old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(signal, &action, &old);
  }
  struct sigaction old_int_ {
  }, old_term_{}, old_alarm_{};
};

// "--region C0,R0,C1,R1": 1-based columns and rows, as export takes them.
GridSelection ParseRegion(const std::string& text) {
  std::istringstream in(text);
  int v[4];
  char comma;
  if (!(in >> v[0] >> comma >> v[1] >> comma >> v[2] >> comma >> v[3]) || !in.eof())
    throw CliError{"--region must be four numbers C0,R0,C1,R1"};
  const bool inside =
      v[0] >= 1 && v[1] >= 1 && v[2] <= MapSize && v[3] <= MapSize && v[0] <= v[2] && v[1] <= v[3];
  if (!inside)
    throw CliError{"--region must give columns and rows from 1 to " + std::to_string(MapSize) +
                   ", first before last"};
  return {v[0] - 1, v[1] - 1, v[2] - 1, v[3] - 1};
}

void PrintRunHelp() {
  std::cout << "usage: qmtool " << kUsage << "\n\n"
            << "Compiles and runs a script on a map without a window: the map of --map or a new\n"
               "one, with the tileset and maplet set from the program's Tilesets and Maplets\n"
               "folders (default.qts and default.set unless named). Writeln and ShowMessage\n"
               "print on stdout; readln, InputBox, InputQuery, Confirm and TileSelect read their\n"
               "answer from stdin (end of input is Cancel); the message list (compiler messages,\n"
               "routine error lines, the result) goes to stderr. The view has only its values:\n"
               "its zoom, and a selection of the whole level or the --region.\n\n"
               "  --map IN.map       run on this map instead of a new one\n"
               "  --save OUT.map     save the map there after a run that completed\n"
               "  --tileset NAME     the tileset of that name in the Tilesets folder\n"
               "  --maplets SET      the maplet set file for LevelRandom\n"
               "  --seed N           a fixed seed for Random, Dice and LevelRandom\n"
               "  --level Z          the level current at the start (0 = uppermost)\n"
               "  --region C0,R0,C1,R1  the view's selection, columns and rows from 1\n"
               "  --timeout SECONDS  stop the run after this long\n\n"
               "Exit status: 0 complete, 1 not compiled or a file failed, 2 run-time error,\n"
               "124 stopped by --timeout, 130 stopped by SIGINT or SIGTERM (nothing is saved).\n\n"
               "Routines:\n";
  for (const std::string& declaration : script::ScriptRoutineDeclarations())
    std::cout << "  " << declaration << "\n";
  std::cout << "\nVariables (their values at the start of every run):\n";
  for (const script::ScriptVariable& variable : script::ScriptVariables()) {
    std::cout << "  " << variable.name << ": " << variable.type;
    if (std::string_view(variable.type) == "Integer") std::cout << " = " << variable.value;
    std::cout << "\n";
  }
}

bool IsRegularFile(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

int RunScript(const std::vector<std::string>& raw) {
  for (const std::string& arg : raw) {
    if (arg == "--help" || arg == "-h") {
      PrintRunHelp();
      return 0;
    }
  }
  Arguments args(raw, {"map", "save", "tileset", "maplets", "seed", "level", "region", "timeout"},
                 {});
  args.ExpectPositional(1, kUsage);
  const std::string script_path = args.Positional()[0];
  const long timeout = args.IntValue("timeout", 0, 0, 100000000);
  const auto region = args.Value("region");
  const GridSelection selection =
      region ? ParseRegion(*region) : GridSelection{0, 0, MapSize - 1, MapSize - 1};

  std::string text;
  try {
    text = script::ReadTextFile(script_path);
  } catch (const UserError& error) {
    throw CliError{error.what()};
  }

  const std::string program_directory = ProgramDirectory();
  TerminalDialogs questions;
  MapDocument document;
  Tileset tileset;
  MapletSet maplets;
  RandomSource random = args.Value("seed") ? RandomSource(static_cast<std::uint64_t>(args.IntValue(
                                                 "seed", 0, 0, std::numeric_limits<long>::max())))
                                           : RandomSource();

  // The tileset and maplet set the editor would have after its start.
  const auto tileset_name = args.Value("tileset");
  if (!LoadTileset(tileset, tileset_name.value_or(""), program_directory, questions) &&
      tileset_name) {
    if (questions.LastError()) return 1;
    throw CliError{"tileset \"" + FileNameOf(*tileset_name) + "\" not found in " +
                   JoinPath(program_directory, "Tilesets")};
  }
  if (questions.LastError()) return 1;
  const std::string default_set = JoinPath(JoinPath(program_directory, "Maplets"), "default.set");
  if (const auto set = args.Value("maplets")) {
    ReadMapletSetFile(*set, maplets);
  } else if (IsRegularFile(default_set)) {
    ReadMapletSetFile(default_set, maplets);
  }

  script::ScriptHost host({document, tileset, maplets, random, program_directory});
  script::HeadlessWindows& headless = host.Headless();
  headless.view.selection = selection;
  TerminalConsole console;
  StderrMessages messages;
  TerminalScriptDialogs dialogs(tileset);
  SignalPump pump(host);
  script::ScriptWindows windows;
  windows.console = &console;
  windows.messages = &messages;
  windows.dialogs = &dialogs;
  windows.tiles = &dialogs;
  windows.events = &pump;
  windows.questions = &questions;
  windows.map_files = &questions;
  host.Attach(windows);

  DocumentCommands commands(document, {questions, questions, headless.view});
  if (const auto map = args.Value("map")) {
    if (!commands.OpenMap(*map)) return 1;
  } else {
    commands.NewMap();
  }
  document.SetCurrentLevel(
      static_cast<int>(args.IntValue("level", 0, 0, document.LevelCount() - 1)));

  host.SetScriptFile(script_path);
  bool compiled;
  try {
    compiled = host.CompileScript(text);
  } catch (const script::IncludeError& error) {
    throw CliError{error.what()};
  }
  if (!compiled) return 1;

  bool ok;
  bool interrupted, timed_out;
  {
    RunSignals signals(host.ScriptEngine(), timeout);
    ok = host.ExecuteScript();
    interrupted = g_interrupted != 0;
    timed_out = g_timed_out != 0;
  }
  std::cout.flush();
  if (interrupted) return kExitInterrupted;
  if (timed_out) {
    std::cerr << "qmtool: the run was stopped after " << timeout << " seconds\n";
    return kExitTimedOut;
  }
  if (!ok) return 2;
  if (const auto out = args.Value("save")) {
    if (!commands.SaveMap(*out)) return 1;
  }
  return 0;
}

}  // namespace qm::cli
