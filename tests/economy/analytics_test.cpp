/*
 * Checks the reports that level events append to analytics.jsonl, one JSON object per line, and
 * the zest_ lines logged beside them. The fixture opens an on-disk store in a temporary folder,
 * makes it current, and only then creates the observer, the level manager and M_Korvan. Tests step
 * frames or raise M_Observer events, then read the file back with Reports and the log with Count.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/game_fixture.h"
#include "core/level_templates.h"
#include "core/m_level.h"
#include "core/m_observer.h"
#include "economy/m_korvan.h"
#include "economy/zestkit.h"

namespace rulo {
namespace {

using testing::GameTest;

class AnalyticsTest : public GameTest {
 protected:
  AnalyticsTest() {
    // The folder is named after the running test, so two tests never share a report file, and
    // leftovers of an earlier run go before the store opens there.
    dir = std::filesystem::temp_directory_path() /
          ("rulo-analytics-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    prefs = Prefs::Open(dir.string());
    Prefs::SetCurrent(prefs);
    engine->CreateObject("M_Game")->AddComponent<M_Observer>();
    // Keep this ahead of M_Korvan: the completion test relies on the level number having advanced
    // before the report is written.
    Make<M_Level>("M_Level", [](M_Level& m) { m.LevelPrefabs = testing::LevelTemplates(2); });
    engine->CreateObject("M_Korvan")->AddComponent<M_Korvan>();
  }
  ~AnalyticsTest() override {
    // The current store is switched to memory first, so that it no longer points into the folder
    // being deleted.
    Prefs::SetCurrent(Prefs::InMemory());
    std::filesystem::remove_all(dir);
  }
  std::vector<nlohmann::json> Reports() const {
    std::vector<nlohmann::json> reports;
    std::ifstream in(dir / "analytics.jsonl");
    // A missing file gives an empty list, while a line that is not whole JSON throws and fails the
    // test.
    for (std::string line; std::getline(in, line);) reports.push_back(nlohmann::json::parse(line));
    return reports;
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : logLines) n += l == line;
    return n;
  }
  std::filesystem::path dir;
};

TEST_F(AnalyticsTest, TheFirstLevelStartIsReportedAsLevelZero) {
  Frames(1);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["event"], "GameStarted");
  EXPECT_EQ(reports[0]["level"], "0");
  EXPECT_TRUE(reports[0]["time"].get<std::string>().ends_with("Z"));
  EXPECT_EQ(Count("zest_GameCreate"), 1);
}

TEST_F(AnalyticsTest, AFailAndARetrySendAFinishReportButNoNewStart) {
  // Stored after M_Level exists but before the first frame, and still reported as 6: the number is
  // not fixed at construction.
  prefs->SetInt("LevelNumber", 6);
  Advance(1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameFail);
  M_Observer::RaiseIfHandled(M_Observer::OnGameRetry);
  Advance(1);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1]["event"], "GameFinished");
  EXPECT_EQ(reports[1]["level"], "6");
  EXPECT_EQ(reports[1]["levelComplete"], false);
  EXPECT_EQ(reports[1]["score"], 0);
  EXPECT_EQ(Count("zest_GameFail"), 1);
  EXPECT_EQ(Count("zest_GameCreate"), 1);
}

TEST_F(AnalyticsTest, ACompletionIsReportedWon) {
  Advance(1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1]["levelComplete"], true);
  // M_Level was created before M_Korvan, so its handler advanced the number first.
  EXPECT_EQ(reports[1]["level"], "1");
  EXPECT_EQ(Count("zest_GameComplete"), 1);
}

TEST_F(AnalyticsTest, AnUnwritableReportFileIsAWarningNotAFailure) {
  // A missing folder fails at once; a full disk (/dev/full) only when the line is flushed.
  for (const std::string& path : {(dir / "missing-folder" / "analytics.jsonl").string(), std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    // Each path must produce its own single warning, so the previous one's is dropped.
    logLines.clear();
    Zestkit::SetOutputPath(path);
    Zestkit::OnGameStarted("0");
    int warned = 0;
    for (const auto& l : logLines) warned += l.find("analytics: cannot write " + path) != std::string::npos;
    EXPECT_EQ(warned, 1);
  }
  // The path is set through a static call and could otherwise stay at /dev/full for later tests.
  Zestkit::SetOutputPath("");
}

}  // namespace
}  // namespace rulo
