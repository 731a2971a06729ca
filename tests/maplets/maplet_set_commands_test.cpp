// New, Open and Save of the maplet set through fakes of the dialogs, the tileset
// switch and the windows.
#include "maplets/maplet_set_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "maplet_fixtures.h"
#include "testing/document_fakes.h"
#include "testing/temp_dir.h"

namespace qm {
namespace {

using testing::FakeDialogs;
using testing::FakeSetDisplay;
using testing::FakeTilesets;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using Selection = FakeSetDisplay::Selection;

// Tests New, Open, Save, load, clear and start-up loading of a maplet set without any widgets,
// through fakes that record what each command asked for and reported. Each test queues answers and
// paths in FakeDialogs beforehand, then checks the set's raw bytes, the remembered file name, and
// what the fakes recorded. The recorded items are tileset loads, "Generate Random Map" state,
// editor selections and repaints, errors and questions. SetFile copies the set's bytes into a
// vector, so a set compares directly with the result of ReadBytes on a file.
std::vector<unsigned char> SetFile(const MapletSet& set) {
  return {set.Bytes().begin(), set.Bytes().end()};
}

class MapletSetCommandsTest : public ::testing::Test {
 protected:
  MapletSet set;
  FakeDialogs dialogs;
  FakeTilesets tilesets;
  FakeSetDisplay display;
  MapletSetCommands commands{set, {dialogs, dialogs, tilesets, display}};
  TempDir dir;

