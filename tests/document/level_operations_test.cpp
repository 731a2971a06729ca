/*
 * Tests the level operations on a MapDocument: add, insert, delete, move, step, select, level
 * properties and layer names, each of which also refreshes a fake view. SetUp runs NewMap, so
 * every test begins with one level, "Level 1", with ID 1. AddUpTo appends levels the way the Level
 * menu does. Titles lists the titles in document order, so tests can compare it with the view's
 * list. DeleteLevel asks its question only when it is given a dialogs pointer; a nullptr deletes
 * without asking.
 */
#include "document/level_operations.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "document/document_commands.h"
#include "testing/document_fakes.h"

namespace qm {
namespace {

using testing::FakeDialogs;
using testing::FakeView;

class LevelOperationsTest : public ::testing::Test {
 protected:
  // The temporary DocumentCommands lives only for this statement; only its effect on doc is
  // needed.
  void SetUp() override { DocumentCommands(doc, {dialogs, dialogs, view}).NewMap(); }

  // Levels "Level 1" .. "Level n" made by Add, as the Level menu makes them.
  void AddUpTo(int n) {
    while (doc.LevelCount() < n) AddLevel(doc, view);
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (const auto& level : doc.LevelList()) titles.push_back(level->Title());
    return titles;
  }

  FakeDialogs dialogs;
  FakeView view;
  MapDocument doc;
};

TEST_F(LevelOperationsTest, AddAppendsNumberedLevelsAndMakesThemCurrent) {
  AddUpTo(3);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Level 1", "Level 2", "Level 3"}));
  EXPECT_EQ(doc.CurrentLevel(), 2);
  EXPECT_EQ(doc.Current().LevelID(), 3);
  EXPECT_EQ(doc.Current().ShowHidden(), 1);
  EXPECT_EQ(view.titles, Titles());
  EXPECT_EQ(view.selected, 2);
  EXPECT_TRUE(doc.Modified()) << "a new level is saved with the map";

  // IDs are never reused: delete level 3, and the next one is 4.
  ASSERT_TRUE(DeleteLevel(doc, view, nullptr));
  AddLevel(doc, view);
  EXPECT_EQ(doc.Current().Title(), "Level 4");
  EXPECT_EQ(doc.Current().LevelID(), 4);
}

// The ID counter holds 16 bits: 65535 plus one wraps to 0, and the title follows that ID, giving
// "Level 0".
TEST_F(LevelOperationsTest, LevelIdCounterWrapsAfter65535) {
  doc.Header().SetLastLevelID(65535);
  AddLevel(doc, view);
  EXPECT_EQ(doc.Current().LevelID(), 0);
  EXPECT_EQ(doc.Current().Title(), "Level 0");
  EXPECT_EQ(doc.Header().LastLevelID(), 0);
}

TEST_F(LevelOperationsTest, InsertGoesBeforeTheCurrentLevel) {
  AddUpTo(3);
  doc.SetCurrentLevel(2);
  // The new level, with ID 4, takes index 2, and "Level 3" moves to index 3. The new level becomes
  // current, so the current index stays 2.
  InsertLevel(doc, view);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Level 1", "Level 2", "Level 4", "Level 3"}));
  EXPECT_EQ(doc.CurrentLevel(), 2);
  EXPECT_EQ(view.selected, 2);
  EXPECT_TRUE(doc.Modified());
}

// A map that grew past the levels a map file may hold could be saved but never
// opened again: Add and Insert stop at the limit and leave everything as it was.
TEST_F(LevelOperationsTest, AddAndInsertStopAtTheLevelLimit) {
  // Lowers the limit to 3 so the test needs only three levels instead of kMaxLevels.
  doc.SetLevelLimit(3);
  AddUpTo(3);
  doc.SetCurrentLevel(1);
  doc.SetModified(false);
  const int last_id = doc.Header().LastLevelID();
  // Both operations must throw UserError. They must leave the titles, the current level, the ID
  // counter and the modified flag as they were.
  for (auto* operation : {&AddLevel, &InsertLevel}) {
    try {
      operation(doc, view);
      ADD_FAILURE() << "a level past the limit was made";
    } catch (const UserError& refused) {
      EXPECT_STREQ(refused.what(), "This map already has 3 levels, the most a map may have");
    }
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Level 1", "Level 2", "Level 3"}));
    EXPECT_EQ(doc.CurrentLevel(), 1);
    EXPECT_EQ(doc.Header().LastLevelID(), last_id) << "the ID counter moves only for a new level";
    EXPECT_FALSE(doc.Modified());
  }
  // Once a level is deleted there is room again, and Insert brings the count back up to the limit.
  ASSERT_TRUE(DeleteLevel(doc, view, nullptr));
  InsertLevel(doc, view);
  EXPECT_EQ(doc.LevelCount(), 3);
  EXPECT_EQ(LevelLimitMessage(kMaxLevels), "This map already has 4096 levels, the most a map may have");
}

// Deleting index 1 out of five leaves the last index (3) current, not the neighbour of the deleted
// level.
TEST_F(LevelOperationsTest, DeleteLeavesTheLastLevelCurrent) {
  AddUpTo(5);
  doc.SetCurrentLevel(1);
  doc.SetModified(false);
  dialogs.yes_no = {true};
  ASSERT_TRUE(DeleteLevel(doc, view, &dialogs));
  EXPECT_EQ(dialogs.questions, std::vector<std::string>{"Remove Current Level.  Are You Sure?"});
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Level 1", "Level 3", "Level 4", "Level 5"}));
  EXPECT_EQ(doc.CurrentLevel(), 3);
  EXPECT_EQ(view.selected, 3);
  EXPECT_TRUE(doc.Modified());
}

TEST_F(LevelOperationsTest, DeleteRefusesTheLastLevelAndHonoursNo) {
  // With a single level, nothing is asked and nothing is deleted.
  EXPECT_FALSE(DeleteLevel(doc, view, &dialogs));
  EXPECT_TRUE(dialogs.questions.empty()) << "one level: nothing is asked";
  AddUpTo(2);
  doc.SetModified(false);
  dialogs.yes_no = {false};
  EXPECT_FALSE(DeleteLevel(doc, view, &dialogs));
  EXPECT_EQ(doc.LevelCount(), 2);
  EXPECT_FALSE(doc.Modified()) << "nothing was deleted";
}

TEST_F(LevelOperationsTest, MovesAndStepsStopAtTheEnds) {
  AddUpTo(3);
  const struct {
    const char* name;
    void (*op)(MapDocument&, MapViewHost&);
    int from;
    std::vector<std::string> titles;
    int current;
    bool modified;  // the saved order changed
  } cases[] = {
      {"move up", MoveLevelUp, 1, {"Level 2", "Level 1", "Level 3"}, 0, true},
      {"move up at top", MoveLevelUp, 0, {"Level 1", "Level 2", "Level 3"}, 0, false},
      {"move down", MoveLevelDown, 1, {"Level 1", "Level 3", "Level 2"}, 2, true},
      {"move down at bottom", MoveLevelDown, 2, {"Level 1", "Level 2", "Level 3"}, 2, false},
      {"up one level", PreviousLevel, 1, {"Level 1", "Level 2", "Level 3"}, 0, false},
      {"up at top", PreviousLevel, 0, {"Level 1", "Level 2", "Level 3"}, 0, false},
      {"down one level", NextLevel, 1, {"Level 1", "Level 2", "Level 3"}, 2, false},
      {"down at bottom", NextLevel, 2, {"Level 1", "Level 2", "Level 3"}, 2, false},
  };
  // The same three levels are reused across cases. A bubble sort on the titles restores their
  // order: "Level 1" < "Level 2" < "Level 3" compare correctly as strings. Only moves mark the map
  // modified, because the saved order changes; stepping changes only which level is current.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Put the levels back in order.
    doc.SetCurrentLevel(0);
    while (Titles() != std::vector<std::string>{"Level 1", "Level 2", "Level 3"}) {
      for (int i = 0; i + 1 < doc.LevelCount(); ++i) {
        if (Titles()[i] > Titles()[i + 1]) doc.SwapLevels(i, i + 1);
      }
    }
    doc.SetCurrentLevel(c.from);
    doc.SetModified(false);
    c.op(doc, view);
    EXPECT_EQ(Titles(), c.titles);
    EXPECT_EQ(doc.CurrentLevel(), c.current);
    EXPECT_EQ(doc.Modified(), c.modified);
  }
}

TEST_F(LevelOperationsTest, SelectIgnoresIndicesOutsideTheList) {
  AddUpTo(2);
  // Index 2 with two levels, and -1, lie outside 0..1 and leave level 0 current.
  SelectLevel(doc, view, 0);
  EXPECT_EQ(doc.CurrentLevel(), 0);
  SelectLevel(doc, view, 2);
  SelectLevel(doc, view, -1);
  EXPECT_EQ(doc.CurrentLevel(), 0);
}

TEST_F(LevelOperationsTest, LevelPropertiesApplyToTheCurrentLevelOnly) {
  AddUpTo(2);
  doc.SetCurrentLevel(0);
  LevelProperties values = ReadLevelProperties(doc.Current());
  EXPECT_EQ(values.title, "Level 1");
  EXPECT_TRUE(values.show_hidden);
  values.title = std::string(70, 't');
  values.layer_visible[2] = false;
  values.show_hidden = false;
  // The 70-character title is cut to 64. The layer switch and the show_hidden switch reach level 0
  // only, and false is stored as 0.
  ApplyLevelProperties(doc, view, values);

  EXPECT_EQ(doc.Level(0).Title(), std::string(64, 't'));
  EXPECT_FALSE(doc.Level(0).LayerVisible(2));
  EXPECT_TRUE(doc.Level(0).LayerVisible(3));
  EXPECT_EQ(doc.Level(0).ShowHidden(), 0);
  EXPECT_TRUE(doc.Level(1).LayerVisible(2));
  EXPECT_EQ(doc.Level(1).ShowHidden(), 1);
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(view.titles[0], std::string(64, 't'));
  EXPECT_EQ(view.selected, 0);
}

TEST_F(LevelOperationsTest, LayerNamesAreCutAndAChangeIsUnsavedWork) {
  std::array<std::string, kLayerCount> names;
  for (int i = 0; i < kLayerCount; ++i) names[i] = doc.Header().LayerName(i);
  // Writing back unchanged names leaves the modified flag clear. In the second call, the
  // 40-character name is cut to 32.
  ApplyLayerNames(doc, names);
  EXPECT_FALSE(doc.Modified()) << "the same names again change nothing";

  for (int i = 0; i < kLayerCount; ++i) names[i] = "Floor " + std::to_string(i);
  names[4] = std::string(40, 'w');
  ApplyLayerNames(doc, names);
  EXPECT_EQ(doc.Header().LayerName(0), "Floor 0");
  EXPECT_EQ(doc.Header().LayerName(4), std::string(32, 'w'));
  EXPECT_TRUE(doc.Modified());
}

}  // namespace
}  // namespace qm
