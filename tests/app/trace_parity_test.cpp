// The same pointer script gives the same trace headless and in a window: both frontends step the
// same game frame for frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

std::vector<std::string> TraceLines(const testing::GameRun& run) {
  std::vector<std::string> traces;
  for (const std::string& line : run.lines)
    if (line.rfind("[trace] ", 0) == 0) traces.push_back(line);
  return traces;
}

TEST(TraceParity, HeadlessAndWindowRunsOfOneScriptTraceAlike) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const std::filesystem::path dir = testing::UniqueTempDir("rulo-trace-parity");
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "touches.txt";
  std::ofstream(script) << "# a tap, then a drag across the board\n"
                           "1.4 down 270 480\n"
                           "1.5 up 270 480\n"
                           "1.8 down 150 600\n"
                           "2.0 move 200 500\n"
                           "2.2 move 260 380 \n"
                           "2.4 up 260 380\n";
  const std::string common = "--trace --frames 240 --script " + script.string();
  // Stdout only: the trace; the driver's own chatter on stderr differs between the two.
  const testing::GameRun headless =
      testing::RunGame("--headless " + common + " --data-dir " + (dir / "headless").string(), "2>/dev/null");
  const testing::GameRun window = testing::RunGame(
      common + " --window 540x960 --data-dir " + (dir / "window").string(), "2>/dev/null");
  ASSERT_EQ(headless.status, 0);
  ASSERT_EQ(window.status, 0);
  const std::vector<std::string> traces = TraceLines(headless);
  ASSERT_FALSE(traces.empty());
  EXPECT_EQ(TraceLines(window), traces);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rulo
