// The editor as installed for many users and as started by the file manager: a
// file from the command line opens after start-up, the user's own folders serve
// the dialogs, and the user's tilesets come before the program's.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>
#include <QListWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "app/main_window.h"
#include "common/byte_stream.h"
#include "common/file_io.h"
#include "common/user_folders.h"
#include "document/level_operations.h"
#include "document/map_file.h"
#include "maplets/geoedit.h"
#include "maplets/maplet_fixtures.h"
#include "script/ide_editor.h"
#include "testing/document_fakes.h"
#include "testing/modal_dialog.h"
#include "testing/temp_dir.h"
#include "testing/tileset_file.h"
#include "tiles/palettes.h"

namespace qm {
namespace {

using testing::FakeDialogs;
using testing::FakeView;
using testing::TempDir;

// A tileset of `count` small tiles at `path`.
void WriteTileset(const std::string& path, int count) {
  // The tile count is what later tells tilesets apart: program files get kProgramTiles and user
  // files kUserTiles, so TileCount() shows which file was loaded.
  Tileset tiles;
  for (int n = 0; n < count; ++n) {
    PngImage image = PngImage::Blank(PngColorType::RGBA, 4, 4);
    tiles.AddTile(std::move(image), TTileProperties{});
  }
  testing::SaveTilesetFile(tiles, path);
}

// A new document already has one level, so only levels - 1 levels are added; for example, levels =
// 3 makes two AddLevel calls, and the first test expects LevelCount() to be 3.
void WriteMap(const std::string& path, int levels) {
  MapDocument document;
  FakeView view;
  for (int n = 1; n < levels; ++n) AddLevel(document, view);
  SaveMapFile(document, path, 32);
}

// Writes the bytes of testing::MarkedSet(), so IsMarkedSet can recognise the set once the editor
// has loaded it from this file.
void WriteMapletSet(const std::string& path) {
  const MapletSet set = testing::MarkedSet();
  AtomicFileWriter writer(path);
  writer.Write(set.Bytes().data(), set.Bytes().size());
  writer.Commit();
}

// The maplets themselves; the editor's state bytes change as it is shown.
bool IsMarkedSet(const MapletSet& set) {
  // Only the first kMapletsBytes bytes of each set are compared, so anything after that prefix may
  // differ.
  const MapletSet marked = testing::MarkedSet();
  return std::ranges::equal(set.Bytes().first(kMapletsBytes), marked.Bytes().first(kMapletsBytes));
}

// The two counts must differ, or a test could not tell a program tileset from a user tileset of
// the same name.
constexpr int kProgramTiles = 10;
constexpr int kUserTiles = 3;

class StartAndFoldersTest : public ::testing::Test {
 protected:
  // both.qts exists in both folders with different counts, mine.qts only in the user's folder and
  // default.qts only in the program's; the tileset tests depend on this layout.
  void SetUp() override {
    WriteTileset(program_.File("Tilesets/default.qts"), kProgramTiles);
    WriteTileset(program_.File("Tilesets/both.qts"), kProgramTiles);
    WriteTileset(UserRoot() + "/Tilesets/both.qts", kUserTiles);
    WriteTileset(UserRoot() + "/Tilesets/mine.qts", kUserTiles);
  }

  // Installed() gives home's Documents and .local/share as the user folders; the tests expect Maps
  // and Scripts under Documents/Quillmarch, and Maplets and Tilesets under this root.
  std::string UserRoot() const { return home_.File(".local/share/quillmarch"); }
  ProgramFolders Installed() const {
    return ProgramFolders(program_.Path(), {home_.File("Documents"), home_.File(".local/share")});
  }

  // Starts the window as the program entry does, with `start_file` from the
  // command line, through the first-activation steps.
  void Start(ProgramFolders folders, const std::string& start_file = {}) {
    // The session is made before the window, which is given *session_, and the show_whats_new hook
    // reads session_ when it runs.
    session_ = std::make_unique<EditorSession>(std::move(folders));
    MainWindowServices services;
    services.dialogs = &fakes_;
    services.map_files = &fakes_;
    services.maplet_files = &fakes_;
    // Records which folders the dialog was offered and answers with chosen_tileset_; the tests set
    // an empty QString to stand for Ok pressed with nothing chosen.
    services.choose_tileset = [this](const QStringList& folders) {
      offered_folders_ = folders;
      return chosen_tileset_;
    };
    // Saves the document's file name at the moment What's New appears, so a test can see whether
    // the start file was already open by then.
    services.show_whats_new = [this] {
      file_at_whats_new_ = session_->document.DocumentFileName();
      ++whats_new_shown_;
    };
    window_ = std::make_unique<Twinviewform>(*session_, services);
    // The start file is set before FormActivate, because the first-activation steps are what open
    // it.
    if (!start_file.empty()) window_->SetStartFile(QString::fromStdString(start_file));
    window_->show();
    window_->FormActivate();
  }

