#pragma once
// Every window a script talks to, kept in memory: what a host uses before the
// editor's windows exist, and what qmtool builds its terminal on. The text window
// holds its lines, the view its zoom, selection and layer choice; dialogs answer
// Cancel and the Tile Selector 0, because nobody is there to ask.
#include <optional>
#include <string>
#include <vector>

#include "common/user_interaction.h"
#include "document/map_records.h"
#include "script/host/host_windows.h"

namespace qm::script {

class MemoryMessages : public MessageList {
 public:
  void ClearMessages() override { lines.clear(); }
  void AddMessage(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class MemoryConsole : public ScriptConsole {
 public:
  void ClearConsole() override { lines.clear(); }
  void WriteLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// Nobody to ask: message boxes pass, questions are cancelled, no file and no tile
// is chosen, so nothing is replaced or thrown away unasked. Errors are kept.
class NobodyToAsk : public ScriptDialogs,
                    public TileChooser,
                    public UserDialogs,
                    public FileChooser {
 public:
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> AskText(const std::string&, const std::string&,
                                     const std::string&) override {
    return std::nullopt;
  }
  int ChooseTile(const std::string&) override { return 0; }
  Answer AskYesNoCancel(const std::string&) override { return Answer::Cancel; }
  bool AskYesNo(const std::string&) override { return false; }
  void ShowError(const std::string& message) override { errors.push_back(message); }
  std::optional<std::string> ChooseFileToOpen(const FileDialogRequest&) override {
    return std::nullopt;
  }
  std::optional<std::string> ChooseFileToSave(const FileDialogRequest&) override {
    return std::nullopt;
  }
  std::vector<std::string> errors;
};

class MemoryTextWindow : public TextWindow {
 public:
  std::vector<std::string> Lines() const override { return lines; }
  void SetLines(const std::vector<std::string>& text) override { lines = text; }
  void AddLine(const std::string& line) override { lines.push_back(line); }
  void SetTextCaption(const std::string& text) override { caption = text; }
  bool TextVisible() const override { return visible; }
  void ShowTextModal() override {}
  void ShowText() override { visible = true; }
  void HideText() override { visible = false; }

  std::vector<std::string> lines;
  std::string caption = "TextEditForm";
  bool visible = false;
};

// A map view without a window: the zoom, the selection (the whole level unless
// set) and the layer choice are values; repainting has nothing to do.
class HeadlessMapView : public ScriptMapView {
 public:
  void SetCaption(const std::string& text) override { caption = text; }
  void RefillLevelList(const std::vector<std::string>& titles, int selected) override {
    level_titles = titles;
    selected_level = selected;
  }
  void RepaintMap() override {}
  int ViewCellSize() const override { return cell_size; }
  void SetViewCellSize(int size) override { cell_size = size; }
  void InvalidateCell(GridCell) override {}
  GridSelection Selection() const override { return selection; }
  int LayerChoice() const override { return layer_choice; }
  void SetLayerChoice(int choice) override { layer_choice = choice; }
  void TilesetChanged() override {}

  std::string caption;
  std::vector<std::string> level_titles;
  int selected_level = 0;
  int cell_size = 32;
  GridSelection selection{0, 0, MapSize - 1, MapSize - 1};
  int layer_choice = kAutoLayering;
};

// No events to handle and no editor to show lines in.
class Quiet : public EventPump, public ScriptEditorView {
 public:
  void ProcessPending() override {}
  void WaitForEvent() override {}
  void ShowExecLine(int) override {}
  void RepaintEditor() override {}
};

class MemoryForm : public ScriptForm {
 public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& text) override { caption = text; }
  void Show() override { visible = true; }
  void Hide() override { visible = false; }
  std::string caption;
  bool visible = false;
};

class MemoryApplication : public ScriptApplication {
 public:
  explicit MemoryApplication(EventPump& events) : events_(events) {}
  std::string Title() const override { return title; }
  void SetTitle(const std::string& text) override { title = text; }
  void ProcessMessages() override { events_.ProcessPending(); }
  std::string title = "Quillmarch";

 private:
  EventPump& events_;
};

struct HeadlessWindows {
  MemoryMessages messages;
  MemoryConsole console;
  NobodyToAsk nobody;
  MemoryTextWindow text;
  HeadlessMapView view;
  Quiet quiet;
  MemoryForm form;
  MemoryApplication application{quiet};

  // Every member of a ScriptWindows, pointing here.
  ScriptWindows All();
};

}  // namespace qm::script
