// The level maker's files as a user meets them: a content folder it cannot write to, a disk that fills up
// half-way, a layout it cannot read. Every failure is one line and a failure status, and the level it made
// before is left exactly as it was, with nothing half-written beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/base/file_update.h"
#include "support/file_limit.h"
#include "support/run_game.h"
#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;
using testing::GameRun;

const fs::path kPhoto = fs::path(RULO_SOURCE_DIR) / "tests/fixtures/levels/meadow_photo.png";
// The level maker is expected in the same folder as the game's program.
const std::string kMaker = (fs::path(RULO_BINARY).parent_path() / "make_level").string();

// Binary mode keeps the bytes as they are, which the byte for byte comparisons below rely on.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  // The map is sorted by relative path, so two snapshots compare equal whatever order the folder
  // is walked in. Only regular files are recorded; an empty folder left behind would not show.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
  return files;
}

class LevelMakerFilesTest : public ::testing::Test {
 protected:
  // The member dir gets its value from its own initializer before this body runs, so the path is
  // already set here.
  LevelMakerFilesTest() { fs::create_directories(dir); }
  ~LevelMakerFilesTest() override { fs::remove_all(dir); }
  // stdout and stderr together; `binary` may carry a limit or a timeout.
  GameRun Make(const std::string& args, const std::string& binary = kMaker) {
    // Every run uses the same picture and level name, so a second run into the same content folder
    // aims at the first one's files. The arguments pass through a shell, which is why the board
    // colour is quoted: a bare # would start a comment.
    return testing::RunGame("--picture " + kPhoto.string() + " --name Meadow " + args, "2>&1", binary);
  }
  fs::path dir = testing::UniqueTempDir("rulo-level-maker-files");
};

TEST_F(LevelMakerFilesTest, AContentFolderThatCannotBeWrittenIsOneLine) {
  const fs::path file = dir / "a_file";
  std::ofstream(file) << "x";
  // Each: where, and how the one line starts.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/proc", "[error] /proc/pictures: cannot make the folder ("},
      {"/sys", "[error] /sys/pictures: cannot make the folder ("},
      {"/dev/null", "[error] /dev/null: expected a folder, found a character device"},
      {file.string(), "[error] " + file.string() + ": expected a folder, found a file"},
  };
  // The kernel's own folders refuse new entries even to root, whereas a folder with its write
  // permission removed would still let root in. The system's reason in the brackets is not
  // compared.
  for (const auto& [content, line] : cases) {
    const GameRun run = Make("--rolls 3 --content " + content);
    EXPECT_EQ(run.status, 3) << content;
    // This has to be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(run.lines.size(), 1u) << content;
    EXPECT_EQ(run.lines[0].rfind(line, 0), 0u) << run.lines[0];
  }
}

TEST_F(LevelMakerFilesTest, ADiskThatFillsUpLeavesTheOldLevelAsItWas) {
  // The game's content, so that what the maker writes passes its content check.
  const fs::path content = dir / "content";
  fs::copy(fs::path(RULO_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
  // Counted before the first run, so that the files the maker adds can be told from the game's
  // own.
  const std::size_t gameFiles = Snapshot(content).size();
  ASSERT_EQ(Make("--rolls 3 --content " + content.string()).status, 0);
  const auto before = Snapshot(content);
  // 1 + 1 + 3 + 1 + 1 = 7 new files. The sum holds only while the game's content has none of these
  // names, as an overwritten file would not raise the count.
  ASSERT_EQ(before.size(), gameFiles + 7) << "picture, silhouette, three strips, board material, level";

  // Five strips this time; the disk takes files up to 40 KB, so the strips and the picture do not fit.
  const GameRun run = Make("--rolls 5 --board-color '#102030' --content " + content.string(),
                           testing::WithFileSizeLimit(40000, kMaker));
  // The limit applies to each file, not to their sum, so small files such as the material can
  // still fit. The maker therefore must not replace any old file before all the new ones are
  // written.
  EXPECT_EQ(run.status, 3);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0].rfind("[error] " + (content / "pictures").string() + "/", 0), 0u) << run.lines[0];
  EXPECT_NE(run.lines[0].find(": cannot write (File too large); no file was changed"), std::string::npos)
      << run.lines[0];
  // Comparing whole maps covers changed bytes, missing files and added ones at once.
  EXPECT_EQ(Snapshot(content), before) << "every old file byte for byte, and no new or temporary one";
}