  // A set file on disk with the given tileset name and editor state.
  std::string WriteSet(const std::string& name, const std::string& tileset, int position = 1,
                       int section = 1) {
    // Position and section are written as raw bytes without range checks, so damaged values such
    // as 0 and 255 reach the file.
    MapletSet file = testing::MarkedSet();
    file.SetSetTilesetName(tileset);
    file.Bytes()[kEditorPositionOffset] = static_cast<std::uint8_t>(position);
    file.Bytes()[kEditorSectionOffset] = static_cast<std::uint8_t>(section);
    const std::string path = dir.File(name);
    WriteBytes(path, SetFile(file));
    return path;
  }
};

TEST_F(MapletSetCommandsTest, SaveAfterNewIsZeroExceptTilesetNameAndEditorState) {
  tilesets.loaded = "dungeon.qts";
  // The set starts marked, so any byte that New fails to clear shows up in the file compared
  // below.
  set = testing::MarkedSet();
  commands.GeoNew();
  EXPECT_EQ(display.generate_enabled, false);
  // After New, the editor shows position 1, section 1 and layer entry 8, Auto-Layering.
  EXPECT_EQ(display.selections, (std::vector<Selection>{{1, 1, 8}}));
  EXPECT_GE(display.editor_repaints, 1);

  dialogs.save_paths.push_back(dir.File("new.set"));
  ASSERT_TRUE(commands.GeoSave());
  const auto file = ReadBytes(dir.File("new.set"));
  ASSERT_EQ(file.size(), 396998u);
  // The whole file is zero apart from the tileset name and the editor state. Byte 396738 holds the
  // name's length (11 for "dungeon.qts"), the name's bytes follow, and the last three bytes hold
  // position, section and layer.
  std::vector<unsigned char> expected(396998, 0);
  expected[396738] = 11;
  std::copy_n("dungeon.qts", 11, expected.begin() + 396739);
  expected[396995] = 1;
  expected[396996] = 1;
  expected[396997] = 8;
  EXPECT_EQ(file, expected);
  EXPECT_EQ(display.generate_enabled, true);
  EXPECT_EQ(commands.MapletSetFileName(), dir.File("new.set"));
  ASSERT_EQ(dialogs.save_requests.size(), 1u);
  EXPECT_EQ(dialogs.save_requests[0].filter, "Quillmarch Pro Maplet Sets (*.set)|*.set");
  EXPECT_EQ(dialogs.save_requests[0].default_extension, "set");
}

TEST_F(MapletSetCommandsTest, ClearStoresTheTilesetNameAsWindows1252) {
  // The UTF-8 é (C3 A9) is stored as the single Windows-1252 byte E9.
  tilesets.loaded = "Caf\xC3\xA9.qts";  // as the file system spells it
  commands.ClearMapletSet();
  EXPECT_EQ(set.SetTilesetName(), "Caf\xE9.qts");
  tilesets.loaded = std::string(300, 't');
  commands.ClearMapletSet();
  // A 300-character name is cut to 255, the most a one-byte length can describe.
  EXPECT_EQ(set.SetTilesetName(), std::string(255, 't'));
}

TEST_F(MapletSetCommandsTest, NewKeepsTheRememberedFile) {
  const std::string path = WriteSet("a.set", "default.qts");
  ASSERT_TRUE(commands.LoadMapletSet(path));
  commands.GeoNew();
  EXPECT_EQ(commands.MapletSetFileName(), path);
  // New turns off "Generate Random Map" even though a file is still remembered.
  EXPECT_FALSE(commands.GenerateRandomMapEnabled());
}

// The set brings its own tileset unless the loaded one has the same name up to the
// case of its ASCII letters.
TEST_F(MapletSetCommandsTest, LoadSwitchesTilesetOnlyForAnotherName) {
  struct Case {
    const char* loaded;
    const char* in_set;  // Windows-1252, as stored
    std::optional<std::string> expected_load;
  };
  const Case cases[] = {
      {"Dungeon.qts", "DUNGEON.QTS", std::nullopt},
      {"dungeon.qts", "dungeon.qts", std::nullopt},
      {"dungeon.qts", "caves.qts", "caves.qts"},
      {"dungeon.qts", "", ""},  // the default tileset
      {"default.qts", "", ""},
      {"Caf\xC3\xA9.qts", "CAF\xC9.QTS", "CAF\xC3\x89.QTS"},  // only ASCII letters fold
      {"Caf\xC3\xA9.qts", "caf\xE9.QTS", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.loaded) + " / " + c.in_set);
    tilesets.loaded = c.loaded;
    tilesets.loads.clear();
    ASSERT_TRUE(commands.LoadMapletSet(WriteSet("t.set", c.in_set)));
    if (c.expected_load) {
      EXPECT_EQ(tilesets.loads, std::vector<std::string>{*c.expected_load});
    } else {
      EXPECT_TRUE(tilesets.loads.empty());
    }
  }
}

TEST_F(MapletSetCommandsTest, LoadRestoresTheEditorsMapletFromTheFile) {
  struct Case {
    int stored_position, stored_section;
    Selection shown;
  };
  // Out-of-range bytes fall back to entry 1 for position and section separately; e.g. 255/3 is
  // shown as 1/3. Load passes no layer to the editor.
  const Case cases[] = {
      {9, 4, {9, 4, std::nullopt}},
      {1, 9, {1, 9, std::nullopt}},
      {0, 10, {1, 1, std::nullopt}},  // damaged: the first entries
      {255, 3, {1, 3, std::nullopt}},
  };
  for (const Case& c : cases) {
    display.selections.clear();
    ASSERT_TRUE(commands.LoadMapletSet(
        WriteSet("e.set", "default.qts", c.stored_position, c.stored_section)));
    EXPECT_EQ(display.selections, std::vector<Selection>{c.shown}) << c.stored_position;
  }
  EXPECT_EQ(display.generate_enabled, true);
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(MapletSetCommandsTest, AShortFileChangesOnlyTheBytesItHolds) {
  set = testing::MarkedSet();
  const MapletSet before = set;
  const std::vector<unsigned char> hundred(100, 0x5A);
  WriteBytes(dir.File("short.set"), hundred);
  // A 100-byte file counts as a successful load: its bytes replace the first 100, and the rest of
  // the set is kept.
  ASSERT_TRUE(commands.LoadMapletSet(dir.File("short.set")));
  EXPECT_TRUE(dialogs.errors.empty());
  const auto bytes = set.Bytes();
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + 100, [](auto b) { return b == 0x5A; }));
  EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.end(), before.Bytes().begin() + 100));
  EXPECT_EQ(display.generate_enabled, true);
}

TEST_F(MapletSetCommandsTest, AFileThatCannotBeOpenedChangesNothingButTheRememberedName) {
  set = testing::MarkedSet();
  const MapletSet before = set;
  const std::string missing = dir.File("missing.set");
  EXPECT_FALSE(commands.LoadMapletSet(missing));
  ASSERT_EQ(dialogs.errors.size(), 1u);
  // rfind with start 0 checks that the message begins with the quoted path.
  EXPECT_EQ(dialogs.errors[0].rfind("Cannot open file \"" + missing + "\". ", 0), 0u)
      << dialogs.errors[0];
  EXPECT_TRUE(std::equal(set.Bytes().begin(), set.Bytes().end(), before.Bytes().begin()));
  // The name is remembered before the read fails.
  EXPECT_EQ(commands.MapletSetFileName(), missing);
  EXPECT_FALSE(display.generate_enabled.has_value());
  EXPECT_TRUE(tilesets.loads.empty());
  EXPECT_TRUE(display.selections.empty());
}

