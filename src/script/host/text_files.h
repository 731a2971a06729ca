#pragma once
// Plain text files as scripts read and write them: 8-bit lines, written with CR LF
// after each, read with CR LF, LF or CR as line ends. Scripts and their included
// files come in through the same bounded reader.
#include <cstddef>
#include <string>
#include <vector>

namespace qm::script {

// The largest script, included file or text window file read: far above any real
// script, far below what would hurt.
inline constexpr std::size_t kMaxTextFileBytes = 16u << 20;

// The whole file. Throws UserError for a file that cannot be opened or read, one
// that is no regular file (a pipe or device could block or never end) and one
// larger than `limit`.
std::string ReadTextFile(const std::string& path, std::size_t limit = kMaxTextFileBytes);

// Text split into lines at CR LF, LF or CR; a line end at the very end starts no
// further line, so "" has no lines and "\r\n" one empty line.
std::vector<std::string> SplitTextLines(const std::string& text);

std::vector<std::string> ReadTextLines(const std::string& path);
// Each line followed by CR LF, through the atomic writer: a failed save keeps the
// old file. Throws UserError.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

// True when something (of any kind) exists at the path.
bool PathExists(const std::string& path);

}  // namespace qm::script
