#pragma once
// The script IDE `Teditor`: the script's editor with its message list and console,
// file commands for .run files, and the run controls with breakpoints, pausing and
// single steps. It is the window the script host reports to (`Self` to scripts),
// and it answers the main window's Script menu.
#include <QColor>
#include <QFont>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/host/script_host.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QToolBar;
class QsciScintilla;

namespace qm {

class FileChooser;
class UserDialogs;

// What the IDE needs from the program around it.
struct IdeServices {
  // Where the script file dialogs start ("Scripts" under the program directory).
  std::string script_directory;
  // Repaints the whole map view (Play does after a run).
  std::function<void()> repaint_map;
  // Help on a word of the script language, or on the IDE for an empty word.
  std::function<void(const QString& word)> show_help;
};

// The colours of one line that needs more than the editor's own.
struct LineColors {
  QColor text;
  QColor background;
  bool operator==(const LineColors&) const = default;
};

// The font of that family and size when it is installed with letters all as wide,
// else a fixed-pitch face at that size. The editor hands only the family name on
// to its drawing, so the family named here must be fixed pitch by itself.
QFont FixedPitchFont(const QString& family, int point_size);

class Teditor : public QMainWindow,
                public script::MessageList,
                public script::ScriptConsole,
                public script::ScriptForm,
                public script::ScriptEditorView {
  Q_OBJECT

 public:
  static constexpr const char* kDefaultText = "Program Applet;\nbegin\nend.";
  static constexpr const char* kUnsavedQuestion = "File has not been saved, save now?";
  static constexpr const char* kScriptFilter = "Zelic Script Files|*.run";

  Teditor(script::ScriptHost& host, IdeServices services, QWidget* parent = nullptr);
  ~Teditor() override;

  // Fills in the windows this IDE serves: the message list, the console, the
  // editor view and the form scripts see as `Self`.
  void Serve(script::ScriptWindows& windows);

  // Shows the window with the script at `path`, as when the file manager opens a
  // script. A file that cannot be read is reported and the editor keeps its text.
  bool OpenScriptFile(const std::string& path);

  // The named controls.
  QsciScintilla* Editor() const { return ed_; }
  QListWidget* Messages() const { return messages_; }
  QPlainTextEdit* Output() const { return output_; }
  QLabel* StatusPanel() const { return status_; }
  QToolBar* ToolBar() const { return toolbar_; }
  QMenu* PopupMenu() const { return popup_; }
  // The action of that name (ZelicNew ... ZelicBreakpointClear, Exit1, Redo1, SelectAll).
  QAction* Action(const char* name) const;

  // The editor's lines as the engine and the files take them (8-bit text).
  std::vector<std::string> ScriptLines() const;
  void SetScriptLines(const std::vector<std::string>& lines);
  bool Modified() const;

  // The user may replace the editor's text: saved, discarded, or saved now.
  bool ConfirmScriptSaved();
  // The main window's "Run..." and "Run Last...". A run in progress is stopped
  // first; the new one starts once the stopped run has unwound.
  void RunScriptFile();
  void RerunScript();
  // A run asked for while another unwinds is waiting.
  bool RunPending() const { return pending_run_; }

  // The colours of a 1-based line, or nothing for the editor's normal ones.
  std::optional<LineColors> SpecialLineColors(int line) const;

  // script::MessageList, ScriptConsole, ScriptForm, ScriptEditorView
  void ClearMessages() override;
  void AddMessage(const std::string& line) override;
  void ClearConsole() override;
  void WriteLine(const std::string& line) override;
  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  void Show() override { show(); }
  void Hide() override { hide(); }
  void ShowExecLine(int line) override;
  void RepaintEditor() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildEditor();
  void BuildPanes(QSplitter* splitter);
  void BuildActions();
  void BuildMenus();
  void FitGutter();
  void ShowCaret(int line, int index);

  void New();
  void Open();
  void Save();
  void SaveAs();
  bool WriteScript(const std::string& path);
  std::optional<std::vector<std::string>> ReadScript(const std::string& path);
  void LoadScript(const std::string& path, const std::vector<std::string>& lines);

  void Play();
  void PauseRun();
  void StepOver();
  void TraceInto();
  void StopRun();
  void Compile();
  void ToggleBreakpoint();
  void ClearBreakpoints();
  // Compiles the editor's lines; an include file that cannot be read is reported
  // in a message box.
  bool CompileEditor();
  void Execute();
  void StartFromMenu();
  void StartPendingRun();

  script::ScriptHost& host_;
  IdeServices services_;
  std::unique_ptr<UserDialogs> questions_;
  std::unique_ptr<FileChooser> files_;
  QsciScintilla* ed_ = nullptr;
  QListWidget* messages_ = nullptr;
  QPlainTextEdit* output_ = nullptr;
  QLabel* status_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QMenu* popup_ = nullptr;
  bool placed_ = false;
  bool pending_run_ = false;
  // Runs started here and not yet returned (a run nests in the event that began it).
  int runs_on_stack_ = 0;
};

}  // namespace qm