// The maker killed at each of its renames in turn (strace's fault injection): the next run finds the level's
// files all old or all new, never a mix (a new strip under the old level used to pass every check), and
// nothing the killed run left beside them. Once the journal is in place the files change together.
TEST_F(LevelMakerFilesTest, AMakerKilledAtAnyRenameLeavesTheLevelOldOrNewNeverMixed) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const fs::path old = dir / "old", made = dir / "new";
  // The game's content, so that what the maker writes passes its content check.
  fs::copy(fs::path(RULO_SOURCE_DIR) / "content", old, fs::copy_options::recursive);
  ASSERT_EQ(Make("--rolls 3 --content " + old.string()).status, 0);
  const auto before = Snapshot(old);
  fs::copy(old, made, fs::copy_options::recursive);
  const std::string second = "--rolls 4 --board-color '#102030' --content ";
  ASSERT_EQ(Make(second + made.string()).status, 0);
  const auto after = Snapshot(made);
  ASSERT_NE(before, after);
  // One rename for the journal, then one for each of the level's eight files: killed at the journal, at the first
  // file, half-way, at the last, and not at all (no ninth rename).
  for (const int kill : {1, 2, 5, 8, 9}) {
    SCOPED_TRACE("killed at rename " + std::to_string(kill));
    const fs::path content = dir / ("killed" + std::to_string(kill));
    fs::copy(old, content, fs::copy_options::recursive);
    const GameRun killed =
        Make(second + content.string(), "strace -f -o /dev/null -e inject=rename:signal=SIGKILL:when=" +
                                            std::to_string(kill) + " " + kMaker);
    EXPECT_NE(killed.status, 0);
    // What the next run does first.
    std::string error;
    const fs::path journal = content / ".make_level-Meadow.journal";
    EXPECT_NE(FileUpdate::FinishInterrupted(journal.string(), error), FileUpdate::Finished::Failed) << error;
    for (const char* folder : {"", "pictures", "materials", "levels"})
      FileUpdate::RemoveLeftoversOfEndedRuns((content / folder).string());
    const auto now = Snapshot(content);
    EXPECT_TRUE(now == before || now == after) << "a mix of the old and the new level";
    EXPECT_EQ(now == after, kill > 1) << "the journal is the point from which the new level is kept";
    for (const auto& [file, bytes] : now) EXPECT_NE(fs::path(file).filename().string()[0], '.') << file;
  }
  // The maker itself does the same at its start, and says so: a run killed after its journal is finished, the
  // files of one killed before it are removed.
  for (const int kill : {1, 5}) {
    SCOPED_TRACE("the maker's next run after a kill at rename " + std::to_string(kill));
    const fs::path content = dir / ("again" + std::to_string(kill));
    fs::copy(old, content, fs::copy_options::recursive);
    Make(second + content.string(), "strace -f -o /dev/null -e inject=rename:signal=SIGKILL:when=" +
                                        std::to_string(kill) + " " + kMaker);
    const GameRun next = Make(second + content.string());
    EXPECT_EQ(next.status, 0);
    ASSERT_FALSE(next.lines.empty());
    const std::string journalLine = "[warning] " + (content / ".make_level-Meadow.journal").string() +
                                    ": a run was killed while it put its level's files in place; they are now all "
                                    "in place";
    const std::string removedLine = "[warning] " + (content / "pictures").string() + ": removed ";
    int journalLines = 0, removedLines = 0;
    for (const std::string& line : next.lines) {
      journalLines += line == journalLine;
      removedLines += line.starts_with(removedLine) && line.ends_with(" unfinished files that killed runs left");
    }
    EXPECT_EQ(journalLines, kill == 1 ? 0 : 1);
    EXPECT_EQ(removedLines, kill == 1 ? 1 : 0);
    EXPECT_EQ(Snapshot(content), after);
  }
}

