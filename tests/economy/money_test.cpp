/*
 * Exercises the money total through M_Money and checks it both in the settings store and in the
 * announced events. A test plays a new launch by calling FreshEngine, which keeps the store, and
 * then MakeMoney. What is stored before MakeMoney goes through the start's checks, while a value
 * stored after it bypasses them. The overflow test also calls the saturating arithmetic directly.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/m_observer.h"
#include "economy/economy_fixture.h"
#include "economy/money_math.h"
#include "platform/data/prefs.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

using testing::EconomyTest;
using Events = std::vector<std::string>;

TEST_F(EconomyTest, FirstRunWritesTheTotalAndAStoredTotalIsKept) {
  MakeMoney();
  EXPECT_TRUE(prefs->HasKey("TotalMoney"));
  // The default of -1 tells a stored 0 from a missing key.
  EXPECT_EQ(prefs->GetInt("TotalMoney", -1), 0);

  // The store survives the new engine, so the second M_Money meets an existing total as a later
  // launch would.
  FreshEngine();
  prefs->SetInt("TotalMoney", 250);
  MakeMoney();
  EXPECT_EQ(M_Money::TotalMoney(), 250);
}

// A tampered negative total would be kept and added to: it is clamped to 0 once, with one warning.
TEST_F(EconomyTest, ANegativeStoredTotalStartsAtZeroWithOneWarning) {
  for (const int tampered : {-5, INT_MIN}) {
    SCOPED_TRACE(tampered);
    FreshEngine();
    logLines.clear();
    prefs->SetInt("TotalMoney", tampered);
    M_Money* money = MakeMoney();
    EXPECT_EQ(prefs->GetInt("TotalMoney", -1), 0);
    // Comparing the whole log shows that there is one warning and no other line.
    EXPECT_EQ(logLines, std::vector<std::string>{"settings store: \"TotalMoney\" " + std::to_string(tampered) +
                                                 " is negative; it is set to 0"});
    // Adding to the repaired 0 gives 100; had -5 been kept, the sum would be 95.
    money->AddMoneyCollectedInTheGame(100);
    EXPECT_EQ(M_Money::TotalMoney(), 100);
  }
}

// A stored value that is no 32-bit integer (a tampered save) in any key of the economy reads as the
// default, and the next write of the key, from that default, leaves an integer in the file.
TEST_F(EconomyTest, StoredValuesThatAreNoIntegersReadAsTheDefaultAndAreRepairedByTheNextWrite) {
  struct Key {
    const char* name;
    std::function<int()> read;        // what the game reads
    std::function<void()> write;      // the game's next write of it
    int written;                      // stored afterwards
  };
  const auto dir = testing::UniqueTempDir("rulo-economy-values");
  M_Money* money = nullptr;
  M_Upgrade* upgrade = nullptr;
  // The lambdas capture the two pointers by reference because they are still null here and are set
  // anew in every round of the loop.
  const Key keys[] = {
      {"TotalMoney", [] { return M_Money::TotalMoney(); }, [&] { money->AddMoneyCollectedInTheGame(100); }, 100},
      {"Speed", [&] { return upgrade->GetLevel(UpgradeType::Speed); }, [&] { upgrade->LevelIncrease(UpgradeType::Speed); },
       1},
      {"IsHapticActive", [] { return M_Haptic::I()->IsHapticActive() ? 1 : 0; },
       [] { M_Haptic::I()->IsHapticActive(true); }, 1},
  };
  for (const Key& key : keys) {
    // These are SQL literals: a text, an integer one past INT_MAX, a fraction and a two-byte blob.
    for (const char* value : {"'abc'", "2147483648", "1.5", "X'0102'"}) {
      SCOPED_TRACE(std::string(key.name) + " " + value);
      // Both references to the old store are dropped before its folder is deleted, so that neither
      // keeps the removed database in use.
      Prefs::SetCurrent(nullptr);
      prefs.reset();
      std::filesystem::remove_all(dir);
      // Opened only so that settings.db and its prefs table exist; the raw INSERT below can then
      // store types that SetInt cannot write.
      Prefs::Open(dir.string())->SetInt("LevelNumber", 0);
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open((dir / "settings.db").c_str(), &db), SQLITE_OK);
      const std::string sql = std::string("INSERT INTO prefs VALUES('") + key.name + "', " + value + ")";
      ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
      prefs = Prefs::Open(dir.string());
      Prefs::SetCurrent(prefs);
      FreshEngine();
      money = MakeMoney();
      upgrade = MakeUpgrade();
      EXPECT_EQ(key.read(), 0);
      key.write();
      // The engine goes first and the store is opened again, so the checks below look at what was
      // saved rather than at the managers' state.
      engine.reset();
      prefs = Prefs::Open(dir.string());
      EXPECT_EQ(prefs->GetInt(key.name, -1), key.written);
      EXPECT_FALSE(prefs->NotAnInteger(key.name));
      EXPECT_FALSE(prefs->NotAnInteger("TotalMoney")) << "the total is written back at once";
    }
  }
  Prefs::SetCurrent(nullptr);
  prefs.reset();
  // The last round left the engine null, so the fixture gets a new one before its teardown.
  engine = std::make_unique<Engine>();
  std::filesystem::remove_all(dir);
}

TEST_F(EconomyTest, ADecreaseIsAnnouncedWhileTheStoreStillHoldsTheOldTotal) {
  M_Money* money = MakeMoney();
  money->SetTotalMoney(100);
  Listen();
  money->SetTotalMoney(40);
  money->SetTotalMoney(40);
  money->SetTotalMoney(90);
  // Going from 100 to 40 announces the decrease first, while 100 is still stored, and then the
  // change. Setting 40 again is no decrease but is still announced as a change, and the rise to 90
  // gives a change alone. The initial 100 is missing because listening began after it.
  EXPECT_EQ(events, (Events{"decrease, stored 100", "changed 40", "changed 40", "changed 90"}));
  EXPECT_EQ(prefs->GetInt("TotalMoney", 0), 90);
}

TEST_F(EconomyTest, CollectedMoneyReachesTheTotalAtOnceAndOnlyGameCreateResetsIt) {
  prefs->SetInt("TotalMoney", 1000);
  M_Money* money = MakeMoney();
  for (int i = 0; i < 3; ++i) money->AddMoneyCollectedInTheGame(100);
  EXPECT_EQ(money->MoneyCollectedInTheGame, 300);
  EXPECT_EQ(M_Money::TotalMoney(), 1300);

  M_Observer::RaiseIfHandled(M_Observer::OnGameRetry);
  M_Observer::RaiseIfHandled(M_Observer::OnGameNextLevel);
  // Retry and next level keep the 300 collected; only the create event below clears it, and the
  // total stays at 1300 throughout.
  EXPECT_EQ(money->MoneyCollectedInTheGame, 300);
  M_Observer::RaiseIfHandled(M_Observer::OnGameCreate);
  EXPECT_EQ(money->MoneyCollectedInTheGame, 0);
  EXPECT_EQ(M_Money::TotalMoney(), 1300);
}

TEST_F(EconomyTest, RefreshWithoutListenersChangesNothing) {
  MakeMoney();
  M_Money::RefreshInvoke();
  Listen();
  M_Money::RefreshInvoke();
  // A single entry shows that the refresh made before anyone listened was not kept and delivered
  // later.
  EXPECT_EQ(events, (Events{"changed 0"}));
}

// Money is a signed 32-bit integer: sums that would leave its range stop at its ends.
TEST_F(EconomyTest, AddingMoneySaturatesInsteadOfOverflowing) {
  struct Case {
    int total;
    int collected;
    int added;
    int wantTotal;
    int wantCollected;
  };
  // The first sum would pass INT_MAX by 90 and stops there, while the collected amount, counted
  // separately, reaches its plain 100. The last row shows that a negative total is added to as it
  // is: -50 + 100 = 50.
  const Case cases[] = {
      {INT_MAX - 10, 0, 100, INT_MAX, 100},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN + 5, 0, -100, INT_MIN, -100},
      {-50, 0, 100, 50, 100},
  };
  for (const Case& c : cases) {
    FreshEngine();
    M_Money* money = MakeMoney();
    prefs->SetInt("TotalMoney", c.total);  // after the start's repair of a negative total
    money->MoneyCollectedInTheGame = c.collected;
    money->AddMoneyCollectedInTheGame(c.added);
    EXPECT_EQ(M_Money::TotalMoney(), c.wantTotal) << c.total << " + " << c.added;
    EXPECT_EQ(money->MoneyCollectedInTheGame, c.wantCollected) << c.collected << " + " << c.added;
  }
  EXPECT_EQ(AddMoney(INT_MAX, 1), INT_MAX);
  EXPECT_EQ(SubtractMoney(INT_MIN, 1), INT_MIN);
  // The exact result, 2147483648, is one more than an int holds, and INT_MIN has no positive
  // counterpart, so subtracting by negating it first would overflow.
  EXPECT_EQ(SubtractMoney(0, INT_MIN), INT_MAX);
}

TEST_F(EconomyTest, AMissingMoneyObjectIsASetupError) {
  // The failed lookup must leave nothing behind: once the object is made, the same call finds it.
  EXPECT_THROW(M_Money::I(), SetupError);
  MakeMoney();
  EXPECT_NE(M_Money::I(), nullptr);
}

}  // namespace
}  // namespace rulo
