/*
 * Implements the compiler directives for the script preprocessor. Define and {$DEFINE} add names
 * to a case-insensitive set, and {$UNDEF} removes them. {$IFDEF}, {$IFNDEF}, {$ELSE} and {$ENDIF}
 * push, flip and pop a stack of Cond entries that Active() reads. Directive tells the caller to
 * fetch a file for {$I}, and the caller then calls Include, which asks the host callback for the
 * text and records the name. Finish runs after the main text and rejects any condition left open.
 */
#include "script/engine/preprocessor.h"

#include <algorithm>
#include <cctype>

#include "common/errors.h"
#include "common/file_io.h"

namespace qm::script {

namespace {

// Upper-cases byte by byte through unsigned char, so bytes above 127 reach toupper without
// becoming negative, and names then compare regardless of case.
std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Treats every byte up to and including the space (tabs, newlines and other control bytes) as
// blank at either end.
std::string Trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

}  // namespace

void Preprocessor::Define(const std::string& name) {
  defines_.insert(Upper(name));
}

Preprocessor::Action Preprocessor::Directive(const std::string& body, int file, int row, int col,
                                             std::string& name) {
  std::size_t i = 0;
  // The directive word is the leading run of letters and underscores, so "R+" splits into word "R"
  // and argument "+", and "I 'a.inc'" into "I" and "'a.inc'".
  while (i < body.size() && (std::isalpha(static_cast<unsigned char>(body[i])) || body[i] == '_'))
    ++i;
  const std::string word = Upper(body.substr(0, i));
  const std::string arg = Trimmed(body.substr(i));
  // Conditionals are handled even inside an inactive branch, so that nesting stays balanced; an
  // {$IFDEF} under an inactive parent is inactive whatever the name.
  if (word == "IFDEF" || word == "IFNDEF") {
    const bool defined = defines_.count(Upper(arg)) > 0;
    const bool parent = Active();
    conds_.push_back(
        {parent && (word == "IFDEF" ? defined : !defined), parent, false, file, row, col});
    return Action::kNone;
  }
  if (word == "ELSE") {
    if (conds_.empty() || conds_.back().seen_else)
      throw CompileError{"Misplaced {$ELSE}", file, row, col};
    auto& c = conds_.back();
    c.seen_else = true;
    // The else branch is active only if its parent is and the if branch was not.
    c.active = c.parent_active && !c.active;
    return Action::kNone;
  }
  if (word == "ENDIF") {
    if (conds_.empty()) throw CompileError{"Misplaced {$ENDIF}", file, row, col};
    conds_.pop_back();
    return Action::kNone;
  }
  // All other directives are ignored while tokens are being skipped.
  if (!Active()) return Action::kNone;
  if (word == "DEFINE") {
    if (arg.empty()) throw CompileError{"Name expected after {$DEFINE}", file, row, col};
    defines_.insert(Upper(arg));
  } else if (word == "UNDEF") {
    defines_.erase(Upper(arg));
  } else if (word == "I" || word == "INCLUDE") {
    name = arg;
    // Only a name wrapped in a matching pair of quotes loses them, so 'x.inc' becomes x.inc and a
    // lone quote stays as it is.
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
      name = name.substr(1, name.size() - 2);
    if (name.empty()) throw CompileError{"File name expected after {$I}", file, row, col};
    return Action::kInclude;
  }
  // Other switches ({$R+}, {$H+} and the like) have no meaning here.
  return Action::kNone;
}

std::string ReadScriptFile(const std::string& path) {
  return ReadSmallFile(path, kMaxScriptFileSize);
}

std::string Preprocessor::Include(const std::string& name) {
  std::string text;
  bool ok = false;
  // With no callback set, ok stays false and every include fails.
  if (need_file_) ok = need_file_(name, text);
  if (!ok) throw IncludeError("Unable to find file '" + name + "'");
  if (text.size() > kMaxScriptFileSize)
    throw IncludeError("Include file '" + name + "' is larger than " +
                       std::to_string(kMaxScriptFileSize >> 20) + " MiB");
  // Index i in this list is file number i + 1 in line information.
  files_.push_back(name);
  return text;
}

void Preprocessor::Finish(int file, int row, int col) const {
  (void)file;
  (void)row;
  (void)col;
  if (!conds_.empty()) {
    const Cond& open = conds_.back();
    // Names the innermost condition still open, not the place where the text ended.
    throw CompileError{"Missing {$ENDIF}", open.file, open.row, open.col};
  }
}

}  // namespace qm::script
