/*
 * Checks three things: how the user's documents and data roots are found from environment
 * variables and a user-dirs.dirs file, how ProgramFolders places and looks up its folders, and
 * when a program directory counts as shared. Environment gives FindUserFolderRoots a lookup built
 * from a map, so the real process environment is never read. WriteText creates parent folders
 * before writing. The table-driven cases share one temporary home, so each case first wipes the
 * config folder before writing its own file.
 */
#include "common/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "testing/temp_dir.h"

namespace qm {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// The closure owns its own copy of the map. A name missing from the map yields nullopt, which
// stands for an unset variable; a variable set to an empty string is a different case.
EnvironmentLookup Environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  WriteBytes(path, {text.begin(), text.end()});
}

TEST(UserFolderRootsTest, FollowTheDesktopsVariablesAndDocumentsEntry) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    const char* user_dirs;  // written to <config>/user-dirs.dirs; nullptr: no file
    std::string documents, data_home;
  };
  TempDir home;
  const std::string h = home.Path();
  // Trailing slashes are dropped, so "/srv/data/" gives "/srv/data". A relative variable counts as
  // unset: XDG_DATA_HOME "data" falls back to h/.local/share, and XDG_CONFIG_HOME "cfg" leaves the
  // file under h/.config in use, so the documents root is h/ignored. "$HOME/" alone gives h
  // itself. "Documents", which has neither $HOME nor a leading slash, falls back to h/Documents.
  const std::vector<Case> cases = {
      {"defaults", {{"HOME", h}}, nullptr, h + "/Documents", h + "/.local/share"},
      {"a trailing slash on HOME",
       {{"HOME", h + "/"}},
       nullptr,
       h + "/Documents",
       h + "/.local/share"},
      {"data home from the variable",
       {{"HOME", h}, {"XDG_DATA_HOME", "/srv/data/"}},
       nullptr,
       h + "/Documents",
       "/srv/data"},
      {"relative variables are ignored",
       {{"HOME", h}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "cfg"}},
       "XDG_DOCUMENTS_DIR=\"$HOME/ignored\"\n",
       h + "/ignored",
       h + "/.local/share"},
      {"documents under home",
       {{"HOME", h}},
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       h + "/Dokumente",
       h + "/.local/share"},
      {"documents elsewhere",
       {{"HOME", h}},
       "XDG_DOCUMENTS_DIR=\"/mnt/papers/\"\r\n",
       "/mnt/papers",
       h + "/.local/share"},
      {"documents switched off means home",
       {{"HOME", h}},
       "XDG_DOCUMENTS_DIR=\"$HOME/\"\n",
       h,
       h + "/.local/share"},
      {"an entry that is no path is passed over",
       {{"HOME", h}},
       "XDG_DOCUMENTS_DIR=\"Documents\"\n",
       h + "/Documents",
       h + "/.local/share"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one home folder. Without this removal, a file written by an earlier case
    // would still be read in a later case whose user_dirs is nullptr.
    std::filesystem::remove_all(h + "/.config");
    if (c.user_dirs) WriteText(h + "/.config/user-dirs.dirs", c.user_dirs);
    const UserFolderRoots roots = FindUserFolderRoots(Environment(c.environment));
    EXPECT_EQ(roots.documents, c.documents);
    EXPECT_EQ(roots.data_home, c.data_home);
  }
}

