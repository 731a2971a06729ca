/*
 * Works out where the user's files live and builds ProgramFolders on that answer.
 * FindUserFolderRoots reads HOME (or the password entry), XDG_CONFIG_HOME, the documents line of
 * user-dirs.dirs and XDG_DATA_HOME, and falls back to the usual folders under home. Discover hands
 * those roots to ProgramFolders only when the program directory is shared; without roots, every
 * folder lies inside the program directory. LookupRoots fixes the search order, with the user's
 * data folder before the program directory, and the folder getters, RootHolding and RootFor all
 * follow from it.
 */
#include "common/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/file_io.h"

namespace qm {

namespace {

// The program's own folder names inside the user's base folders.
constexpr const char* kDocumentsSubfolder = "Quillmarch";
constexpr const char* kDataSubfolder = "quillmarch";

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

// A lone "/" is kept so the root never becomes empty; "/home/u//" becomes "/home/u".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string HomeFolder(const EnvironmentLookup& environment) {
  // HOME counts only when absolute, then the password entry's home directory, then "/" when
  // getpwuid finds nothing.
  if (const auto home = environment("HOME"); home && IsAbsolute(*home))
    return WithoutTrailingSlashes(*home);
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
    return WithoutTrailingSlashes(entry->pw_dir);
  return "/";
}

// An XDG base-directory variable: used only when it is an absolute path.
std::string BaseFolder(const EnvironmentLookup& environment, const char* variable,
                       const std::string& fallback) {
  const auto value = environment(variable);
  // A relative or unset value falls back, so "XDG_DATA_HOME=share" gives home + "/.local/share".
  return value && IsAbsolute(*value) ? WithoutTrailingSlashes(*value) : fallback;
}

// The documents entry of user-dirs.dirs, a shell fragment the desktop writes:
//   XDG_DOCUMENTS_DIR="$HOME/Documents"
// Only "$HOME", "$HOME/..." and absolute paths are allowed in it.
std::optional<std::string> DocumentsEntry(const std::string& config_file, const std::string& home) {
  // A file that cannot be opened yields no lines, so the result is empty and the caller uses
  // home/Documents.
  std::ifstream file(config_file);
  std::string line;
  std::optional<std::string> found;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(file, line)) {
    const auto start = line.find_first_not_of(" \t");
    // Leading spaces and tabs are skipped; a line counts only when the key starts right after
    // them.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    // Quotes are stripped only when they stand at both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // substr(5) keeps the slash: with home "/home/u", "$HOME/Docs" gives "/home/u/Docs" and
    // "$HOME" gives "/home/u"; "$HOMEX" matches neither.
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
      found = WithoutTrailingSlashes(home + value.substr(5));
    else if (IsAbsolute(value))
      found = WithoutTrailingSlashes(value);
    // Anything else is not a path the desktop would use; the last valid line wins,
    // as it would when the shell reads the file.
  }
  return found;
}

}  // namespace

UserFolderRoots FindUserFolderRoots(const EnvironmentLookup& environment) {
  const std::string home = HomeFolder(environment);
  const std::string config = BaseFolder(environment, "XDG_CONFIG_HOME", home + "/.config");
  UserFolderRoots roots;
  roots.documents = DocumentsEntry(JoinPath(config, "user-dirs.dirs"), home)
                        .value_or(JoinPath(home, "Documents"));
  roots.data_home = BaseFolder(environment, "XDG_DATA_HOME", home + "/.local/share");
  return roots;
}

UserFolderRoots FindUserFolderRoots() {
  // getenv's pointer is copied into a string at once; an unset variable gives nullopt.
  return FindUserFolderRoots([](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

bool IsSharedProgramDirectory(const std::string& program_directory) {
  std::error_code ignored;
  if (std::filesystem::exists(JoinPath(program_directory, kInstalledMarkerFile), ignored))
    return true;
  // access fails for a directory that cannot be written and also for one that does not exist, and
  // both count as shared.
  return ::access(program_directory.c_str(), W_OK) != 0;
}

ProgramFolders::ProgramFolders(std::string program_directory)
    : program_directory_(std::move(program_directory)) {}

ProgramFolders::ProgramFolders(std::string program_directory, UserFolderRoots roots)
    : program_directory_(std::move(program_directory)), roots_(std::move(roots)) {}

ProgramFolders ProgramFolders::Discover(const std::string& program_directory) {
  // A writable directory without the marker keeps everything in the program directory.
  if (!IsSharedProgramDirectory(program_directory)) return ProgramFolders(program_directory);
  return ProgramFolders(program_directory, FindUserFolderRoots());
}

std::string ProgramFolders::MapsFolder() const {
  // Without user roots, maps live in "Files" under the program directory, not in "Maps".
  if (!roots_) return JoinPath(program_directory_, "Files");
  return JoinPath(JoinPath(roots_->documents, kDocumentsSubfolder), "Maps");
}

std::string ProgramFolders::ScriptsFolder() const {
  if (!roots_) return JoinPath(program_directory_, "Scripts");
  return JoinPath(JoinPath(roots_->documents, kDocumentsSubfolder), "Scripts");
}

std::string ProgramFolders::MapletsFolder() const {
  // The front lookup root is the user's data folder when there are roots, and the program
  // directory otherwise.
  return JoinPath(LookupRoots().front(), kMapletsFolder);
}

std::string ProgramFolders::UserTilesetsFolder() const {
  return JoinPath(LookupRoots().front(), kTilesetsFolder);
}

std::vector<std::string> ProgramFolders::LookupRoots() const {
  if (!roots_) return {program_directory_};
  return {JoinPath(roots_->data_home, kDataSubfolder), program_directory_};
}

std::vector<std::string> ProgramFolders::LookupFolders(const std::string& folder) const {
  std::vector<std::string> folders;
  for (const std::string& root : LookupRoots()) folders.push_back(JoinPath(root, folder));
  return folders;
}

std::string ProgramFolders::RootHolding(const std::string& folder, const std::string& name) const {
  // Only the name part is tested, so "x/y.set" is looked for as "y.set" in each root's folder.
  const std::string file = FileNameOf(name);
  std::error_code ignored;
  for (const std::string& root : LookupRoots()) {
    if (std::filesystem::is_regular_file(JoinPath(JoinPath(root, folder), file), ignored))
      return root;
  }
  return program_directory_;
}

std::string ProgramFolders::RootFor(const std::string& folder, const std::string& path) const {
  // fs::equivalent returns false with an error when either path is missing, so such a path falls
  // through to RootHolding.
  if (path.find('/') != std::string::npos) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path directory = fs::path(path).parent_path();
    for (const std::string& root : LookupRoots()) {
      if (fs::equivalent(directory, fs::path(root) / folder, ignored)) return root;
    }
  }
  // Bare names, and paths outside every lookup folder, are matched by file name instead.
  return RootHolding(folder, path);
}

bool EnsureFolder(const std::string& path) {
  std::error_code ignored;
  // Errors are ignored; the answer comes from is_directory, so a folder that already exists gives
  // true.
  std::filesystem::create_directories(path, ignored);
  return std::filesystem::is_directory(path, ignored);
}

}  // namespace qm