  TempDir program_, home_, files_;
  FakeDialogs fakes_;
  std::unique_ptr<EditorSession> session_;
  std::unique_ptr<Twinviewform> window_;
  std::optional<QString> chosen_tileset_;
  QStringList offered_folders_;
  // Stays "(not shown)" if What's New never runs, which keeps that case apart from an untitled
  // document's empty name.
  std::string file_at_whats_new_ = "(not shown)";
  int whats_new_shown_ = 0;
};

TEST_F(StartAndFoldersTest, MapFromTheCommandLineOpensAfterStartUpOfAnInstalledCopy) {
  // The name has spaces in it, and the window title below must show it whole.
  const std::string map = files_.File("Keep of the Moor.map");
  WriteMap(map, 3);
  Start(Installed(), map);

  EXPECT_EQ(whats_new_shown_, 1);
  // The name was still empty when What's New ran, so the command-line map opened only after it.
  EXPECT_EQ(file_at_whats_new_, "");  // What's New came first, over the new map
  EXPECT_EQ(session_->document.DocumentFileName(), map);
  EXPECT_EQ(session_->document.LevelCount(), 3);
  EXPECT_EQ(window_->windowTitle(), "Quillmarch Pro - Keep of the Moor.map");
  EXPECT_TRUE(fakes_.errors.empty());

  // The dialogs start in the user's folders, which the first start has made.
  const std::string maps = home_.File("Documents/Quillmarch/Maps");
  EXPECT_EQ(window_->MapFilesChooser().Directory().toStdString(), maps);
  EXPECT_EQ(window_->MapletFilesChooser().Directory().toStdString(), UserRoot() + "/Maplets");
  for (const std::string& folder :
       {maps, home_.File("Documents/Quillmarch/Scripts"), UserRoot() + "/Maplets"})
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  // An installed copy creates its folders under the user's home and adds no Files folder beside
  // the program.
  EXPECT_FALSE(std::filesystem::exists(program_.File("Files")));
  // The user has no default.qts, so the program's default with kProgramTiles tiles is loaded.
  EXPECT_EQ(session_->tileset.TileCount(), kProgramTiles);
}

TEST_F(StartAndFoldersTest, UnreadableFileIsReportedAndTheMapStaysUntitled) {
  const std::string missing = files_.File("gone.map");
  Start(Installed(), missing);
  ASSERT_EQ(fakes_.errors.size(), 1u);
  EXPECT_NE(fakes_.errors[0].find("Cannot open file \"" + missing + "\"."), std::string::npos)
      << fakes_.errors[0];
  // After the failed open, the untitled one-level document made at start-up is still the one in
  // use.
  EXPECT_EQ(session_->document.DocumentFileName(), "");
  EXPECT_EQ(session_->document.LevelCount(), 1);
  EXPECT_EQ(window_->windowTitle(), "Quillmarch Pro");
  EXPECT_EQ(whats_new_shown_, 1);
}

TEST_F(StartAndFoldersTest, MapletSetFromTheCommandLineOpensInTheMapletEditor) {
  const std::string set = files_.File("caves.SET");
  WriteMapletSet(set);
  bool editor_shown = false;
  // The maplet editor is shown as a modal dialog during Start, so this hook rejects it to let
  // Start return; the hook is dropped straight after.
  auto close_editor = testing::OnNextModal<TGeoEditForm>([&](TGeoEditForm* editor) {
    editor_shown = true;
    editor->reject();
  });
  Start(Installed(), set);
  close_editor.reset();
  EXPECT_TRUE(editor_shown);
  EXPECT_TRUE(fakes_.errors.empty());
  EXPECT_TRUE(IsMarkedSet(session_->maplets));
  // A loaded maplet set is expected to enable random map generation.
  EXPECT_TRUE(window_->Action("GenerateRandomMap1")->isEnabled());
  EXPECT_EQ(session_->document.DocumentFileName(), "");
}

TEST_F(StartAndFoldersTest, ScriptFromTheCommandLineOpensInTheScriptIde) {
  const std::string script = files_.File("fill.run");
  {
    AtomicFileWriter writer(script);
    // The file has CRLF line endings and ends with a line break; in the IDE the CRs are gone and
    // the last line break is dropped, as the expected text below shows.
    const std::string text = "program Fill;\r\nbegin\r\n  Writeln('x');\r\nend.\r\n";
    writer.Write(text.data(), text.size());
    writer.Commit();
  }
  Start(Installed(), script);
  Teditor* ide = window_->ScriptIde();
  EXPECT_TRUE(ide->isVisible());
  EXPECT_EQ(ide->Editor()->text().toStdString(), "program Fill;\nbegin\n  Writeln('x');\nend.");
  EXPECT_NE(ide->windowTitle().toStdString().find("fill.run"), std::string::npos)
      << ide->windowTitle().toStdString();
  // Loading the file must not count as an edit.
  EXPECT_FALSE(ide->Editor()->isModified());
  // The map is the untitled one start-up made.
  EXPECT_EQ(session_->document.DocumentFileName(), "");
  EXPECT_TRUE(fakes_.errors.empty());
}

TEST_F(StartAndFoldersTest, UsersTilesetsComeFirstAndLoadFromWhereTheyWereChosen) {
  Start(Installed());
  const QStringList both = {QString::fromStdString(UserRoot() + "/Tilesets"),
                            QString::fromStdString(program_.File("Tilesets"))};
  struct Case {
    const char* what;
    std::optional<QString> chosen;
    int tiles;
  };
  const std::vector<Case> cases = {
      {"the user's own", QString::fromStdString(UserRoot() + "/Tilesets/mine.qts"), kUserTiles},
      {"the program's of a name both have",
       QString::fromStdString(program_.File("Tilesets/both.qts")), kProgramTiles},
      {"the user's of a name both have", QString::fromStdString(UserRoot() + "/Tilesets/both.qts"),
       kUserTiles},
      {"Ok without a choice is the default", QString(), kProgramTiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tileset is cleared before each case, so the count comes from that case's load alone.
    session_->tileset.Clear();
    chosen_tileset_ = c.chosen;
    window_->Action("TilesetCustom")->trigger();
    // The user's folder is always offered first and the program's second.
    EXPECT_EQ(offered_folders_, both);
    EXPECT_EQ(session_->tileset.TileCount(), c.tiles);
  }
  EXPECT_TRUE(fakes_.errors.empty());

  // A default tileset of the user's own replaces the program's everywhere.
  WriteTileset(UserRoot() + "/Tilesets/default.qts", kUserTiles);
  window_->Action("TilesetDefault")->trigger();
  EXPECT_EQ(session_->tileset.TileCount(), kUserTiles);
}

TEST_F(StartAndFoldersTest, UsersDefaultTilesetAndMapletSetLoadAtStart) {
  WriteTileset(UserRoot() + "/Tilesets/default.qts", kUserTiles);
  // The folder is made by the test because the files are written before Start runs.
  std::filesystem::create_directories(UserRoot() + "/Maplets");
  WriteMapletSet(UserRoot() + "/Maplets/default.set");
  Start(Installed());
  EXPECT_EQ(session_->tileset.TileCount(), kUserTiles);
  EXPECT_TRUE(IsMarkedSet(session_->maplets));
}

TEST_F(StartAndFoldersTest, BuildTreeKeepsToTheProgramDirectoryAndCreatesNothing) {
  // With no user folders given, everything stays in the program directory: dialogs point there,
  // nothing is created, and only the program's Tilesets folder is offered.
  Start(ProgramFolders(program_.Path()));
  EXPECT_EQ(window_->MapFilesChooser().Directory().toStdString(), program_.File("Files"));
  EXPECT_EQ(window_->MapletFilesChooser().Directory().toStdString(), program_.File("Maplets"));
  EXPECT_FALSE(std::filesystem::exists(program_.File("Files")));
  EXPECT_FALSE(std::filesystem::exists(program_.File("Scripts")));
  EXPECT_FALSE(std::filesystem::exists(home_.File("Documents")));

  chosen_tileset_ = QString();
  window_->Action("TilesetCustom")->trigger();
  EXPECT_EQ(offered_folders_, QStringList{QString::fromStdString(program_.File("Tilesets"))});
}

TEST(SelectTilesetDialogTest, ListsBothFoldersByNameWithTheEarlierFolderWinning) {
  TempDir user, program;
  for (const char* name : {"Zeta.qts", "both.qts", "notes.txt"})
    testing::WriteBytes(user.File(name), {'x'});
  for (const char* name : {"alpha.qts", "both.qts", "default.qts"})
    testing::WriteBytes(program.File(name), {'x'});
  TPaletteForm dialog;
  // The missing folder in the middle causes no error and adds nothing to the list.
  dialog.SetDirectories({QString::fromStdString(user.Path()),
                         QString::fromStdString(program.Path() + "/missing"),
                         QString::fromStdString(program.Path())});
  QStringList names;
  for (int row = 0; row < dialog.FileListBox()->count(); ++row)
    names << dialog.FileListBox()->item(row)->text();
  // notes.txt is left out, both.qts appears once, and the sort ignores case, so Zeta comes after
  // default.
  EXPECT_EQ(names, (QStringList{"alpha.qts", "both.qts", "default.qts", "Zeta.qts"}));

  EXPECT_EQ(dialog.SelectedPath(), "");
  dialog.FileListBox()->setCurrentRow(1);
  // Row 1 is both.qts, which resolves to the user folder because it was listed earlier.
  EXPECT_EQ(dialog.SelectedPath().toStdString(), user.File("both.qts"));
  dialog.FileListBox()->setCurrentRow(2);
  EXPECT_EQ(dialog.SelectedPath().toStdString(), program.File("default.qts"));
}

}  // namespace
}  // namespace qm
