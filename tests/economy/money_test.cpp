/*
 * Checks how M_Money keeps the stored total, which events it raises as that total changes, and how
 * its sums behave at the ends of int. The total lives in prefs, while MoneyCollectedInTheGame is a
 * field of the manager, so FreshEngine keeps the first and loses the second. Tests that record
 * events call Listen after their setup, so that the list holds only the steps being checked.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/m_observer.h"
#include "economy/economy_fixture.h"
#include "economy/money_math.h"

namespace rulo {
namespace {

using testing::EconomyTest;
using Events = std::vector<std::string>;

TEST_F(EconomyTest, FirstRunWritesTheTotalAndAStoredTotalIsKept) {
  MakeMoney();
  EXPECT_TRUE(prefs->HasKey("TotalMoney"));
  EXPECT_EQ(prefs->GetInt("TotalMoney", -1), 0);

  FreshEngine();
  prefs->SetInt("TotalMoney", 250);
  MakeMoney();
  EXPECT_EQ(M_Money::TotalMoney(), 250);
}

// A tampered negative total would be kept and added to: it is clamped to 0 once, with one warning.
TEST_F(EconomyTest, ANegativeStoredTotalStartsAtZeroWithOneWarning) {
  for (const int tampered : {-5, INT_MIN}) {
    SCOPED_TRACE(tampered);
    // The repair happens when the manager is created, so each value needs a new one.
    FreshEngine();
    logLines.clear();
    prefs->SetInt("TotalMoney", tampered);
    M_Money* money = MakeMoney();
    EXPECT_EQ(prefs->GetInt("TotalMoney", -1), 0);
    // The whole log is compared, so a second warning or any other line fails the test.
    EXPECT_EQ(logLines, std::vector<std::string>{"settings store: \"TotalMoney\" " + std::to_string(tampered) +
                                                 " is negative; it is set to 0"});
    money->AddMoneyCollectedInTheGame(100);
    EXPECT_EQ(M_Money::TotalMoney(), 100);
  }
}

TEST_F(EconomyTest, ADecreaseIsAnnouncedWhileTheStoreStillHoldsTheOldTotal) {
  M_Money* money = MakeMoney();
  money->SetTotalMoney(100);
  Listen();
  money->SetTotalMoney(40);
  money->SetTotalMoney(40);
  money->SetTotalMoney(90);
  // Decrease listeners run before the write and still read 100. Setting 40 again, or rising to 90,
  // announces only the change.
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
  EXPECT_EQ(money->MoneyCollectedInTheGame, 300);
  M_Observer::RaiseIfHandled(M_Observer::OnGameCreate);
  EXPECT_EQ(money->MoneyCollectedInTheGame, 0);
  EXPECT_EQ(M_Money::TotalMoney(), 1300);
}

TEST_F(EconomyTest, RefreshWithoutListenersChangesNothing) {
  MakeMoney();
  // Raised with nobody listening, this must neither fail nor be kept for later: the list below
  // holds one event, not two.
  M_Money::RefreshInvoke();
  Listen();
  M_Money::RefreshInvoke();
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
  // The total and the collected amount saturate separately: in the first row the total stops at
  // INT_MAX while the collected amount simply reaches 100.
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
  // The true result, 2147483648, is one more than INT_MAX. Negating INT_MIN would itself overflow,
  // so subtraction cannot be written as adding the negated amount.
  EXPECT_EQ(SubtractMoney(0, INT_MIN), INT_MAX);
}

TEST_F(EconomyTest, AMissingMoneyObjectIsASetupError) {
  EXPECT_THROW(M_Money::I(), SetupError);
  MakeMoney();
  EXPECT_NE(M_Money::I(), nullptr);
}

}  // namespace
}  // namespace rulo
