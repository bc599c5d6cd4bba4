#include "platform/base/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace rulo {
namespace {

using namespace std::string_literals;

// Text from a save, a script or a file name goes into log lines: it must stay one line and inert.
TEST(Log, ControlCharactersAreShownEscaped) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"key\n[error] forged", "key\\n[error] forged"},
      {"a\r\tb", "a\\r\\tb"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"cut\0here"s, "cut\\x00here"},
      {"del\x7f", "del\\x7f"},
      {"caf\xc3\xa9 \\ plain", "caf\xc3\xa9 \\ plain"},  // UTF-8 and backslashes pass as they are
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLogLine(LogLevel::Warning, c.text), "[warning] " + c.shown);
}

TEST(Log, TheLogFileGetsOneLinePerMessage) {
  const auto dir = testing::UniqueTempDir("rulo-log");
  std::filesystem::create_directories(dir);
  const auto file = dir / "run.log";
  SetLogToStderr(false);
  ASSERT_TRUE(SetLogFile(file.string()));
  LogWarning("settings store: \"Level\nNumber\" holds \0x"s);
  SetLogFile({});
  SetLogToStderr(true);
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "[warning] settings store: \"Level\\nNumber\" holds \\x00x\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rulo
