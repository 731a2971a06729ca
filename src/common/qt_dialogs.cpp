/*
 * Qt forms of the editor's prompts, file pickers and OK/Cancel button rows. MessageBoxDialogs
 * turns QMessageBox answers into an Answer or a bool. FileDialogChooser runs a QFileDialog for
 * opening or saving and remembers the folder of the last chosen file. QtFileFilter rewrites a
 * "description|pattern|..." filter into Qt's ";;"-joined form.
 */
#include "common/qt_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace qm {

Answer MessageBoxDialogs::AskYesNoCancel(const std::string& question) {
  const auto choice = QMessageBox::question(
      parent_, kMessageTitle, ToQString(question),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  // Yes is the default button; any result other than Yes or No, such as closing the box, counts as
  // Cancel.
  if (choice == QMessageBox::Yes) return Answer::Yes;
  if (choice == QMessageBox::No) return Answer::No;
  return Answer::Cancel;
}

bool MessageBoxDialogs::AskYesNo(const std::string& question) {
  // No is the default here, and closing the box also gives false.
  return QMessageBox::question(parent_, kMessageTitle, ToQString(question),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxDialogs::ShowError(const std::string& message) {
  QMessageBox::critical(parent_, kMessageTitle, ToQString(message));
}

QDialogButtonBox* OkCancelButtons(QDialog* dialog, QPushButton* ok, QPushButton* cancel) {
  ok->setObjectName("OkButton");
  ok->setDefault(true);
  cancel->setObjectName("CancelButton");
  // The box is parented to the dialog and takes both buttons, so Qt deletes them with it. The
  // accept and reject roles drive the dialog's accept and reject.
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QString QtFileFilter(const std::string& filter) {
  const QStringList parts = ToQString(filter).split('|');
  QStringList entries;
  // Reads description and pattern in pairs: "Maps|*.map;*.qm|All|*" becomes "Maps (*.map
  // *.qm);;All (*)". A description that already has a parenthesis is kept as is, a last
  // description without a pattern stays bare, and empty descriptions are dropped.
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    const QString pattern = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
    if (!description.contains('(') && !pattern.isEmpty())
      description += " (" + QString(pattern).replace(';', ' ') + ")";
    if (!description.isEmpty()) entries << description;
  }
  return entries.join(";;");
}

std::optional<std::string> FileDialogChooser::ChooseFileToOpen(const FileDialogRequest& request) {
  return Run(request, false);
}

std::optional<std::string> FileDialogChooser::ChooseFileToSave(const FileDialogRequest& request) {
  return Run(request, true);
}

std::optional<std::string> FileDialogChooser::Run(const FileDialogRequest& request, bool save) {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(QtFileFilter(request.filter));
  dialog.setDefaultSuffix(ToQString(request.default_extension));
  if (!directory_.isEmpty()) dialog.setDirectory(directory_);
  // An absolute initial file overrides the remembered folder; a relative one only preselects its
  // name in whichever folder is set.
  if (!request.initial_file.empty()) {
    const QFileInfo initial(ToQString(request.initial_file));
    if (initial.isAbsolute()) dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  // The chosen file's folder becomes the starting folder for the next open or save from this
  // chooser.
  directory_ = QFileInfo(chosen).absolutePath();
  return ToStdString(chosen);
}

}  // namespace qm
