/*
 * Drives DocumentCommands (New, Open, Save) against a MapDocument, with fake dialogs and a fake
 * view. The fakes replay scripted answers and paths, and record the questions, errors, requests,
 * caption and level titles they receive. Each test starts from a new map. SavedMap writes a
 * two-level map through a second document and command set, leaving the fixture's document alone.
 * Edit leaves a recognisable mark at tile (5,5) on layer 0, and EditPresent checks for it, so a
 * test can tell whether the document was replaced.
 */
#include "document/document_commands.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>

#include "document/map_file.h"
#include "testing/document_fakes.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

using testing::FakeDialogs;
using testing::FakeView;
using testing::ReadBytes;
using testing::TempDir;

class DocumentCommandsTest : public ::testing::Test {
 protected:
  // Every test begins with a new map of one complete level, titled and unmodified.
  void SetUp() override { commands.NewMap(); }

  // A saved map with two levels, the second titled "second".
  std::string SavedMap(const std::string& name) {
    // A separate document keeps the fixture's level list, file name and modified flag untouched.
    // The same fake dialogs fill both dialog slots, so its requests are recorded alongside the
    // fixture's.
    MapDocument other;
    FakeView other_view;
    DocumentCommands other_commands(other, {dialogs, dialogs, other_view});
    other_commands.NewMap();
    other.InsertLevel(1, std::make_unique<TMap>("second"));
    const std::string path = dir.File(name);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // that return void.
    EXPECT_TRUE(other_commands.SaveMap(path));
    return path;
  }

  // An edit that makes the map modified and can be recognised afterwards.
  void Edit() {
    // Tile index 77 at (5,5) on layer 0 is the mark that EditPresent looks for. The modified flag
    // is set by hand, so the map counts as unsaved work.
    doc.Current().SetTileIndex(5, 5, 0, 77);
    doc.SetModified(true);
  }
  // This reads level 0, not the current level, so the check still works after a command changes
  // which level is current.
  bool EditPresent() const { return doc.Level(0).TileIndex(5, 5, 0) == 77; }

  TempDir dir;
  FakeDialogs dialogs;
  FakeView view;
  MapDocument doc;
  // Declared after doc, dialogs and view, so those members are built before the commands object
  // that is made from them.
  DocumentCommands commands{doc, {dialogs, dialogs, view}};
};

// New throws away both levels and leaves a single "Level 1" with ID 1 and hidden items shown. The
// header's ID counter is reset to 1 and the cell size is taken from the view (96). The map is
// untitled and unmodified, and the caption carries no file name.
TEST_F(DocumentCommandsTest, NewMakesOneCompleteLevel) {
  view.cell_size = 96;
  doc.InsertLevel(1, std::make_unique<TMap>("extra"));
  doc.SetCurrentLevel(1);
  commands.NewCommand();
  ASSERT_EQ(doc.LevelCount(), 1);
  EXPECT_EQ(doc.Current().Title(), "Level 1");
  EXPECT_EQ(doc.Current().LevelID(), 1);
  EXPECT_EQ(doc.Current().ShowHidden(), 1);
  EXPECT_EQ(doc.Header().LastLevelID(), 1);
  EXPECT_EQ(doc.Header().CellSize(), 96);
  EXPECT_EQ(doc.CurrentLevel(), 0);
  EXPECT_EQ(doc.DocumentFileName(), "");
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(view.caption, "Quillmarch Pro");
  EXPECT_EQ(view.titles, std::vector<std::string>{"Level 1"});
  EXPECT_EQ(view.selected, 0);
  EXPECT_TRUE(dialogs.questions.empty());
}

