#include "script/host/text_files.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/errors.h"
#include "common/file_io.h"

namespace qm::script {

std::string ReadTextFile(const std::string& path, std::size_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw UserError(CannotOpenMessage(path, SystemReason(errno)));
  if (S_ISDIR(st.st_mode)) throw UserError(CannotOpenMessage(path, SystemReason(EISDIR)));
  if (!S_ISREG(st.st_mode)) throw UserError(CannotOpenMessage(path, "It is not a regular file."));
  if (static_cast<std::uint64_t>(st.st_size) > limit)
    throw UserError(CannotOpenMessage(path, "It is larger than " + std::to_string(limit >> 20) +
                                                " MB, too large for a text file."));
  InputFile file(path);
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  text.resize(file.Read(text.data(), text.size()));
  // A file that grew after it was measured is read up to the limit only.
  char more[4096];
  std::size_t n;
  while ((n = file.Read(more, sizeof more)) > 0) {
    if (text.size() + n > limit)
      throw UserError(CannotOpenMessage(path, "It is too large for a text file."));
    text.append(more, n);
  }
  return text;
}

std::vector<std::string> SplitTextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.push_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  return SplitTextLines(ReadTextFile(path));
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  AtomicFileWriter writer(path);
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  writer.Write(text.data(), text.size());
  writer.Commit();
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace qm::script