// A set on a read-only medium or shared from another user's folder opens all the
// same: nothing is ever written through the file that was read.
TEST_F(MapletSetCommandsTest, ASetFileIsOpenedForReadingOnly) {
  std::string path = WriteSet("ro.set", "default.qts", 6, 2);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  std::size_t expected_size = kMapletSetBytes;
  // If the file opens for writing anyway, as it does for root, the permission change proves
  // nothing. The test then uses a readable kernel file that cannot be written, or is skipped.
  if (const int fd = ::open(path.c_str(), O_RDWR); fd >= 0) {
    // Root may write any file; a kernel file it cannot write shows the same.
    ::close(fd);
    path = "/sys/devices/system/cpu/possible";
    const int sys_fd = ::open(path.c_str(), O_RDWR);
    if (sys_fd >= 0 || ::access(path.c_str(), R_OK) != 0) {
      if (sys_fd >= 0) ::close(sys_fd);
      GTEST_SKIP() << "no file here is readable but not writable";
    }
    // The kernel file is not a set, so the position check below is only made for the fixture file.
    expected_size = 0;
  }
  EXPECT_TRUE(commands.LoadMapletSet(path));
  EXPECT_TRUE(dialogs.errors.empty()) << dialogs.errors[0];
  EXPECT_EQ(display.generate_enabled, true);
  if (expected_size == kMapletSetBytes) {
    EXPECT_EQ(set.EditorPosition(), 6);
  }
}

TEST_F(MapletSetCommandsTest, OpenLoadsTheChosenFileAndCancelChangesNothing) {
  const std::string path = WriteSet("chosen.set", "default.qts", 3, 7);
  // A nullopt path cancels the open dialog. The fresh set stays all zero, and no name is
  // remembered.
  dialogs.open_paths.push_back(std::nullopt);
  commands.GeoOpen();
  EXPECT_TRUE(std::all_of(set.Bytes().begin(), set.Bytes().end(), [](auto b) { return b == 0; }));
  EXPECT_EQ(commands.MapletSetFileName(), "");
  EXPECT_FALSE(display.generate_enabled.has_value());

  dialogs.open_paths.push_back(path);
  commands.GeoOpen();
  EXPECT_EQ(commands.MapletSetFileName(), path);
  EXPECT_EQ(SetFile(set), ReadBytes(path));
  EXPECT_EQ(display.generate_enabled, true);
  ASSERT_EQ(dialogs.open_requests.size(), 2u);
  EXPECT_EQ(dialogs.open_requests[1].filter, "Quillmarch Pro Maplet Sets (*.set)|*.set");
}

// Where Save writes: the chosen file, else the remembered one, else nowhere.
TEST_F(MapletSetCommandsTest, SaveGoesToTheChosenOrRememberedFile) {
  struct Case {
    bool remembered;
    std::optional<std::string> chosen;
    std::optional<std::string> written;  // nothing written when empty
  };
  const Case cases[] = {
      {false, std::nullopt, std::nullopt},
      {true, std::nullopt, "remembered.set"},
      {true, "chosen.set", "chosen.set"},
      {false, "chosen.set", "chosen.set"},
  };
  // Each case builds its own directory, set, dialogs and display, so files and remembered names
  // cannot leak between cases; only the tileset fake is shared.
  for (const Case& c : cases) {
    TempDir case_dir;
    MapletSet case_set = testing::MarkedSet();
    FakeDialogs case_dialogs;
    FakeSetDisplay case_display;
    MapletSetCommands save{case_set, {case_dialogs, case_dialogs, tilesets, case_display}};
    if (c.remembered) {
      const std::string path = case_dir.File("remembered.set");
      WriteBytes(path, std::vector<unsigned char>(10, 1));
      // A remembered file comes only from a load.
      ASSERT_TRUE(save.LoadMapletSet(path));  // a 10-byte file: only those bytes change
      // Cleared so that what is checked below shows only the save's effect on the menu state.
      case_display.generate_enabled.reset();
    }
    case_dialogs.save_paths.push_back(c.chosen ? std::optional(case_dir.File(*c.chosen))
                                               : std::nullopt);
    EXPECT_EQ(save.GeoSave(), c.written.has_value());
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(case_dir.Path())) {
      // Names starting with a dot are not counted.
      if (entry.path().filename().string()[0] != '.') ++files;
    }
    if (c.written) {
      EXPECT_EQ(ReadBytes(case_dir.File(*c.written)), SetFile(case_set));
      EXPECT_EQ(save.MapletSetFileName(), case_dir.File(*c.written));
      EXPECT_EQ(case_display.generate_enabled, true);
      // Saving to a chosen file leaves the remembered file on disk, so that case counts two files.
      EXPECT_EQ(files, c.remembered && *c.written != "remembered.set" ? 2u : 1u);
    } else {
      EXPECT_EQ(files, 0u);
      EXPECT_EQ(save.MapletSetFileName(), "");
      EXPECT_FALSE(case_display.generate_enabled.has_value()) << "the menu state changed";
    }
  }
}