// The question about unsaved changes, for New and Open alike: which answers and
// save outcomes let the command go ahead.
TEST_F(DocumentCommandsTest, UnsavedChangesQuestion) {
  // titled means the map was saved under its own name before the edit. A Yes answer saves straight
  // to that name; on an untitled map, Yes opens the save dialog instead. A save_dialog of nullopt
  // means that dialog is cancelled, which abandons the command.
  const struct {
    const char* name;
    Answer answer;
    bool titled;
    std::optional<std::string> save_dialog;  // what the save dialog returns if shown
    bool goes_ahead;
    bool saved;
  } cases[] = {
      {"no discards", Answer::No, false, std::nullopt, true, false},
      {"cancel abandons", Answer::Cancel, true, std::nullopt, false, false},
      {"yes saves a titled map", Answer::Yes, true, std::nullopt, true, true},
      {"yes asks for a name", Answer::Yes, false, "named.map", true, true},
      {"yes then cancelled dialog abandons", Answer::Yes, false, std::nullopt, false, false},
  };
  // Every case runs twice, once through New and once through Open, because both commands ask the
  // same question.
  for (const bool open : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (open ? " (Open)" : " (New)"));
      const std::string target = SavedMap("target.map");
      // Clearing the flag first means this NewMap asks nothing, so each case starts from an
      // untitled map.
      doc.SetModified(false);
      ASSERT_TRUE(commands.NewMap());
      std::string own;
      if (c.titled) {
        own = dir.File("own.map");
        ASSERT_TRUE(commands.SaveMap(own));
      }
      Edit();
      // Fresh fakes mean that questions and requests from the setup steps above are not counted.
      dialogs = FakeDialogs();
      dialogs.answers = {c.answer};
      if (c.save_dialog) dialogs.save_paths = {dir.File(*c.save_dialog)};
      // An earlier case may have left named.map behind, and it would let the saved-file check
      // below pass without a new save.
      std::filesystem::remove(dir.File("named.map"));
      const bool went = open ? commands.OpenMap(target) : commands.NewMap();

      EXPECT_EQ(dialogs.questions, std::vector<std::string>{kSaveChangesQuestion});
      EXPECT_EQ(went, c.goes_ahead);
      if (c.goes_ahead) {
        EXPECT_FALSE(EditPresent());
        EXPECT_FALSE(doc.Modified());
        // When the command goes ahead, the file name becomes the target for Open and becomes empty
        // for New. When it is abandoned, own still holds the name, or is empty if the map was
        // untitled.
        EXPECT_EQ(doc.DocumentFileName(), open ? target : "");
      } else {
        EXPECT_TRUE(EditPresent());
        EXPECT_TRUE(doc.Modified());
        EXPECT_EQ(doc.DocumentFileName(), own);
      }
      if (c.saved) {
        const std::string saved_to = c.titled ? own : dir.File(*c.save_dialog);
        MapDocument check;
        FakeView check_view;
        DocumentCommands reader(check, {dialogs, dialogs, check_view});
        // A separate reader reopens the saved file to prove that the edit (77) really reached the
        // disk.
        ASSERT_TRUE(reader.OpenMap(saved_to));
        EXPECT_EQ(check.Level(0).TileIndex(5, 5, 0), 77);
      }
      EXPECT_TRUE(dialogs.errors.empty());
    }
  }
}

TEST_F(DocumentCommandsTest, OpenAsksBeforeTheDialogAndACancelledDialogChangesNothing) {
  const std::string path = dir.File("mine.map");
  ASSERT_TRUE(commands.SaveMap(path));
  view.caption = "before";
  Edit();
  dialogs.answers = {Answer::No};
  // An empty path makes Open ask about the unsaved changes first and then show the open dialog. No
  // open path is scripted, so the dialog is cancelled, and the answer No discards nothing because
  // nothing was opened.
  EXPECT_FALSE(commands.OpenMap(""));
  EXPECT_EQ(dialogs.questions.size(), 1u);
  ASSERT_EQ(dialogs.open_requests.size(), 1u);
  EXPECT_EQ(dialogs.open_requests[0].filter, "Quillmarch Map Files (*.map)|*.map");
  EXPECT_EQ(dialogs.open_requests[0].default_extension, "map");
  EXPECT_TRUE(EditPresent());
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(doc.DocumentFileName(), path);
  EXPECT_EQ(view.caption, "before");
}

// The two loaded levels replace all three in memory, and the first one becomes current. The
// caption shows only the file name, not the folder.
TEST_F(DocumentCommandsTest, OpenReadsTheFileAndMakesTheFirstLevelCurrent) {
  const std::string path = SavedMap("two.map");
  doc.InsertLevel(1, std::make_unique<TMap>("x"));
  doc.InsertLevel(2, std::make_unique<TMap>("y"));
  doc.SetCurrentLevel(2);
  dialogs.open_paths = {path};
  ASSERT_TRUE(commands.OpenMap(""));
  EXPECT_EQ(doc.LevelCount(), 2);
  EXPECT_EQ(doc.CurrentLevel(), 0);
  EXPECT_EQ(doc.Level(1).Title(), "second");
  EXPECT_EQ(doc.DocumentFileName(), path);
  EXPECT_EQ(view.caption, "Quillmarch Pro - two.map");
  EXPECT_EQ(view.titles, (std::vector<std::string>{"Level 1", "second"}));
  EXPECT_EQ(view.selected, 0);
}

