/*
 * Checks how the stored pair "LevelNumber" and "LevelNumberFake" decides which template M_Level
 * builds and which number is displayed, and how completion, retry and next level treat that pair.
 * A test seeds the store, builds a scene whose hub raises GameCreate on the first frame, and steps
 * the engine past the half-second wait before it looks at the level. Later events are raised by
 * hand on the hub's static events. The two tests that use raw SQL swap the fixture's in-memory
 * store for a database on disk, which a second connection can fill or obstruct.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/game_fixture.h"
#include "core/level_index.h"
#include "core/level_templates.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "platform/data/prefs.h"
#include "puzzle/level.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

using testing::GameTest;
using testing::LevelTemplates;

class LevelProgressionTest : public GameTest {
 protected:
  // A scene with the hub and M_Level; the hub raises GameCreate on the first frame.
  M_Level* MakeScene(int templateCount) {
    engine->CreateObject("M_Game")->AddComponent<M_Observer>();
    // Seed the store before this call: M_Level settles both stored numbers while it is being
    // created, before a frame has run. The templates go in through the setup step, so they are
    // there by then.
    return Make<M_Level>("M_Level", [&](M_Level& m) { m.LevelPrefabs = LevelTemplates(templateCount); });
  }
  std::vector<GameObject*> Levels() const {
    std::vector<GameObject*> levels;
    // Roots already marked for destruction are left out, so that a level on its way out is not
    // counted beside its replacement.
    for (GameObject* root : engine->Roots())
      if (root->GetComponent<Level>() && !root->Destroying()) levels.push_back(root);
    return levels;
  }
  std::string CurrentTemplate(M_Level* m) const {
    return m->CurrentLevel ? m->CurrentLevel->Object().Name() : std::string("none");
  }
};

TEST_F(LevelProgressionTest, AFirstRunStoresBothNumbersAndBuildsTheFirstTemplate) {
  M_Level* m = MakeScene(3);
  // Read before any frame, and with -1 as the default, so a stored 0 can be told from a key that
  // was never written.
  EXPECT_EQ(prefs->GetInt("LevelNumber", -1), 0);
  EXPECT_EQ(prefs->GetInt("LevelNumberFake", -1), 0);
  EXPECT_TRUE(m->IsTutorialLevel());
  Frames(1);
  EXPECT_EQ(CurrentTemplate(m), "none");  // the creation waits half a second first
  Advance(0.5f);
  EXPECT_EQ(CurrentTemplate(m), "Level_0");
}

TEST_F(LevelProgressionTest, StoredNumbersChooseTheTemplateAndTheDisplayedNumber) {
  // The template is the real number wrapped by the template count: 12 with 12 templates gives 0,
  // while the displayed number stays 12. The tutorial flag does not follow the template, since 0
  // and 12 both build Level_0 and only 0 is a tutorial.
  struct Case {
    int levelNumber;
    std::optional<int> fake;
    int templates;
    std::string expectedTemplate;
    int expectedFake;
    bool tutorial;
  };
  const Case cases[] = {
      {7, std::nullopt, 12, "Level_7", 7, false},  // no displayed number yet: shows the real one
      {12, 12, 12, "Level_0", 12, false},          // wraps to the first template, no tutorial
      {3, 0, 12, "Level_3", 3, true},              // a stored 0 counts as absent
      {9, 5, 12, "Level_9", 5, false},             // a real number ahead of the displayed one
      {-1, 0, 3, "Level_0", 0, true},              // a tampered negative save starts over at 0
      {INT_MIN, -2, 3, "Level_0", 0, true},
      {-3, 7, 12, "Level_7", 7, false},            // a tampered real number follows the displayed one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelNumber);
    engine.reset();  // the old engine goes first, so the new one becomes the current one
    engine = std::make_unique<Engine>();
    // The same store serves every case, so it is wiped; otherwise a case without a displayed
    // number could meet the one an earlier case left.
    prefs->DeleteAll();
    prefs->SetInt("LevelNumber", c.levelNumber);
    if (c.fake) prefs->SetInt("LevelNumberFake", *c.fake);
    M_Level* m = MakeScene(c.templates);
    // Covers the frame that raises GameCreate and the half-second wait after it, with a few frames
    // to spare.
    Advance(0.6f);
    EXPECT_EQ(CurrentTemplate(m), c.expectedTemplate);
    EXPECT_EQ(prefs->GetInt("LevelNumberFake"), c.expectedFake);
    EXPECT_EQ(m->IsTutorialLevel(), c.tutorial);
  }
}

// Writes down every announcement of the displayed number.
class FakeNumberLabel : public Component {
 public:
  std::vector<std::pair<int, std::string>> seen;

 protected:
  void OnCreated() override { M_Level::FakeLevelNumberChanged.Add(this, &FakeNumberLabel::Changed); }
  // The event is static and outlives the engine, so the handler has to go with the component; a
  // later announcement would otherwise be sent to a destroyed label.
  void OnDestroyed() override { M_Level::FakeLevelNumberChanged.Remove(this, &FakeNumberLabel::Changed); }

 private:
  void Changed(int number, std::string text) { seen.emplace_back(number, std::move(text)); }
};

TEST_F(LevelProgressionTest, CompletionAdvancesBothNumbersAndAnnouncesTheDisplayedOneTwice) {
  prefs->SetInt("LevelNumber", 3);
  prefs->SetInt("LevelNumberFake", 3);
  MakeScene(12);
  auto* label = engine->CreateObject("Label")->AddComponent<FakeNumberLabel>();
  // Raised before any frame has run, so advancing the numbers does not depend on a level having
  // been built.
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  EXPECT_EQ(prefs->GetInt("LevelNumber"), 4);
  EXPECT_EQ(prefs->GetInt("LevelNumberFake"), 4);
  // The first announcement carries the number from before the step and the second the one after
  // it. The text counts from 1, so number 3 reads "Level 4".
  EXPECT_EQ(label->seen, (std::vector<std::pair<int, std::string>>{{3, "Level 4"}, {4, "Level 5"}}));
}

TEST_F(LevelProgressionTest, ANumberAtTheLargestIntStaysThereInsteadOfOverflowing) {
  prefs->SetInt("LevelNumber", INT_MAX);
  prefs->SetInt("LevelNumberFake", INT_MAX);
  M_Level* m = MakeScene(3);
  auto* label = engine->CreateObject("Label")->AddComponent<FakeNumberLabel>();
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  // A second increase, this time called directly, shows that the number also holds when it starts
  // from the limit again.
  m->LevelNumberIncrease();
  EXPECT_EQ(prefs->GetInt("LevelNumber"), INT_MAX);
  EXPECT_EQ(prefs->GetInt("LevelNumberFake"), INT_MAX);
  // The text is still the number plus one: 2147483647 + 1 no longer fits an int, so the sum has to
  // be made in a wider type.
  EXPECT_EQ(label->seen.back().second, "Level 2147483648");
}

TEST_F(LevelProgressionTest, RetryRebuildsTheSameTemplateWithoutGameCreate) {
  prefs->SetInt("LevelNumber", 1);
  M_Level* m = MakeScene(3);
  Advance(0.6f);
  GameObject* first = &m->CurrentLevel->Object();
  M_Observer::RaiseIfHandled(M_Observer::OnGameRetry);
  Advance(0.6f);
  // Has to stop the test on failure, because the next line reads element 0. The stored 1 is not
  // moved by a retry, so the rebuild comes to Level_1 again.
  ASSERT_EQ(Levels().size(), 1u);
  EXPECT_NE(Levels()[0], first);
  EXPECT_EQ(CurrentTemplate(m), "Level_1");
  EXPECT_EQ(prefs->GetInt("LevelNumber"), 1);
  EXPECT_TRUE(M_Observer::IsGameRetry);
  EXPECT_FALSE(M_Observer::IsGameCreate);
}

TEST_F(LevelProgressionTest, NextLevelBuildsTheTemplateThatCompletionMovedTo) {
  M_Level* m = MakeScene(3);
  Advance(0.6f);
  // Completion alone moves the number, from 0 to 1. If the next-level event advanced it as well,
  // Level_2 would be built below.
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  M_Observer::RaiseIfHandled(M_Observer::OnGameNextLevel);
  Advance(0.6f);
  EXPECT_EQ(CurrentTemplate(m), "Level_1");
  EXPECT_EQ(Levels().size(), 1u);
}

TEST_F(LevelProgressionTest, TwoCreationRequestsInARowLeaveExactlyOneLevel) {
  M_Level* m = MakeScene(3);
  Frames(1);  // the hub's GameCreate
  // Arrives while the hub's own request is still in its half-second wait. The 0.6 s that follow
  // are long enough for both waits to end, so a request that was not dropped or replaced would
  // show up as a second level.
  M_Observer::RaiseIfHandled(M_Observer::OnGameCreate);
  Advance(0.6f);
  ASSERT_EQ(Levels().size(), 1u);
  EXPECT_EQ(Levels()[0], &m->CurrentLevel->Object());
}

TEST_F(LevelProgressionTest, NoTemplatesIsASetupErrorThatLosesNothing) {
  prefs->SetInt("LevelNumber", 4);
  // Stands outside the try block, so the error must come out of a frame, when the level is due,
  // and not out of creating M_Level.
  MakeScene(0);
  try {
    Advance(0.6f);
    FAIL() << "no setup error";
  } catch (const SetupError& e) {
    EXPECT_STREQ(e.what(), "M_Level has no LevelPrefabs");
  }
  EXPECT_EQ(prefs->GetInt("LevelNumber"), 4);
}

// A tampered negative number is repaired together with the other one, in the same write, so that
// the two never stay apart; the one warning says where play goes on.
// No play stores a negative number or one that is no 32-bit integer: such a save was tampered with.
// The two numbers are repaired together in the creation's one write, with one warning of the repair.
TEST_F(LevelProgressionTest, FaultyStoredNumbersAreRepairedTogetherWithOneTrueWarning) {
  struct Case {
    // Pasted into the INSERT as they are, so text brings its own quotes: 'abc' is stored as text,
    // 1.5 as a fraction, and 2147483648 as an integer one past the 32-bit limit.
    const char *real, *fake;  // SQL values stored under "LevelNumber" and "LevelNumberFake"
    int repaired;             // both numbers afterwards
    const char* warning;
  };
  // A faulty number takes the value of the sound one, whichever of the two that is; only when both
  // are faulty do they become 0. With a real 4 and a displayed 'abc', both end at 4, Level_4 is
  // built and the text reads "Level 5".
  const Case cases[] = {
      {"-2147483648", "-2", 0,
       "settings store: \"LevelNumber\" -2147483648 is negative, and \"LevelNumberFake\" -2 is negative; both are "
       "set to 0, and play goes on at Level 1"},
      {"-3", "7", 7,
       "settings store: \"LevelNumber\" -3 is negative; it is set to the displayed number, 7, and play goes on at "
       "Level 8"},
      {"-1", "0", 0,
       "settings store: \"LevelNumber\" -1 is negative; it is set to the displayed number, 0, and play goes on at "
       "Level 1"},
      {"7", "-2", 7,
       "settings store: \"LevelNumberFake\" -2 is negative; it is set to the real number, 7, and play goes on at "
       "Level 8"},
      {"'abc'", "7", 7,
       "settings store: \"LevelNumber\" abc is not a 32-bit integer; it is set to the displayed number, 7, and play "
       "goes on at Level 8"},
      {"2147483648", "7", 7,
       "settings store: \"LevelNumber\" 2147483648 is not a 32-bit integer; it is set to the displayed number, 7, "
       "and play goes on at Level 8"},
      {"1.5", "7", 7,
       "settings store: \"LevelNumber\" 1.5 is not a 32-bit integer; it is set to the displayed number, 7, and play "
       "goes on at Level 8"},
      {"4", "'abc'", 4,
       "settings store: \"LevelNumberFake\" abc is not a 32-bit integer; it is set to the real number, 4, and play "
       "goes on at Level 5"},
      {"'abc'", "-9999999999", 0,
       "settings store: \"LevelNumber\" abc is not a 32-bit integer, and \"LevelNumberFake\" -9999999999 is not a "
       "32-bit integer; both are set to 0, and play goes on at Level 1"},
  };
  const auto dir = testing::UniqueTempDir("rulo-repair");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    engine.reset();
    engine = std::make_unique<Engine>();
    // Both references to the previous store are let go before its folder is deleted, so that they
    // do not keep the database open.
    Prefs::SetCurrent(nullptr);
    prefs.reset();
    std::filesystem::remove_all(dir);
    // Writing an unrelated key makes the database file and its table exist with neither level
    // number in it, so the INSERT below meets no existing row. The store is a temporary and is
    // released at the end of this statement.
    Prefs::Open(dir.string())->SetInt("TotalMoney", 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &db), SQLITE_OK);
    // Names no columns, so it relies on the table holding just the key and the value, in that
    // order.
    const std::string sql = std::string("INSERT INTO prefs VALUES('LevelNumber', ") + c.real + "), ('LevelNumberFake', " +
                            c.fake + ")";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    prefs = Prefs::Open(dir.string());
    Prefs::SetCurrent(prefs);
    logLines.clear();

    M_Level* m = MakeScene(12);
    auto* label = engine->CreateObject("Label")->AddComponent<FakeNumberLabel>();
    // The label was added after M_Level and missed anything announced during creation, so the
    // number is announced again. The exact match on the log below also means that this adds no
    // second warning.
    M_Level::RefreshInvoke();
    EXPECT_EQ(logLines, std::vector<std::string>{c.warning});
    EXPECT_EQ(label->seen, (std::vector<std::pair<int, std::string>>{{c.repaired, LevelText(c.repaired)}}));
    Advance(0.6f);
    EXPECT_EQ(CurrentTemplate(m), "Level_" + std::to_string(c.repaired));
    // Both advance together from there on, and the next start reads them whole.
    M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
    engine.reset();
    prefs = Prefs::Open(dir.string());
    EXPECT_EQ(prefs->GetInt("LevelNumber"), c.repaired + 1);
    EXPECT_EQ(prefs->GetInt("LevelNumberFake"), c.repaired + 1);
    EXPECT_FALSE(prefs->NotAnInteger("LevelNumber") || prefs->NotAnInteger("LevelNumberFake"));
  }
  Prefs::SetCurrent(nullptr);
  prefs.reset();
  std::filesystem::remove_all(dir);
}

// A completion writes both numbers or neither: here the store refuses the second one.
TEST_F(LevelProgressionTest, CompletionNeverSplitsTheStoredNumbers) {
  const auto dir = testing::UniqueTempDir("rulo-split");
  prefs = Prefs::Open(dir.string());
  Prefs::SetCurrent(prefs);
  // Both rows must exist before the completion, because the trigger below fires on an UPDATE and
  // not on a first INSERT.
  prefs->SetInt("LevelNumber", 3);
  prefs->SetInt("LevelNumberFake", 3);
  MakeScene(12);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &db), SQLITE_OK);
  // ABORT undoes only the statement that failed. If the two numbers are written by separate
  // statements, the first returns to 3 only when the transaction around them is rolled back.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE UPDATE ON prefs WHEN NEW.key = 'LevelNumberFake' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END", nullptr, nullptr, nullptr), SQLITE_OK);
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  sqlite3_stmt* stmt = nullptr;
  // Read through the second connection, so the check sees what the database holds and not what the
  // store object reports. The inner query sorts the keys to give the joined text a fixed order.
  sqlite3_prepare_v2(db, "SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM prefs ORDER BY key)", -1,
                     &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "LevelNumber=3 LevelNumberFake=3");
  // The statement is finalized first, because sqlite3_close refuses to close a connection that
  // still has one open.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  Prefs::SetCurrent(nullptr);
  prefs.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rulo
