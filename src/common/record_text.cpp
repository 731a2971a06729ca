/*
 * Converts record strings between Windows-1252 bytes and QString, passing through UTF-8.
 */
#include "common/record_text.h"

#include "common/text_encoding.h"

namespace qm {

QString RecordTextToQString(std::string_view text) {
  return QString::fromStdString(Cp1252ToUtf8(text));
}

std::string QStringToRecordText(const QString& text, std::size_t capacity) {
  std::string bytes = Utf8ToCp1252(text.toStdString());
  // Windows-1252 uses one byte per character, so cutting to capacity never splits a character.
  if (bytes.size() > capacity) bytes.resize(capacity);
  return bytes;
}

}  // namespace qm
