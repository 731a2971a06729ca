#pragma once
// The script text window `TTextEditForm`: one word-wrapped text box, `Memo`, that
// scripts fill, show, save and let the user edit. It stays on top of the other
// windows and keeps its text, caption and visibility from one run to the next.
#include <QDialog>
#include <QPlainTextEdit>

#include "script/host/host_windows.h"

namespace qm {

class TTextEditForm : public QDialog, public script::TextWindow {
  Q_OBJECT

 public:
  explicit TTextEditForm(QWidget* parent = nullptr);

  QPlainTextEdit* Memo() const { return memo_; }

  // TextWindow. Lines are 8-bit Windows-1252 text, as scripts hold them. The box
  // keeps a line end after each line a script adds, so an empty box has no lines
  // and a box holding one empty line is text.
  std::vector<std::string> Lines() const override;
  void SetLines(const std::vector<std::string>& lines) override;
  void AddLine(const std::string& line) override;
  void SetTextCaption(const std::string& caption) override;
  bool TextVisible() const override { return isVisible(); }
  void ShowTextModal() override;
  void ShowText() override;
  void HideText() override { hide(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* memo_;
  bool centred_ = false;
};

}  // namespace qm