// The file under XDG_CONFIG_HOME wins over the one under home/.config. $HOME inside the entry
// still expands to HOME, not to the config folder, giving home/Papers.
TEST(UserFolderRootsTest, ConfigHomeVariableLocatesTheDocumentsEntry) {
  TempDir home, config;
  WriteText(config.File("user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  WriteText(home.File(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Wrong\"\n");
  const UserFolderRoots roots =
      FindUserFolderRoots(Environment({{"HOME", home.Path()}, {"XDG_CONFIG_HOME", config.Path()}}));
  EXPECT_EQ(roots.documents, home.Path() + "/Papers");
}

// With only a program directory, every folder lies directly under it. RootHolding gives the
// program directory even for a file that exists nowhere.
TEST(ProgramFoldersTest, BuildTreeKeepsEverythingInTheProgramDirectory) {
  const ProgramFolders folders("/opt/qm");
  EXPECT_FALSE(folders.UsesUserFolders());
  EXPECT_EQ(folders.MapsFolder(), "/opt/qm/Files");
  EXPECT_EQ(folders.ScriptsFolder(), "/opt/qm/Scripts");
  EXPECT_EQ(folders.MapletsFolder(), "/opt/qm/Maplets");
  EXPECT_EQ(folders.LookupRoots(), std::vector<std::string>{"/opt/qm"});
  EXPECT_EQ(folders.RootHolding(kTilesetsFolder, "missing.qts"), "/opt/qm");
}

// With user roots given, maps and scripts go under a subfolder of the documents root. Maplets and
// user tilesets go under a lower-case subfolder of the data root. Lookup lists the user folder
// first and the program folder second.
TEST(ProgramFoldersTest, InstalledCopyUsesTheUsersFolders) {
  const ProgramFolders folders("/usr/lib/quillmarch", {"/home/u/Docs", "/home/u/.local/share"});
  EXPECT_TRUE(folders.UsesUserFolders());
  EXPECT_EQ(folders.MapsFolder(), "/home/u/Docs/Quillmarch/Maps");
  EXPECT_EQ(folders.ScriptsFolder(), "/home/u/Docs/Quillmarch/Scripts");
  EXPECT_EQ(folders.MapletsFolder(), "/home/u/.local/share/quillmarch/Maplets");
  EXPECT_EQ(folders.UserTilesetsFolder(), "/home/u/.local/share/quillmarch/Tilesets");
  EXPECT_EQ(folders.LookupFolders(kTilesetsFolder),
            (std::vector<std::string>{"/home/u/.local/share/quillmarch/Tilesets",
                                      "/usr/lib/quillmarch/Tilesets"}));
}

TEST(ProgramFoldersTest, LookupPrefersTheUsersFileAndFallsBackToTheProgramDirectory) {
  TempDir program, data;
  // The documents root is given a path that does not exist, because these lookups use only the
  // data root.
  const ProgramFolders folders(program.Path(), {"/nonexistent", data.Path()});
  const std::string user_root = data.Path() + "/quillmarch";
  WriteText(program.File("Tilesets/default.qts"), "p");
  WriteText(program.File("Tilesets/both.qts"), "p");
  WriteText(user_root + "/Tilesets/both.qts", "u");
  WriteText(user_root + "/Tilesets/mine.qts", "u");
  WriteText(user_root + "/Maplets/default.set", "u");
  // A folder of the wanted name is not a file.
  std::filesystem::create_directories(user_root + "/Tilesets/default.qts.d");
  std::filesystem::create_directories(user_root + "/Tilesets/odd.qts");

  struct Case {
    const char* folder;
    std::string name;
    std::string root;
  };
  // The user folder wins whenever it holds a regular file of that name. odd.qts exists there only
  // as a directory, so the lookup falls back to the program directory. A full path is looked up by
  // its last component alone. The Maplets cases show that each lookup searches only its own
  // folder: both.qts sits in the user Tilesets folder, yet a Maplets lookup for it gives the
  // program directory.
  const std::vector<Case> cases = {
      {kTilesetsFolder, "default.qts", program.Path()},
      {kTilesetsFolder, "both.qts", user_root},
      {kTilesetsFolder, "mine.qts", user_root},
      {kTilesetsFolder, "/some/where/else/mine.qts", user_root},  // by name, as the loader does
      {kTilesetsFolder, "odd.qts", program.Path()},
      {kTilesetsFolder, "missing.qts", program.Path()},
      {kMapletsFolder, "default.set", user_root},
      {kMapletsFolder, "both.qts", program.Path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folders.RootHolding(c.folder, c.name), c.root);
  }

  // A file chosen from the list of both places loads from where it was chosen,
  // even when the other place has one of the same name.
  EXPECT_EQ(folders.RootFor(kTilesetsFolder, program.File("Tilesets/both.qts")), program.Path());
  // A path inside one root's folder maps to that root. The next call shows the path is normalised
  // first, so "Tilesets/../Tilesets" still counts as inside the program folder.
  EXPECT_EQ(folders.RootFor(kTilesetsFolder, user_root + "/Tilesets/both.qts"), user_root);
  EXPECT_EQ(folders.RootFor(kTilesetsFolder, program.File("Tilesets/../Tilesets/both.qts")),
            program.Path());
  // A bare name, or a path outside both roots, falls back to the lookup by name, which prefers the
  // user root.
  EXPECT_EQ(folders.RootFor(kTilesetsFolder, "both.qts"), user_root);
  EXPECT_EQ(folders.RootFor(kTilesetsFolder, "/elsewhere/both.qts"), user_root);
}

// A writable temporary folder without the marker file is not shared. Writing the marker makes it
// shared, and Discover then switches to the user's folders.
TEST(ProgramFoldersTest, InstalledMarkerMeansShared) {
  TempDir program;
  EXPECT_FALSE(IsSharedProgramDirectory(program.Path()));
  EXPECT_FALSE(ProgramFolders::Discover(program.Path()).UsesUserFolders());
  WriteText(program.File(kInstalledMarkerFile), "");
  EXPECT_TRUE(IsSharedProgramDirectory(program.Path()));
  EXPECT_TRUE(ProgramFolders::Discover(program.Path()).UsesUserFolders());
}

TEST(ProgramFoldersTest, ReadOnlyDirectoryMeansShared) {
  TempDir read_only;
  // Mode 0555 removes write permission for everyone, including the owner.
  ASSERT_EQ(::chmod(read_only.Path().c_str(), 0555), 0);
  // A process that can still write here, such as one running as root, ignores file modes. For it
  // the read-only check would prove nothing, so the mode is restored before skipping, which lets
  // the temporary folder be removed.
  const bool can_write_anyway = ::access(read_only.Path().c_str(), W_OK) == 0;
  ::chmod(read_only.Path().c_str(), 0755);
  if (can_write_anyway) GTEST_SKIP() << "running with rights that ignore file modes";
  ASSERT_EQ(::chmod(read_only.Path().c_str(), 0555), 0);
  // The mode is restored afterwards so that the temporary folder can be deleted.
  EXPECT_TRUE(IsSharedProgramDirectory(read_only.Path()));
  ::chmod(read_only.Path().c_str(), 0755);
}

// EnsureFolder creates every missing level and succeeds again on a folder that already exists. It
// fails when a component of the path is a regular file, and when the path itself is one.
TEST(EnsureFolderTest, CreatesMissingParentsAndReportsFailure) {
  TempDir dir;
  EXPECT_TRUE(EnsureFolder(dir.File("a/b/c")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("a/b/c")));
  EXPECT_TRUE(EnsureFolder(dir.File("a/b/c")));
  WriteText(dir.File("file"), "x");
  EXPECT_FALSE(EnsureFolder(dir.File("file/sub")));
  EXPECT_FALSE(EnsureFolder(dir.File("file")));
}

}  // namespace
}  // namespace qm