TEST_F(DocumentCommandsTest, OpenFailureShowsTheErrorAndChangesNothing) {
  Edit();
  view.caption = "before";
  dialogs.answers = {Answer::No};
  const std::string missing = dir.File("missing.map");
  // Answering No would let the edit go, but the read fails, and the document is replaced only
  // after a successful read. It keeps its edit, its flag and its caption, and the error text ends
  // with the system's reason.
  EXPECT_FALSE(commands.OpenMap(missing));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Cannot open file \"" + missing + "\". No such file or directory");
  EXPECT_TRUE(EditPresent());
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(view.caption, "before");

  dialogs.errors.clear();
  dialogs.answers = {Answer::No};
  EXPECT_FALSE(commands.OpenMap(dir.Path()));  // a directory is no map
  EXPECT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(EditPresent());
}

// A file that does not look like a complete map is opened only when the user says
// so; No leaves the map, its file name, the flag and the caption as they were.
TEST_F(DocumentCommandsTest, IncompleteMapsOpenOnlyWhenTheUserSaysSo) {
  const std::string complete = SavedMap("complete.map");
  const auto bytes = ReadBytes(complete);
  const std::string png = dir.File("picture.map");
  // The first sixteen bytes of a PNG picture, which differ from the map signature.
  testing::WriteBytes(
      png, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
  const std::string cut = dir.File("cut.map");
  // The header, one whole level and 100 bytes of the second level, taken from a two-level map.
  testing::WriteBytes(cut, {bytes.begin(), bytes.begin() + kHeaderBytes + kLevelBytes + 100});
  const std::string empty = dir.File("empty.map");
  testing::WriteBytes(empty, {});
  const struct {
    std::string path, cause;
  } files[] = {
      {empty, "the file is empty"},
      {png, "it does not begin with the map signature"},
      {cut, "its header declares 2 levels but the file holds only 1 and part of another"},
  };
  for (const auto& f : files) {
    for (const bool yes : {false, true}) {
      SCOPED_TRACE(f.path + (yes ? " Yes" : " No"));
      commands.NewMap();
      const std::string own = dir.File("own.map");
      ASSERT_TRUE(commands.SaveMap(own));
      Edit();
      view.caption = "before";
      // refills is zeroed so that the No branch can prove the view's level list was never rebuilt.
      view.refills = 0;
      dialogs = FakeDialogs();
      dialogs.answers = {Answer::No};  // the unsaved changes are let go
      // Two separate scripts: answers replies to the unsaved-changes question, which comes first,
      // and yes_no replies to the incomplete-file question that follows it.
      dialogs.yes_no = {yes};
      const bool opened = commands.OpenMap(f.path);
      EXPECT_EQ(dialogs.questions,
                (std::vector<std::string>{kSaveChangesQuestion,
                                          "This file does not look like a complete Quillmarch "
                                          "map: " +
                                              f.cause + ". Open it anyway?"}));
      EXPECT_TRUE(dialogs.errors.empty());
      EXPECT_EQ(opened, yes);
      if (yes) {
        EXPECT_FALSE(EditPresent());
        EXPECT_FALSE(doc.Modified());
        EXPECT_EQ(doc.DocumentFileName(), f.path);
        EXPECT_EQ(view.caption, CaptionFor(f.path));
      } else {
        EXPECT_TRUE(EditPresent());
        EXPECT_TRUE(doc.Modified());
        EXPECT_EQ(doc.DocumentFileName(), own);
        EXPECT_EQ(view.caption, "before");
        EXPECT_EQ(view.refills, 0);
      }
    }
  }
  // The cut map, opened anyway last, keeps what it holds: the first level, and
  // the second as far as the file goes (its title lies beyond the end).
  ASSERT_EQ(doc.LevelCount(), 2);
  EXPECT_EQ(doc.Level(0).Title(), "Level 1");
  EXPECT_EQ(doc.Level(1).Title(), "");

  dialogs = FakeDialogs();
  ASSERT_TRUE(commands.OpenMap(complete));
  EXPECT_TRUE(dialogs.questions.empty()) << "a complete map opens without a question";
}

// Saving a document that New never ran on (a tool, a script host, a test) still
// writes a map that opens without the question about incomplete files.
TEST_F(DocumentCommandsTest, AFreshDocumentSavesAFileThatOpensAsAMap) {
  MapDocument fresh;
  const std::string path = dir.File("fresh.map");
  // The map is written straight through SaveMapFile with a cell size of 32, bypassing the
  // commands.
  SaveMapFile(fresh, path, 32);
  dialogs = FakeDialogs();
  EXPECT_TRUE(commands.OpenMap(path));
  EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(DocumentCommandsTest, ReadOnlyMapOpens) {
  const std::string path = SavedMap("readonly.map");
  // Mode 0444 leaves the file readable only, and opening it needs nothing more.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(commands.OpenMap(path));
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(DocumentCommandsTest, SaveAsksForANameOnlyWhenItHasNone) {
  // Untitled, dialog cancelled: nothing written, failure.
  Edit();
  // The name is empty and no save path is scripted, so the dialog is cancelled. The save fails,
  // the map stays modified, and nothing is written to the folder.
  EXPECT_FALSE(commands.SaveMap(doc.DocumentFileName()));
  EXPECT_EQ(dialogs.save_requests.size(), 1u);
  EXPECT_TRUE(doc.Modified());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

  // Untitled, a name chosen.
  const std::string path = dir.File("chosen.map");
  dialogs.save_paths = {path};
  EXPECT_TRUE(commands.SaveMap(""));
  EXPECT_EQ(doc.DocumentFileName(), path);
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(view.caption, "Quillmarch Pro - chosen.map");

  // Save As cancelled on a titled map rewrites the current file.
  doc.Current().SetTileIndex(1, 1, 0, 5);
  doc.SetModified(true);
  EXPECT_TRUE(commands.SaveMap(""));
  // Three dialog requests in all: the cancelled one, the chosen name, and this one. This one
  // returns nothing, and the save falls back to the current file name.
  EXPECT_EQ(dialogs.save_requests.size(), 3u);
  EXPECT_EQ(ReadBytes(path)[kHeaderBytes], 5);

  // Saving over an existing file replaces it without a question.
  const std::string other = SavedMap("other.map");
  dialogs.questions.clear();
  EXPECT_TRUE(commands.SaveMap(other));
  EXPECT_TRUE(dialogs.questions.empty());
  EXPECT_EQ(ReadBytes(other)[kHeaderBytes], 5);
  // other.map held two levels. The one-level document replaces it entirely, so the file shrinks to
  // a header and one level.
  EXPECT_EQ(ReadBytes(other).size(), kHeaderBytes + kLevelBytes);
}

// A failed save shows why, keeps the previous file, the file name and the flag.
TEST_F(DocumentCommandsTest, SaveFailuresLoseNothing) {
  const std::string path = dir.File("kept.map");
  ASSERT_TRUE(commands.SaveMap(path));
  const auto before = ReadBytes(path);
  Edit();

  const std::string nowhere = dir.File("no/such/dir/x.map");
  // The save fails before anything is written, and the file name and caption still point at
  // kept.map.
  EXPECT_FALSE(commands.SaveMap(nowhere));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Cannot create file \"" + nowhere + "\". No such file or directory");
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(doc.DocumentFileName(), path);
  EXPECT_EQ(view.caption, "Quillmarch Pro - kept.map");

  // A device that is always full.
  dialogs.errors.clear();
  // Creating /dev/full succeeds, but writing to it always fails, which tests the write-error
  // message rather than the create-error message.
  EXPECT_FALSE(commands.SaveMap("/dev/full"));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Cannot write file \"/dev/full\". No space left on device");
  EXPECT_TRUE(doc.Modified());

  EXPECT_EQ(ReadBytes(path), before);
  // Only kept.map remains in the folder: neither failed save left a partial file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1)
      << "no temporary file is left behind";
}

// A disk that fills up in the middle of the save: the previous file survives.
TEST_F(DocumentCommandsTest, FullDiskKeepsThePreviousFile) {
  const std::string mount_point = dir.File("tiny");
  std::filesystem::create_directory(mount_point);
  // A 300 KB tmpfs lets the disk fill up partway through a save. Mounting needs root, so the test
  // is skipped without it.
  if (::mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=300k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
  }
  // Declared only after a successful mount, so the destructor unmounts on every way out of the
  // test, failed assertions included.
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount(path.c_str()); }
  } unmount{mount_point};

  const std::string path = mount_point + "/map.map";
  ASSERT_TRUE(commands.SaveMap(path));  // 178 KB: fits once, not twice
  const auto before = ReadBytes(path);
  Edit();
  // The second save needs room for a second full copy beside the first. It runs out of space, and
  // the original file is left whole.
  EXPECT_FALSE(commands.SaveMap(path));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0], "Cannot write file \"" + path + "\". No space left on device");
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mount_point), {}), 1);
}

}  // namespace
}  // namespace qm
