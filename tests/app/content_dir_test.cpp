/*
 * Checks the order in which the content folder is looked for: the command line, the environment,
 * the place beside the program, then the source tree. A fixture builds small folder trees in a
 * temporary directory, and the tests pass paths into them as a ContentDirSearch. A result carries
 * either a folder or a one-line error, with the other left empty. A folder named outright must
 * exist, while the last two places are passed over when absent.
 */
#include "app/shared/content_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using rulo::app::ContentDirFound;
using rulo::app::ContentDirSearch;
using rulo::app::FindContentDir;

// Two install roots, one holding content beside its program, and a source tree's content.
class ContentDirTest : public ::testing::Test {
 protected:
  // The folders stay empty and no program file is made: existing folders and path strings are
  // enough for these cases. The bare prefix has a bin but no share, so a program there has no
  // content of its own.
  void SetUp() override {
    dir = rulo::testing::UniqueTempDir("rulo-content-dir");
    fs::create_directories(Installed());
    fs::create_directories(dir / "bare" / "bin");
    fs::create_directories(Source());
    fs::create_directories(dir / "mine");
  }
  void TearDown() override { fs::remove_all(dir); }

  // The layout the search expects: a program at prefix/bin/rulo has its content at
  // prefix/share/rulo/content.
  std::string Installed() const { return (dir / "prefix" / "share" / "rulo" / "content").string(); }
  std::string Source() const { return (dir / "source" / "content").string(); }
  std::string Missing() const { return (dir / "nowhere").string(); }

  fs::path dir;
};

TEST_F(ContentDirTest, TakesTheFirstPlaceThatHoldsContent) {
  const std::string installedProgram = (dir / "prefix" / "bin" / "rulo").string();
  const std::string bareProgram = (dir / "bare" / "bin" / "rulo").string();
  const std::string mine = (dir / "mine").string();
  struct Case {
    const char* name;
    ContentDirSearch search;
    std::string expected;
  };
  // Fields run in search order: command line, environment, program path, source tree. The first
  // case also names a missing folder in the environment and still expects no error, since the
  // earlier hit settles it.
  const Case cases[] = {
      {"the command line first", {mine, Missing(), installedProgram, Source()}, mine},
      {"then the environment", {"", mine, installedProgram, Source()}, mine},
      {"then beside the program", {"", "", installedProgram, Source()}, Installed()},
      {"then the source tree", {"", "", bareProgram, Source()}, Source()},
      {"the source tree when the program is unknown", {"", "", "", Source()}, Source()},
  };
  for (const Case& c : cases) {
    const ContentDirFound found = FindContentDir(c.search);
    EXPECT_EQ(found.dir, c.expected) << c.name;
    EXPECT_EQ(found.error, "") << c.name;
  }
}

TEST_F(ContentDirTest, AMovedInstallFindsItsContentWhereItNowLies) {
  fs::rename(dir / "prefix", dir / "moved");
  // The source tree is given as missing, so only a place worked out from the program's present
  // path can be found.
  const ContentDirFound found = FindContentDir({"", "", (dir / "moved" / "bin" / "rulo").string(), Missing()});
  EXPECT_EQ(found.dir, (dir / "moved" / "share" / "rulo" / "content").string());
}

TEST_F(ContentDirTest, NoContentIsOneLineNamingWhereItLooked) {
  const std::string bareProgram = (dir / "bare" / "bin" / "rulo").string();
  struct Case {
    const char* name;
    ContentDirSearch search;
    std::string error;
  };
  // The error lists just the places that could be tried: an unknown program or an absent source
  // tree adds no path, and with neither the "looked in" part drops out.
  const Case cases[] = {
      {"a missing folder on the command line is not skipped", {Missing(), "", "", Source()},
       "--content " + Missing() + ": no such folder"},
      {"nor one in the environment", {"", Missing(), "", Source()},
       "RULO_CONTENT_DIR " + Missing() + ": no such folder"},
      {"nowhere", {"", "", bareProgram, Missing()},
       "no content folder: looked in " + (dir / "bare" / "share" / "rulo" / "content").string() + " and " +
           Missing() + "; name one with --content DIR"},
      {"nowhere, the program unknown", {"", "", "", Missing()},
       "no content folder: looked in " + Missing() + "; name one with --content DIR"},
      // A packaged build has no source tree: with its own content gone it looks nowhere else.
      {"a packaged build beside no content", {"", "", bareProgram, ""},
       "no content folder: looked in " + (dir / "bare" / "share" / "rulo" / "content").string() +
           "; name one with --content DIR"},
      {"a packaged build, the program unknown", {"", "", "", ""}, "no content folder: name one with --content DIR"},
  };
  for (const Case& c : cases) {
    const ContentDirFound found = FindContentDir(c.search);
    EXPECT_EQ(found.dir, "") << c.name;
    EXPECT_EQ(found.error, c.error) << c.name;
  }
}

}  // namespace
