/*
 * Carries out the map file commands on a MapDocument through the host's dialogs, file chooser and
 * view. Commands that replace the map first call SettleUnsavedChanges, which may itself run
 * SaveMap. OpenMap reads into a LoadedMap before touching the document, so a refusal or a read
 * error leaves the document as it was. After levels are replaced, the level list is refilled,
 * level 0 is made current and the caption is updated.
 */
#include "document/document_commands.h"

#include "common/errors.h"
#include "common/file_io.h"
#include "document/map_file.h"

namespace qm {

std::string IncompleteMapQuestion(const std::string& cause) {
  return "This file does not look like a complete Quillmarch map: " + cause + ". Open it anyway?";
}

FileDialogRequest MapFileDialog() {
  return {"Quillmarch Map Files (*.map)|*.map", "map"};
}

std::string CaptionFor(const std::string& file_name) {
  // An empty name still leaves the trailing "Quillmarch Pro - ".
  return std::string(kCaptionWithFile) + (file_name.empty() ? "" : FileNameOf(file_name));
}

bool DocumentCommands::SettleUnsavedChanges() {
  if (!doc_.Modified()) return true;
  // Yes saves under the current name; when there is none, SaveMap asks for one, and a cancelled
  // dialog gives false.
  switch (host_.dialogs.AskYesNoCancel(kSaveChangesQuestion)) {
    case Answer::Yes:
      return SaveMap(doc_.DocumentFileName());
    case Answer::No:
      return true;
    case Answer::Cancel:
      return false;
  }
  // Reached only for a value outside the three answers.
  return false;
}

void DocumentCommands::RefillLevels() {
  std::vector<std::string> titles;
  titles.reserve(doc_.LevelList().size());
  for (const auto& level : doc_.LevelList()) titles.push_back(level->Title());
  // Index 0 is selected to match the SetCurrentLevel(0) that NewMap and OpenMap call next.
  host_.view.RefillLevelList(titles, 0);
}

bool DocumentCommands::NewMap() {
  if (!SettleUnsavedChanges()) return false;
  std::vector<std::unique_ptr<TMap>> levels;
  auto first = std::make_unique<TMap>("Level 1");
  first->SetShowHidden(1);
  first->SetLevelID(1);
  levels.push_back(std::move(first));
  doc_.ReplaceLevels(std::move(levels));
  doc_.SetDocumentFileName("");
  doc_.SetModified(false);
  // The new header takes its cell size from the view's current cell size.
  doc_.Header() = NewMapHeader(static_cast<std::uint8_t>(host_.view.ViewCellSize()));
  RefillLevels();
  doc_.SetCurrentLevel(0);
  return true;
}

void DocumentCommands::NewCommand() {
  if (!NewMap()) return;
  host_.view.SetCaption(kCaption);
  host_.view.RepaintMap();
}

bool DocumentCommands::OpenMap(const std::string& name) {
  if (!SettleUnsavedChanges()) return false;
  std::string path = name;
  if (path.empty()) {
    auto chosen = host_.files.ChooseFileToOpen(MapFileDialog());
    if (!chosen) return false;
    path = *chosen;
  }
  // A picture renamed .map, or a map cut short, would otherwise open as levels of
  // garbage, and the next Save would write them over the file.
  const AcceptIncompleteMap ask = [this](const std::string&, const std::string& cause) {
    return host_.dialogs.AskYesNo(IncompleteMapQuestion(cause));
  };
  std::optional<LoadedMap> read;
  try {
    // A decider set by DecideIncompleteMapsBy replaces asking the user.
    read = LoadMapFile(path, doc_.Header(), decide_incomplete_ ? decide_incomplete_ : ask);
  } catch (const UserError& error) {
    host_.dialogs.ShowError(error.what());
    return false;
  }
  // An empty result means the incomplete file was refused, and the document has not been touched.
  if (!read) return false;
  LoadedMap& loaded = *read;
  doc_.Header() = loaded.header;
  doc_.ReplaceLevels(std::move(loaded.levels));
  doc_.SetDocumentFileName(path);
  doc_.SetModified(false);
  host_.view.SetViewCellSize(OpeningCellSize(doc_.Header().CellSize()));
  RefillLevels();
  doc_.SetCurrentLevel(0);
  host_.view.SetCaption(CaptionFor(path));
  host_.view.RepaintMap();
  return true;
}

bool DocumentCommands::SaveMap(const std::string& name) {
  std::string path = name;
  if (path.empty()) {
    auto chosen = host_.files.ChooseFileToSave(MapFileDialog());
    // A cancelled dialog saves under the current name, if there is one.
    path = chosen ? *chosen : doc_.DocumentFileName();
  }
  // Cancelling the dialog while the map has no name yet leaves nothing to save.
  if (path.empty()) return false;
  try {
    SaveMapFile(doc_, path, host_.view.ViewCellSize());
  } catch (const UserError& error) {
    host_.dialogs.ShowError(error.what());
    return false;
  }
  // Name and modified flag change only after the write has succeeded.
  doc_.SetDocumentFileName(path);
  doc_.SetModified(false);
  host_.view.SetCaption(CaptionFor(path));
  return true;
}

}  // namespace qm
