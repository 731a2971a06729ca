/*
 * A fixed-size dialog for picking a tileset file. SetDirectories scans each folder for readable
 * "*.qts" files and keeps the first path found for each name. It lists the names sorted
 * case-insensitively and stores each full path in its item's UserRole data, which SelectedPath
 * reads back. Double-clicking an item accepts the dialog.
 */
#include "tiles/palettes.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QDir>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/qt_dialogs.h"

namespace qm {

TPaletteForm::TPaletteForm(QWidget* parent) : QDialog(parent), files_(new QListWidget(this)) {
  setObjectName("PaletteForm");
  setWindowTitle("Select Tileset");
  files_->setObjectName("FileListBox");
  QDialogButtonBox* buttons =
      OkCancelButtons(this, new QPushButton("Ok", this), new QPushButton("Cancel", this));
  connect(files_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(files_);
  layout->addWidget(buttons);
  // At least 300 x 320, or larger if the layout needs it.
  setFixedSize(sizeHint().expandedTo(QSize(300, 320)));
}

void TPaletteForm::SetDirectory(const QString& directory) {
  SetDirectories({directory});
}

void TPaletteForm::SetDirectories(const QStringList& directories) {
  files_->clear();
  QMap<QString, QString> paths;  // by name, case-insensitively sorted below
  for (const QString& directory : directories) {
    const QStringList names = QDir(directory).entryList({"*.qts"}, QDir::Files | QDir::Readable);
    for (const QString& name : names) {
      // Names match case-sensitively here, so "A.qts" and "a.qts" from two folders both appear.
      if (!paths.contains(name)) paths.insert(name, QDir(directory).filePath(name));
    }
  }
  QStringList names = paths.keys();
  // QMap keys come out in case-sensitive order, so they are sorted again; for example "b.qts" then
  // comes before "C.qts".
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  for (const QString& name : names) {
    auto* item = new QListWidgetItem(name, files_);
    item->setData(Qt::UserRole, paths.value(name));
  }
}

QString TPaletteForm::SelectedPath() const {
  const QListWidgetItem* item = files_->currentItem();
  // A current item can exist without being selected, so both are tested.
  if (!item || !item->isSelected()) return {};
  return item->data(Qt::UserRole).toString();
}

}  // namespace qm