TEST_F(LevelMakerFilesTest, AWrittenLayoutIsWholeOrTheOldOne) {
  const fs::path layout = dir / "layout.json";
  ASSERT_EQ(Make("--rolls 3 --check --write-layout " + layout.string()).status, 0);
  // Kept to compare with after the failed run, which asks for six rolls so that a layout written
  // by mistake would differ.
  const std::string old = ReadAll(layout);

  const GameRun full =
      Make("--rolls 6 --check --write-layout " + layout.string(), testing::WithFileSizeLimit(100, kMaker));
  EXPECT_EQ(full.status, 3);
  EXPECT_EQ(full.lines, std::vector<std::string>{"[error] " + layout.string() + ": cannot write (File too large)"});
  EXPECT_EQ(ReadAll(layout), old);
  // The folder holds just layout.json at this point. The check must come before the next run,
  // which adds a folder named new.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "nothing left beside it";
  EXPECT_EQ(Make("--rolls 3 --check --write-layout " + (dir / "new" / "layout.json").string()).status, 0)
      << "a missing folder is made";

  // This device can be opened, but every write to it fails for lack of space. The expected message
  // names the kind of file instead, so the maker has to refuse it before writing.
  const GameRun device = Make("--rolls 3 --check --write-layout /dev/full");
  EXPECT_EQ(device.status, 3);
  EXPECT_EQ(device.lines,
            std::vector<std::string>{"[error] /dev/full: cannot write (it is a character device, not a regular file)"});
}

TEST_F(LevelMakerFilesTest, InputsThatCannotBeReadAreNamedWithThePlace) {
  const fs::path overflow = dir / "overflow.json";
  // The largest double is about 1.8e308, so 1e400 is valid JSON that no double can hold. Column 29
  // is the first digit of that number.
  std::ofstream(overflow) << R"({"strips": [{"rect": [0, 0, 1e400, 400], "unroll": "down"}]})";
  const GameRun big = Make("--check --layout " + overflow.string());
  EXPECT_EQ(big.status, 1);
  EXPECT_EQ(big.lines,
            std::vector<std::string>{"[error] " + overflow.string() +
                                     ": line 1, column 29: expected a number within double range, found 1e400"});

  const fs::path nul = dir / "nul.json";
  // In a raw string the escape stays as typed, and it is the JSON parser that turns it into a zero
  // byte inside the key. The message must show it as \x00, because a C string would end there.
  std::ofstream(nul) << R"({"strips": [{"rect": [0, 0, 600, 400], "unroll": "down", "re\u0000ct": 1}]})";
  const GameRun named = Make("--check --layout " + nul.string());
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.lines,
            std::vector<std::string>{"[error] " + nul.string() + ": /strips/0/re\\x00ct: expected rect or unroll"});

  const fs::path fifo = dir / "fifo";
  // Nobody ever writes to this FIFO, so simply opening it to read would wait for good. Both runs
  // below have a timeout, which turns such a wait into a failed test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Make always passes the photo, so the run that needs another picture spells out its own
  // arguments.
  const GameRun picture = testing::RunGame("--picture " + fifo.string() + " --name Meadow --rolls 3 --check", "2>&1",
                                           testing::WithTimeout(kMaker));
  EXPECT_EQ(picture.status, 1);
  EXPECT_EQ(picture.lines, std::vector<std::string>{"[error] " + fifo.string() +
                                                    ": /: expected a PNG image, found no readable file (it is a FIFO, "
                                                    "not a regular file)"});
  const GameRun layout = Make("--check --layout " + fifo.string(), testing::WithTimeout(kMaker));
  // Input that cannot be read ends with status 1, while a failed write ends with 3 in the tests
  // above.
  EXPECT_EQ(layout.status, 1);
  EXPECT_EQ(layout.lines,
            std::vector<std::string>{"[error] " + fifo.string() + ": cannot read (it is a FIFO, not a regular file)"});
}

}  // namespace
}  // namespace rulo
