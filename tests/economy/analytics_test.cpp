/*
 * Drives the analytics reports from both ends: some tests run frames and raise M_Observer events,
 * others call Zestkit directly, and both then compare the JSON lines in a file with the lines in
 * the log. The fixture gives each test a folder named after it, which holds the settings store and
 * the analytics.jsonl that Reports reads back. The output path is set through Zestkit without an
 * object, so it outlasts a single call, and the tests that redirect it in this process set it
 * again at their end. The failure cases check that a report that cannot be stored costs one
 * warning and nothing else.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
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
  // The folder is emptied before the store opens, because one left by an aborted run would add its
  // old reports to this test's counts. The store is made current before the managers are created,
  // so they find it from their first moment. Keep M_Level ahead of M_Korvan: the completion test
  // depends on that order.
  AnalyticsTest() {
    dir = std::filesystem::temp_directory_path() /
          ("rulo-analytics-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    prefs = Prefs::Open(dir.string());
    Prefs::SetCurrent(prefs);
    engine->CreateObject("M_Game")->AddComponent<M_Observer>();
    Make<M_Level>("M_Level", [](M_Level& m) { m.LevelPrefabs = testing::LevelTemplates(2); });
    engine->CreateObject("M_Korvan")->AddComponent<M_Korvan>();
  }
  ~AnalyticsTest() override {
    // This runs before GameTest's own destructor, so the current store is swapped for one in
    // memory before the folder goes; whatever asks for it during the remaining teardown gets no
    // store on a deleted path.
    Prefs::SetCurrent(Prefs::InMemory());
    std::filesystem::remove_all(dir);
  }
  // Each line must be a complete JSON value, since parse throws on a torn one and so fails the
  // test. A file that does not exist yields an empty list.
  std::vector<nlohmann::json> Reports() const {
    std::vector<nlohmann::json> reports;
    std::ifstream in(dir / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) reports.push_back(nlohmann::json::parse(line));
    return reports;
  }
  // Matches whole lines exactly, so a line with anything before or after the text is not counted.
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
  // The managers already exist but no frame has run yet, so the finish report is expected to carry
  // this 6 as its level.
  prefs->SetInt("LevelNumber", 6);
  Advance(1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameFail);
  M_Observer::RaiseIfHandled(M_Observer::OnGameRetry);
  Advance(1);
  const auto reports = Reports();
  // One start and one finish: a second GameStarted from the retry would make it three.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1]["event"], "GameFinished");
  EXPECT_EQ(reports[1]["level"], "6");
  EXPECT_EQ(reports[1]["levelComplete"], false);
  // The score is written as a floating-point 0.0; the JSON library compares numbers by value, so
  // the integer 0 still matches.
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

// Whatever stands where the reports go, the game goes on at once with one warning for the run: a FIFO would
// block it for ever and a link would write wherever it points.
TEST_F(AnalyticsTest, AReportFileThatCannotBeWrittenIsOneWarningAndNeverBlocks) {
  std::filesystem::create_directories(dir);
  // The link case points at this file, and its text is compared at the end to show that no report
  // was written through the link.
  const std::filesystem::path target = dir / "elsewhere.txt";
  std::ofstream(target) << "someone else's\n";
  struct Case {
    std::string what;
    std::filesystem::path path;
    std::function<void(const std::filesystem::path&)> make;
    std::string reason;
  };
  // Cases with an empty make need nothing prepared: the folder is simply absent, or the device is
  // already there. The expected reasons for both links name the link itself, whatever it points
  // to.
  const std::vector<Case> cases = {
      {"missing folder", dir / "missing-folder" / "analytics.jsonl", [](auto&) {}, "No such file or directory"},
      {"folder", dir / "folder.jsonl", [](auto& p) { std::filesystem::create_directory(p); },
       "it is a folder, not a regular file"},
      {"FIFO", dir / "fifo.jsonl", [](auto& p) { ::mkfifo(p.c_str(), 0644); }, "it is a FIFO, not a regular file"},
      {"link to a file", dir / "link.jsonl", [&](auto& p) { std::filesystem::create_symlink(target, p); },
       "it is a symbolic link, not a regular file"},
      {"link to a FIFO", dir / "link-fifo.jsonl",
       [&](auto& p) {
         ::mkfifo((dir / "fifo2").c_str(), 0644);
         // Opening a FIFO for writing normally waits for a reader, so following this link would
         // hang the test instead of failing it.
         std::filesystem::create_symlink(dir / "fifo2", p);
       },
       "it is a symbolic link, not a regular file"},
      {"device", "/dev/full", [](auto&) {}, "it is a character device, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(c.path);
    logLines.clear();
    // Every case expects a warning of its own, so setting a path has to make the warning due
    // again. The two reports after it must then share that one.
    Zestkit::SetOutputPath(c.path.string());
    Zestkit::OnGameStarted("0");
    Zestkit::OnGameFinished(true, 0, "0");
    int warned = 0;
    // Counting by prefix catches a second warning with a different reason; the exact count below
    // then pins the reason and the rest of the text.
    for (const auto& l : logLines) warned += l.starts_with("analytics: cannot write " + c.path.string() + " (");
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(Count("analytics: cannot write " + c.path.string() + " (" + c.reason +
                    "); this run's reports are not kept"),
              1);
  }
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's\n");
  Zestkit::SetOutputPath("");
}

// A full disk shows only when the bytes are written: one warning, and the game goes on.
TEST_F(AnalyticsTest, AFullDiskIsOneWarningNotAFailure) {
  // The block runs in a child process, so the zero size limit, the ignored signal, the log sink
  // and the path end with it. SIGXFSZ must be ignored, since by default it kills the process at
  // the first write past the limit; ignored, the write returns an error. Two reports must give one
  // warning and an empty file. Exit code 3 means the limit could not be set, 1 that the result was
  // wrong.
  EXPECT_EXIT(
      {
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "full.jsonl").string();
        Zestkit::SetOutputPath(path);
        int warned = 0;
        SetLogSink([&](LogLevel, std::string_view text) { warned += text.starts_with("analytics: cannot write "); });
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit full{};
        ::getrlimit(RLIMIT_FSIZE, &full);
        full.rlim_cur = 0;
        if (::setrlimit(RLIMIT_FSIZE, &full) != 0) std::_Exit(3);
        Zestkit::OnGameStarted("0");
        Zestkit::OnGameStarted("1");
        std::_Exit(warned == 1 && std::filesystem::file_size(path) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The file holds the newest reports only: past its limit the oldest whole lines go, never part of one.
TEST_F(AnalyticsTest, TheReportFileKeepsItsNewestLinesWithinItsLimit) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "analytics.jsonl";
  Zestkit::SetOutputPath(path.string());
  for (int i = 0; i < 4000; ++i) Zestkit::OnGameStarted(std::to_string(i));
  EXPECT_LE(std::filesystem::file_size(path), Zestkit::kMaxFileBytes);
  // The lower bound catches trimming that throws away far more than it needs to.
  EXPECT_GE(std::filesystem::file_size(path), Zestkit::kKeptBytes / 2);
  const auto reports = Reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back()["level"], "3999");
  const int first = std::stoi(reports.front()["level"].get<std::string>());
  EXPECT_GT(first, 0);
  // The levels count up by one, so the first one left fixes how many lines must follow: if it is
  // 2500, exactly 1500 remain, up to 3999. A gap or a repeated line would change the number.
  EXPECT_EQ(reports.size(), static_cast<std::size_t>(4000 - first));
  for (const std::string& l : logLines) EXPECT_EQ(l.find("cannot write"), std::string::npos) << l;
  Zestkit::SetOutputPath("");
}

// Every report reaches the log as well, the way a terminal or the browser's console shows it.
TEST_F(AnalyticsTest, EachReportIsLoggedAsItIsWritten) {
  Advance(1);
  M_Observer::RaiseIfHandled(M_Observer::OnGameComplete);
  // The logged form leaves out the time that the file's line has, which lets the whole text be
  // compared exactly.
  EXPECT_EQ(Count(R"(analytics: {"event":"GameStarted","level":"0"})"), 1);
  EXPECT_EQ(Count(R"(analytics: {"event":"GameFinished","level":"1","levelComplete":true,"score":0.0})"), 1);
}

}  // namespace
}  // namespace rulo
