/*
 * A non-modal dialog whose single plain text box fills the window; scripts read and write its
 * contents as lines of 8-bit record text, converted through RecordTextToQString and
 * QStringToRecordText. SetLines replaces the whole box and AddLine appends at its end. Each
 * written line carries its own line end, which Lines strips back off. ShowTextModal makes the
 * dialog modal only while exec runs. Only the first showEvent tries to centre the window, so later
 * shows keep wherever the user moved it.
 */
#include "script/texteditor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <limits>

#include "common/record_text.h"

namespace qm {

namespace {

constexpr const char* kTextEditCaption = "TextEditForm";
constexpr int kClientWidth = 624;
constexpr int kClientHeight = 444;

// Each line ends in '\n', so text built from N lines has an empty part after its last line end,
// which Lines drops.
QString LineText(const std::string& line) {
  return RecordTextToQString(line) + '\n';
}

}  // namespace

TTextEditForm::TTextEditForm(QWidget* parent)
    // Kept above the main window as the window it belongs to, like the IDE.
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint) {
  setObjectName("TextEditForm");
  setWindowTitle(kTextEditCaption);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo");
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(memo_);
  resize(kClientWidth, kClientHeight);
}

std::vector<std::string> TTextEditForm::Lines() const {
  std::vector<std::string> lines;
  const QString text = memo_->toPlainText();
  // An empty box gives no lines, not one empty line.
  if (text.isEmpty()) return lines;
  // Example: "a\n" splits to ["a", ""] and becomes ["a"]; "\n" splits to ["", ""] and becomes
  // [""], one empty line.
  QStringList parts = text.split('\n');
  // The line end after the last line starts no further line.
  if (parts.back().isEmpty()) parts.removeLast();
  lines.reserve(static_cast<std::size_t>(parts.size()));
  for (const QString& part : parts)
    lines.push_back(QStringToRecordText(part, std::numeric_limits<std::size_t>::max()));
  return lines;
}

void TTextEditForm::SetLines(const std::vector<std::string>& lines) {
  QString text;
  for (const std::string& line : lines) text += LineText(line);
  memo_->setPlainText(text);
}

void TTextEditForm::AddLine(const std::string& line) {
  QTextCursor cursor(memo_->document());
  cursor.movePosition(QTextCursor::End);
  // A last line the user typed without a line end gets one first. (The document's
  // own last character is its closing paragraph mark.)
  const QTextDocument* document = memo_->document();
  // Example: a box holding "ab" has a count of 3; index 1 is 'b', not a separator, so a line end
  // goes in before the new line. A count of 1 is an empty box, which needs none.
  const int characters = document->characterCount();
  if (characters > 1 && document->characterAt(characters - 2) != QChar::ParagraphSeparator)
    cursor.insertText("\n");
  cursor.insertText(LineText(line));
}

void TTextEditForm::SetTextCaption(const std::string& caption) {
  setWindowTitle(RecordTextToQString(caption));
}

void TTextEditForm::ShowTextModal() {
  // Modality is reset after exec returns, so a later ShowText opens the dialog non-modal again.
  setModal(true);
  exec();
  setModal(false);
}

void TTextEditForm::ShowText() {
  show();
  raise();
}

void TTextEditForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (centred_) return;
  // The flag is set before the screen is looked up, so a missing primary screen is not retried on
  // later shows.
  centred_ = true;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace qm