TEST_F(MapletSetCommandsTest, AFailedSaveIsShownAndLosesNothing) {
  const std::string path = WriteSet("kept.set", "default.qts");
  ASSERT_TRUE(commands.LoadMapletSet(path));
  const auto on_disk = ReadBytes(path);
  commands.GeoNew();  // "Generate Random Map" off, the remembered file kept
  // Cleared after New so a failed save can be seen not to switch the menu on.
  display.generate_enabled.reset();

  // The directory does not exist, so the file cannot be created.
  const std::string bad = dir.File("no/such/dir/new.set");
  dialogs.save_paths.push_back(bad);
  EXPECT_FALSE(commands.GeoSave());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_EQ(dialogs.errors[0].rfind("Cannot create file \"" + bad + "\". ", 0), 0u)
      << dialogs.errors[0];
  // The earlier name is still remembered, and that file's bytes are unchanged.
  EXPECT_EQ(commands.MapletSetFileName(), path);
  EXPECT_FALSE(display.generate_enabled.has_value());
  EXPECT_EQ(ReadBytes(path), on_disk);
}

// The unsaved-edits flag: what ends it and what must not.
TEST_F(MapletSetCommandsTest, EditsStayUnsavedUntilTheSetIsSavedOrReplaced) {
  EXPECT_FALSE(commands.Modified());
  const std::string path = WriteSet("flag.set", "default.qts");
  const struct {
    const char* name;
    std::function<void()> step;
    bool still_modified;
  } cases[] = {
      {"a save",
       [&] {
         dialogs.save_paths.push_back(dir.File("saved.set"));
         commands.GeoSave();
       },
       false},
      {"a failed save",
       [&] {
         dialogs.save_paths.push_back(dir.File("no/dir/x.set"));
         commands.GeoSave();
       },
       true},
      {"a load", [&] { commands.LoadMapletSet(path); }, false},
      {"a failed load", [&] { commands.LoadMapletSet(dir.File("missing.set")); }, true},
      {"an empty set", [&] { commands.ClearMapletSet(); }, false},
  };
  for (const auto& c : cases) {
    // Each step starts from a modified set, so only that step decides the flag.
    commands.MarkModified();
    c.step();
    EXPECT_EQ(commands.Modified(), c.still_modified) << c.name;
    // No question is asked on the way: the callers ask first.
    EXPECT_TRUE(dialogs.questions.empty()) << c.name;
  }
  // The flag is never written: a modified set saves the same bytes as a clean one.
  commands.MarkModified();
  dialogs.save_paths.push_back(dir.File("modified.set"));
  ASSERT_TRUE(commands.GeoSave());
  EXPECT_EQ(ReadBytes(dir.File("modified.set")), SetFile(set));
}

TEST_F(MapletSetCommandsTest, StartUpLoadsTheDefaultSetWhenThereIsOne) {
  // Without one the set is empty and "Generate Random Map" stays off.
  commands.LoadDefaultMapletSet(dir.Path());
  EXPECT_EQ(display.generate_enabled, false);
  EXPECT_EQ(commands.MapletSetFileName(), "");
  EXPECT_EQ(set.SetTilesetName(), "default.qts");
  EXPECT_EQ(set.EditorLayer(), kAutoLayering);

  std::filesystem::create_directory(dir.File("Maplets"));
  // Writing Maplets/default.set under the same folder makes the second call load it and remember
  // its path.
  const std::string path = WriteSet("Maplets/default.set", "default.qts", 2, 5);
  commands.LoadDefaultMapletSet(dir.Path());
  EXPECT_EQ(display.generate_enabled, true);
  EXPECT_EQ(commands.MapletSetFileName(), path);
  EXPECT_EQ(SetFile(set), ReadBytes(path));
  EXPECT_EQ(display.selections.back(), (Selection{2, 5, std::nullopt}));
  EXPECT_TRUE(dialogs.errors.empty());
}

TEST(AsciiUpperTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiUpper("abz-AZ_09.qts"), "ABZ-AZ_09.QTS");
  // Byte E9 lies outside ASCII, so it is left unchanged.
  EXPECT_EQ(AsciiUpper("caf\xE9"), "CAF\xE9");
}

}  // namespace
}  // namespace qm
