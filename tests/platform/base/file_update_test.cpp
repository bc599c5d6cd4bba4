// Files replaced together: until every new version is in place, every old one stays; a rename that fails half-way
// puts back the files already moved, and nothing is left beside them.
#include "platform/base/file_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"

namespace rulo {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  // A file that cannot be opened reads as an empty string, so absence has to be tested with
  // fs::exists.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts direct entries, folders included, without going into them; a temporary file left behind
// would raise the number.
int EntriesIn(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class FileUpdateTest : public ::testing::Test {
 protected:
  FileUpdateTest() { fs::create_directories(dir); }
  ~FileUpdateTest() override { fs::remove_all(dir); }
  fs::path dir = testing::UniqueTempDir("rulo-file-update");
};

TEST_F(FileUpdateTest, NewVersionsReplaceTheOldOnesTogether) {
  std::ofstream(dir / "a") << "old a";
  FileUpdate update;
  ASSERT_TRUE(update.Add((dir / "a").string(), "new a"));
  ASSERT_TRUE(update.Add((dir / "b").string(), "new b"));
  EXPECT_EQ(ReadAll(dir / "a"), "old a") << "nothing changes before the commit";
  EXPECT_FALSE(fs::exists(dir / "b"));
  ASSERT_TRUE(update.Commit()) << update.Error();
  EXPECT_EQ(ReadAll(dir / "a"), "new a");
  EXPECT_EQ(ReadAll(dir / "b"), "new b");
  EXPECT_EQ(EntriesIn(dir), 2);
}

TEST_F(FileUpdateTest, ARenameThatFailsPutsBackWhatWasMoved) {
  std::ofstream(dir / "a") << "old a";
  FileUpdate update;
  ASSERT_TRUE(update.Add((dir / "a").string(), "new a"));
  ASSERT_TRUE(update.Add((dir / "b").string(), "new b"));
  // Nothing stands at c yet, so adding succeeds and the failure is kept for the commit, when a and
  // b are also waiting.
  ASSERT_TRUE(update.Add((dir / "c").string(), "new c"));
  // Something takes c's place meanwhile, where no file can be renamed: a folder with a file in it.
  fs::create_directories(dir / "c");
  std::ofstream(dir / "c" / "inside") << "x";
  EXPECT_FALSE(update.Commit());
  // rfind with position 0 matches at the very start or not at all, so this is a prefix test; the
  // system's reason after the bracket is left open.
  EXPECT_EQ(update.Error().rfind((dir / "c").string() + ": cannot put the new version in place (", 0), 0u)
      << update.Error();
  EXPECT_EQ(ReadAll(dir / "a"), "old a");
  EXPECT_FALSE(fs::exists(dir / "b")) << "a file that was not there before is taken away again";
  EXPECT_EQ(EntriesIn(dir), 2) << "a and the folder c, nothing beside them";
}

TEST_F(FileUpdateTest, WhatIsNotARegularFileIsNeverReplaced) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& path : {(dir / "fifo").string(), std::string("/dev/null")}) {
    FileUpdate update;
    EXPECT_FALSE(update.Add(path, "bytes")) << path;
    // The searched text is 20 characters long, so finding it at size minus 20 means that the
    // reason ends with it.
    EXPECT_EQ(update.Reason().find(", not a regular file"), update.Reason().size() - 20) << update.Reason();
    // An update whose only file was refused must not report a successful commit.
    EXPECT_FALSE(update.Commit());
  }
  // The word struct is needed because stat also names the function called below.
  struct stat info {};
  ASSERT_EQ(::stat((dir / "fifo").c_str(), &info), 0);
  // The pipe must still be a pipe, not a regular file put in its place.
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(EntriesIn(dir), 1);
}

// One refused file fails the whole update: the good one beside it is not put in place either.
TEST_F(FileUpdateTest, ARefusedFileKeepsTheOthersOfItsUpdateFromBeingCommitted) {
  std::ofstream(dir / "a") << "old a";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  {
    FileUpdate update;
    ASSERT_TRUE(update.Add((dir / "a").string(), "new a"));
    EXPECT_FALSE(update.Add((dir / "fifo").string(), "bytes"));
    EXPECT_FALSE(update.Commit());
    EXPECT_EQ(update.Error().rfind((dir / "fifo").string() + ": cannot write it (", 0), 0u) << update.Error();
  }
  EXPECT_EQ(ReadAll(dir / "a"), "old a");
  EXPECT_EQ(EntriesIn(dir), 2) << "a and the FIFO, no new version left beside them";
}

// A journal is finished by the next run only once the run that wrote it has ended: one still alive (another
// game or maker on the same folder) is putting its files in place itself, and racing it would mix them.
TEST_F(FileUpdateTest, AJournalIsFinishedOnlyOnceItsRunHasEnded) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  const auto field = [](const std::string& value) { return std::to_string(value.size()) + ":" + value + "\n"; };
  for (const auto& [writer, finished] : {std::pair{::getppid(), false}, std::pair{ended, true}}) {
    SCOPED_TRACE(finished ? "its run ended" : "its run still alive");
    const fs::path file = dir / "level.json", journal = dir / ".journal";
    const fs::path temporary = dir / (".level.json.new-" + std::to_string(writer) + "-0");
    std::ofstream(file) << "old";
    std::ofstream(temporary) << "new";
    std::ofstream(journal) << "rulo file update 1\n" + field(file.string()) + field(temporary.string()) + field("");
    std::string error;
    EXPECT_EQ(FileUpdate::FinishInterrupted(journal.string(), error),
              finished ? FileUpdate::Finished::RolledForward : FileUpdate::Finished::NothingToDo) << error;
    EXPECT_EQ(ReadAll(file), finished ? "new" : "old");
    EXPECT_EQ(fs::exists(journal), !finished);
    EXPECT_EQ(FileUpdate::RemoveLeftoversOfEndedRuns(dir.string()), 0);
    EXPECT_EQ(fs::exists(temporary), !finished) << "an alive run's file is its own";
    fs::remove(temporary);
    fs::remove(journal);
  }
}

}  // namespace
}  // namespace rulo
