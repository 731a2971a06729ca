#pragma once
// Where the program keeps files. A build tree or a private copy keeps everything in
// its own program directory. An installed copy is shared by every user of the
// machine and usually read-only, so each user's maps and scripts go to their
// documents folder and their own tilesets and maplet sets to their data folder,
// where they are looked up before the ones that came with the program.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// A file that `cmake --install` puts into the program directory: its presence says
// the directory is an installed copy even when the user (root, or anyone installing
// into a private prefix) could write to it.
inline constexpr const char* kInstalledMarkerFile = "installed";

// The folder names under the roots the program looks files up in.
inline constexpr const char* kTilesetsFolder = "Tilesets";
inline constexpr const char* kMapletsFolder = "Maplets";

// The user's base folders as the desktop defines them.
struct UserFolderRoots {
  std::string documents;  // the XDG documents folder, ~/Documents by default
  std::string data_home;  // $XDG_DATA_HOME, ~/.local/share by default
};

// Looks up an environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Reads HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and the documents entry of
// $XDG_CONFIG_HOME/user-dirs.dirs the way the desktop does: relative paths in the
// variables are ignored, and the file's entry is "$HOME/..." or an absolute path.
UserFolderRoots FindUserFolderRoots(const EnvironmentLookup& environment);
// The same with the process's own environment.
UserFolderRoots FindUserFolderRoots();

// True when the program directory must not hold the user's files: it carries the
// installed marker or cannot be written.
bool IsSharedProgramDirectory(const std::string& program_directory);

class ProgramFolders {
 public:
  // Everything in the program directory, as in a build tree.
  explicit ProgramFolders(std::string program_directory);
  // An installed copy: the user's folders under `roots` come first.
  ProgramFolders(std::string program_directory, UserFolderRoots roots);
  // Decides between the two by looking at the program directory.
  static ProgramFolders Discover(const std::string& program_directory);

  const std::string& ProgramDirectory() const { return program_directory_; }
  bool UsesUserFolders() const { return roots_.has_value(); }

  // Starting folders of the file dialogs: maps and pictures, scripts, maplet sets.
  std::string MapsFolder() const;
  std::string ScriptsFolder() const;
  std::string MapletsFolder() const;
  // Where the user's own tilesets go.
  std::string UserTilesetsFolder() const;

  // The folders that hold "Tilesets" and "Maplets", in lookup order: the user's
  // data folder of the program first when there is one, the program directory last.
  std::vector<std::string> LookupRoots() const;
  // The folders whose files are listed, in the same order, each root's `folder`.
  std::vector<std::string> LookupFolders(const std::string& folder) const;
  // The first lookup root whose `folder` holds a file called `name` (its name part
  // only); the program directory when none does, so that a missing file is looked
  // for, and reported, where it always was.
  std::string RootHolding(const std::string& folder, const std::string& name) const;
  // The root of `path` when it names a file directly inside one of the lookup
  // folders (a choice from the list of both places); otherwise RootHolding.
  std::string RootFor(const std::string& folder, const std::string& path) const;

 private:
  std::string program_directory_;
  std::optional<UserFolderRoots> roots_;
};

// Creates `path` and any missing parents. False when it does not exist afterwards;
// the caller's dialogs then start wherever the platform puts them.
bool EnsureFolder(const std::string& path);

}  // namespace qm
