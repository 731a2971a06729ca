#pragma once
// The "Select Tileset" dialog of Tiles, Load Custom...: the tileset files of one
// folder, or of several (the user's own and the program's), to choose from.
#include <QDialog>
#include <QListWidget>
#include <QString>

namespace qm {

class TPaletteForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPaletteForm(QWidget* parent = nullptr);

  // Points the file list at `directory` and reads it again: every "*.qts" file.
  void SetDirectory(const QString& directory);
  // Lists the "*.qts" files of every folder by name; where two folders hold the
  // same name the earlier folder's file is listed, as the loader would find it.
  void SetDirectories(const QStringList& directories);
  // The full path of the selected file; empty when none is selected.
  QString SelectedPath() const;
  QListWidget* FileListBox() const { return files_; }

 private:
  QListWidget* files_;
};

}  // namespace qm
