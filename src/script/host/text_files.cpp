/*
 * Plain-text helpers for the script host: bounded reading through ReadSmallFile, splitting text
 * into lines, writing through the atomic writer, and a check for an existing path.
 */
#include "script/host/text_files.h"

#include <sys/stat.h>

#include "common/errors.h"
#include "common/file_io.h"

namespace qm::script {

std::string ReadTextFile(const std::string& path, std::size_t limit) {
  return ReadSmallFile(path, limit);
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
  // lstat does not follow a symbolic link, so a link whose target is gone still counts as
  // existing.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace qm::script
