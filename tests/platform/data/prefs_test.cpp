/*
 * Exercises the integer settings store on real SQLite files: what survives a reopen, what becomes
 * of damaged or foreign databases, and how writes fare when the disk, the folder or another
 * instance gets in the way. A typical test opens a store, disturbs its file with raw SQL or bytes,
 * and compares the store's answers with those of a separate connection. Warnings collect in the
 * fixture's list, cleared after a setup that may add some. Steps needing a kill, a resource limit
 * or dropped privileges run in child processes, which report through their exit code and stderr.
 */
#include "platform/data/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "support/captured_warnings.h"

namespace fs = std::filesystem;

namespace rulo {
namespace {

using ::testing::HasSubstr;

// A file that cannot be opened gives an empty string, so a comparison with known bytes fails
// instead of throwing.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream closes on return, so the bytes are in the file
// before a store opens it.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a database file directly, the way a tamperer or another program would.
void RunSql(const fs::path& path, const std::string& sql) {
  // Opening creates a missing file, which the cases that build a foreign schema from nothing rely
  // on. The error text is copied before it is freed, and the result is asserted last so that the
  // connection is closed on failure too. A failed ASSERT leaves only this function; the calling
  // test goes on with the failure recorded.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Gives the first column of the first row as text, or an empty string when the SQL fails or finds
// no row. It uses a connection of its own, so it sees what was committed and not what a store
// merely holds in memory.
std::string QueryText(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  std::string result;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  // Comes after the text was copied into the result, because finalizing the statement frees the
  // memory the column pointer refers to.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

// Gives each test a folder of its own and a list of the warnings logged while it runs.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterised tests have a slash in their names, which would turn the folder name into a
    // nested path.
    std::replace(name.begin(), name.end(), '/', '_');
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir = fs::path(::testing::TempDir()) / ("prefs_" + std::to_string(::getpid()) + "_" + name);
    // Cleared but not created: tests that write files before opening a store must make the folder
    // themselves, and the others let Prefs::Open do it.
    fs::remove_all(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
  }
  fs::path DbPath() const { return dir / "settings.db"; }
  // Counts database files set aside under a plain time stamp. The whole name must match, so a -wal
  // file moved along with its database is not counted as a second copy. The folder must exist, or
  // the iterator throws.
  std::vector<fs::path> CorruptCopies() const {
    std::vector<fs::path> found;
    static const std::regex name(R"(settings\.db\.corrupt-\d{8}T\d{6}Z)");
    for (const auto& entry : fs::directory_iterator(dir))
      if (std::regex_match(entry.path().filename().string(), name)) found.push_back(entry.path());
    return found;
  }

  fs::path dir;
  testing::CapturedWarnings captured;
  // A shorthand that refers into captured, so it has to be declared after it.
  std::vector<std::string>& warnings = captured.warnings;
};

// The inner scope closes the first store, so the second one can know the values only from the
// file. Both ends of the int range are stored, as is a key full of SQL punctuation, which must
// stay plain data.
TEST_F(PrefsTest, ValuesSurviveAReopen) {
  {
    auto prefs = Prefs::Open(dir.string());
    ASSERT_TRUE(prefs->IsPersistent());
    EXPECT_EQ(prefs->Path(), DbPath().string());
    prefs->SetInt("LevelNumber", 4);
    prefs->SetInt("TotalMoney", std::numeric_limits<int>::min());
    prefs->SetInt("Speed", std::numeric_limits<int>::max());
    // A second write to the same key replaces the 3 of neither run nor default but the maximum
    // just stored; the reopened store has to read 3.
    prefs->SetInt("Speed", 3);
    prefs->SetInt("it's\"; DROP TABLE prefs; --", 9);
  }
  auto prefs = Prefs::Open(dir.string());
  EXPECT_EQ(prefs->GetInt("LevelNumber"), 4);
  EXPECT_EQ(prefs->GetInt("TotalMoney"), std::numeric_limits<int>::min());
  EXPECT_EQ(prefs->GetInt("Speed"), 3);
  EXPECT_EQ(prefs->GetInt("it's\"; DROP TABLE prefs; --"), 9);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// The raw connection reads while the store is open, so the value 250 must have been committed
// without waiting for a close.
TEST_F(PrefsTest, WritesAreCommittedAtOnceInAWalFile) {
  auto prefs = Prefs::Open(dir.string());
  prefs->SetInt("TotalMoney", 250);
  // Another connection sees the write while the store is still open.
  EXPECT_EQ(QueryText(DbPath(), "SELECT value FROM prefs WHERE key = 'TotalMoney'"), "250");
  EXPECT_EQ(QueryText(DbPath(), "PRAGMA journal_mode"), "wal");
  // The exact text matters because SQLite keeps the CREATE statement as it was written, and a
  // table declared differently is set aside as not the game's, as kCorruptCases shows.
  EXPECT_EQ(QueryText(DbPath(), "SELECT sql FROM sqlite_master WHERE name = 'prefs'"),
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
}

// A stored 0 is not the same as a missing key: once 0 is written, the default of 12 no longer
// applies and HasKey turns true.
TEST_F(PrefsTest, MissingKeysReadAsTheDefault) {
  auto prefs = Prefs::Open(dir.string());
  EXPECT_EQ(prefs->GetInt("LevelNumberFake"), 0);
  EXPECT_EQ(prefs->GetInt("LevelNumberFake", 12), 12);
  EXPECT_FALSE(prefs->HasKey("LevelNumberFake"));
  prefs->SetInt("LevelNumberFake", 0);
  EXPECT_TRUE(prefs->HasKey("LevelNumberFake"));
  EXPECT_EQ(prefs->GetInt("LevelNumberFake", 12), 0);
}

// Deleting a key that is not there does nothing, and a value written right after DeleteAll
// outlives it. Each stage starts from a reopened store, so the deletions are read from the file.
TEST_F(PrefsTest, DeleteOneAndDeleteAllLastAcrossAReopen) {
  {
    auto prefs = Prefs::Open(dir.string());
    for (const char* key : {"a", "b", "c"}) prefs->SetInt(key, 1);
    prefs->DeleteKey("b");
    prefs->DeleteKey("never-there");
    EXPECT_FALSE(prefs->HasKey("b"));
  }
  {
    auto prefs = Prefs::Open(dir.string());
    EXPECT_TRUE(prefs->HasKey("a"));
    EXPECT_FALSE(prefs->HasKey("b"));
    EXPECT_TRUE(prefs->HasKey("c"));
    prefs->DeleteAll();
    prefs->SetInt("Debug_AB", 2);
  }
  auto prefs = Prefs::Open(dir.string());
  EXPECT_FALSE(prefs->HasKey("a"));
  EXPECT_FALSE(prefs->HasKey("c"));
  EXPECT_EQ(prefs->GetInt("Debug_AB"), 2);
}

// Files that cannot be opened as our database, each made in the data directory before opening.
struct CorruptCase {
  // Names the case in the test's name and in failure messages.
  const char* what;
  // Gets the path of settings.db, in a folder that already exists, and leaves there whatever the
  // store is to find.
  std::function<void(const fs::path& db)> make;
};

// The inner scope closes the store before the read, since settings.db alone is read and recent
// writes may still sit in the WAL until the close. The 400 padded keys make the file large enough
// to be cut in half with pages left over.
std::string RealDatabaseBytes(const fs::path& scratch) {
  {
    auto prefs = Prefs::Open(scratch.string());
    for (int i = 0; i < 400; ++i) prefs->SetInt("key number " + std::to_string(i) + std::string(40, 'x'), i);
  }
  return ReadBytes(scratch / "settings.db");
}

// A store the game made, then given more schema by another program.
void GameStoreWith(const fs::path& db, const std::string& sql) {
  // The temporary store closes at the end of this statement, so the extra schema goes into a
  // finished file that no store has open.
  Prefs::Open(db.parent_path().string())->SetInt("TotalMoney", 10);
  RunSql(db, sql);
}

// Covers three kinds: bytes that are no database, real databases cut short, and valid databases
// whose schema is not exactly the game's. SQLite's file header is 100 bytes long, so the copy cut
// to 60 ends inside it.
const CorruptCase kCorruptCases[] = {
    {"garbage", [](const fs::path& db) { WriteBytes(db, std::string(3000, '\x5a') + "not a database"); }},
    {"garbage with a WAL beside it",
     [](const fs::path& db) {
       WriteBytes(db, "This is no database at all, just some text that happens to be here.");
       WriteBytes(db.string() + "-wal", "stale wal bytes");
     }},
    {"truncated real database",
     [](const fs::path& db) {
       // Built in a folder below the data folder, so making the sample leaves no settings.db of
       // its own at the path under test.
       const std::string bytes = RealDatabaseBytes(db.parent_path() / "scratch");
       ASSERT_GT(bytes.size(), 8192u);
       WriteBytes(db, bytes.substr(0, bytes.size() / 2));
     }},
    {"truncated inside its header",
     [](const fs::path& db) { WriteBytes(db, RealDatabaseBytes(db.parent_path() / "scratch").substr(0, 60)); }},
    {"another schema", [](const fs::path& db) { RunSql(db, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
    {"prefs table with other columns",
     [](const fs::path& db) { RunSql(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT, note TEXT)"); }},
    // Schema the game never makes runs or refuses on its writes: it could wipe the store or set money
    // to -5 on the next save.
    {"a trigger",
     [](const fs::path& db) {
       // The trigger is valid SQL in a healthy file, so only a look at the schema can tell this
       // store from one the game made.
       GameStoreWith(db, "CREATE TRIGGER wipe AFTER UPDATE ON prefs BEGIN DELETE FROM prefs; END");
     }},
    {"a view", [](const fs::path& db) { GameStoreWith(db, "CREATE VIEW money AS SELECT value FROM prefs"); }},
    {"an index of its own", [](const fs::path& db) { GameStoreWith(db, "CREATE INDEX by_value ON prefs(value)"); }},
    {"another table beside prefs", [](const fs::path& db) { GameStoreWith(db, "CREATE TABLE notes(text TEXT)"); }},
    {"prefs table with a constraint of its own",
     [](const fs::path& db) {
       // The column names and types are the expected ones; just the added CHECK differs, so
       // comparing columns alone would accept this table.
       RunSql(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL CHECK(value < 0))");
     }},
    {"prefs table without a rowid",
     [](const fs::path& db) {
       // Again the same columns, but stored in another way, which shows that the whole declaration
       // counts.
       RunSql(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID");
     }},
};

// GoogleTest finds this by its name and argument types and prints the case's words instead of the
// raw bytes of the struct.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.what; }

class PrefsCorrupt : public PrefsTest, public ::testing::WithParamInterface<CorruptCase> {};

// Runs once for each corrupt case and checks both halves of the outcome: the old bytes are kept
// under a new name, and an empty store works at the old path.
TEST_P(PrefsCorrupt, FileIsMovedAsideUnchangedAndAFreshStoreStarts) {
  fs::create_directories(dir);
  GetParam().make(DbPath());
  // The sample's own folder is no longer needed; what remains is what a real start would meet.
  fs::remove_all(dir / "scratch");
  // Read before the store opens, so that the moved file can be compared byte for byte with what
  // was there.
  const std::string original = ReadBytes(DbPath());
  const bool hadWal = fs::exists(DbPath().string() + "-wal");
  const std::string originalWal = hadWal ? ReadBytes(DbPath().string() + "-wal") : "";
  // Some cases open stores while they are being made; the count below is about the open under test
  // alone.
  warnings.clear();

  auto prefs = Prefs::Open(dir.string());
  ASSERT_TRUE(prefs->IsPersistent());
  // This key was in the database that was cut short. Finding it would mean the damaged file was
  // still being read.
  EXPECT_FALSE(prefs->HasKey("key number 1" + std::string(40, 'x')));

  const auto copies = CorruptCopies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ReadBytes(copies[0]), original) << "the moved file keeps its bytes";
  if (hadWal) {
    // The WAL has to move with its database and keep the matching name, since SQLite finds a WAL
    // by adding -wal to the database's name.
    EXPECT_EQ(ReadBytes(copies[0].string() + "-wal"), originalWal);
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr(DbPath().string()));
  EXPECT_THAT(warnings[0], HasSubstr(copies[0].string()));
  EXPECT_THAT(warnings[0], HasSubstr("moved it to"));

  prefs->SetInt("LevelNumber", 1);
  // Closes the store first, so that the next open reads the value from the file.
  prefs.reset();
  EXPECT_EQ(Prefs::Open(dir.string())->GetInt("LevelNumber"), 1);
  EXPECT_EQ(CorruptCopies().size(), 1u) << "the fresh store opens cleanly";
}

// Test names may hold only letters, digits and underscores, so every other character is replaced:
// "a view" becomes a_view.
INSTANTIATE_TEST_SUITE_P(Prefs, PrefsCorrupt, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The stamp in the name counts whole seconds, so two quarantines in quick succession can ask for
// the same name, and the second must not overwrite the first. The two fillings, 2000 times a and
// 2000 times b, tell which files survived.
TEST_F(PrefsTest, ASecondQuarantineInTheSameSecondKeepsTheFirst) {
  fs::create_directories(dir);
  WriteBytes(DbPath(), std::string(2000, 'a'));
  Prefs::Open(dir.string());
  WriteBytes(DbPath(), std::string(2000, 'b'));
  Prefs::Open(dir.string());
  std::vector<std::string> contents;
  // Matches by prefix and not through CorruptCopies, whose pattern would miss a name with anything
  // added after the stamp.
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind("settings.db.corrupt-", 0) == 0 &&
        entry.path().string().find("-wal") == std::string::npos)
      contents.push_back(ReadBytes(entry.path()));
  // Directory order is unspecified, so the contents are sorted before the comparison.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{std::string(2000, 'a'), std::string(2000, 'b')}));
}

// SQLite takes a file of zero bytes as a new, empty database, so there is nothing worth setting
// aside.
TEST_F(PrefsTest, EmptyFileIsAFreshStoreNotACorruptOne) {
  fs::create_directories(dir);
  WriteBytes(DbPath(), "");
  auto prefs = Prefs::Open(dir.string());
  EXPECT_TRUE(prefs->IsPersistent());
  EXPECT_TRUE(CorruptCopies().empty());
  EXPECT_TRUE(warnings.empty());
}

// Damage to single values is handled key by key: the healthy Speed stays readable, and writing a
// tampered key again makes it good.
TEST_F(PrefsTest, TamperedValuesReadAsTheDefaultWithAWarning) {
  Prefs::Open(dir.string())->SetInt("Speed", 2);
  // An int holds -2147483648 to 2147483647, so 5000000000 is too large and -2147483649 is one too
  // small. SQLite keeps 'lots' as text and 1.5 as a real number even in an INTEGER column, and
  // lets a TEXT primary key be NULL.
  RunSql(DbPath(), "INSERT INTO prefs VALUES('TotalMoney', 5000000000), ('Power', 'lots'), ('Asdf', 1.5), "
                   "(NULL, 3), ('LevelNumber', -2147483649)");
  warnings.clear();
  auto prefs = Prefs::Open(dir.string());
  EXPECT_EQ(prefs->GetInt("Speed"), 2);
  for (const char* key : {"TotalMoney", "Power", "Asdf", "LevelNumber"}) {
    EXPECT_EQ(prefs->GetInt(key, 7), 7) << key;
    EXPECT_FALSE(prefs->HasKey(key)) << key;
  }
  // Four warnings for five odd rows: one for each key that was read, and none for the row without
  // a key.
  ASSERT_EQ(warnings.size(), 4u);
  // The texts are joined because the order of the four warnings is not part of what is checked.
  EXPECT_THAT(warnings[0] + warnings[1] + warnings[2] + warnings[3], HasSubstr("\"TotalMoney\" holds 5000000000"));
  EXPECT_THAT(warnings[0], HasSubstr("it reads as the default"));
  EXPECT_TRUE(CorruptCopies().empty()) << "a tampered value is no reason to lose the other keys";

  prefs->SetInt("TotalMoney", 10);
  prefs.reset();
  EXPECT_EQ(Prefs::Open(dir.string())->GetInt("TotalMoney"), 10);
}

// A folder cannot be made below a plain file, not even by root, so this fails in the same way
// whoever runs the tests.
TEST_F(PrefsTest, UnusableDataDirectoryGivesAnInMemoryStoreForTheRun) {
  fs::create_directories(dir);
  WriteBytes(dir / "plain-file", "x");
  auto prefs = Prefs::Open((dir / "plain-file" / "rulo").string());
  EXPECT_FALSE(prefs->IsPersistent());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("plain-file/rulo"));
  EXPECT_THAT(warnings[0], HasSubstr("this run's progress will not be kept"));
  prefs->SetInt("LevelNumber", 3);
  EXPECT_EQ(prefs->GetInt("LevelNumber"), 3);
  // The file that stood in the way must keep its content.
  EXPECT_EQ(ReadBytes(dir / "plain-file"), "x");
}

// Neither level of the path exists beforehand, so the missing parents have to be made too.
TEST_F(PrefsTest, DataDirectoryIsCreatedWhenMissing) {
  auto prefs = Prefs::Open((dir / "a" / "b").string());
  EXPECT_TRUE(prefs->IsPersistent());
  EXPECT_TRUE(fs::exists(dir / "a" / "b" / "settings.db"));
}

// Anything but a regular file where the store or its journal is expected is left alone and the run
// uses memory: SQLite would wait for ever on a FIFO.
TEST_F(PrefsTest, AStoreThatIsNoRegularFileIsLeftAloneAndTheRunUsesMemory) {
  struct Case {
    const char* what;
    const char* name;  // in the data directory
    std::function<void(const fs::path&)> make;
    const char* kind;
  };
  // Creating a FIFO does not block; opening one can, until another process opens its other end.
  const auto fifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
  const Case cases[] = {
      {"a folder", "settings.db", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "a folder"},
      {"a FIFO", "settings.db", fifo, "a FIFO"},
      {"a link to a FIFO", "settings.db",
       [&](const fs::path& p) {
         fifo(p.parent_path() / "elsewhere");
         fs::create_symlink(p.parent_path() / "elsewhere", p);
       },
       "a FIFO"},
      {"a device", "settings.db", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, "a device"},
      {"a FIFO for the WAL beside a store", "settings.db-wal",
       [&](const fs::path& p) {
         // The store is closed before the FIFO is made. As the last connection it removes its own
         // WAL on closing, which leaves the name free for mkfifo.
         Prefs::Open(p.parent_path().string())->SetInt("LevelNumber", 2);
         fifo(p);
       },
       "a FIFO"},
      {"a FIFO for the rollback journal", "settings.db-journal", fifo, "a FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / c.name;
    c.make(target);
    // symlink_status looks at the link itself, so a link replaced by something else would show as
    // a changed type below.
    const fs::file_type type = fs::symlink_status(target).type();
    // Cleared before the child is forked, because the child starts with a copy of this list and
    // expects exactly one entry.
    warnings.clear();
    // The child's warnings do not come back to this process, so it prints them to stderr, where
    // the expected text is matched. Its exit code tells whether the store worked from memory.
    EXPECT_EXIT(
        {
          ::alarm(20);  // a store that waits on the FIFO fails here rather than hanging the tests
          auto prefs = Prefs::Open(dir.string());
          prefs->SetInt("LevelNumber", 3);
          const bool ok = !prefs->IsPersistent() && prefs->GetInt("LevelNumber") == 3 && warnings.size() == 1;
          for (const auto& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        target.string() + " is " + c.kind + ", not a regular file; it is left as it is; this run's progress");
    EXPECT_EQ(fs::symlink_status(target).type(), type) << "left as it was";
    EXPECT_TRUE(CorruptCopies().empty());
  }
}

// The current store is shared by the whole process, so the test resets it first and again at the
// end. The flag set in the memory store must not appear in the file store that takes its place.
TEST_F(PrefsTest, CurrentIsAnInMemoryStoreUntilOneIsSet) {
  Prefs::SetCurrent(nullptr);
  EXPECT_FALSE(Prefs::Current().IsPersistent());
  Prefs::Current().SetInt("IsHapticActive", 1);
  EXPECT_EQ(Prefs::Current().GetInt("IsHapticActive"), 1);
  auto file = Prefs::Open(dir.string());
  Prefs::SetCurrent(file);
  EXPECT_EQ(&Prefs::Current(), file.get());
  EXPECT_FALSE(Prefs::Current().HasKey("IsHapticActive"));
  Prefs::SetCurrent(nullptr);
}

// The environment variables the data directory is resolved from, saved and restored.
class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // An unset variable is kept apart from an empty one, so that TearDown can restore either
      // state exactly.
      saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    // saved was filled in the order of kNames, so the same index belongs to the same variable.
    for (std::size_t i = 0; i < std::size(kNames); ++i) Set(kNames[i], saved[i]);
  }
  // No value means unset. An empty string is set as an empty string, which one of the cases below
  // needs.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  static constexpr const char* kNames[] = {"RULO_DATA_DIR", "XDG_DATA_HOME", "HOME"};
  std::vector<std::optional<std::string>> saved;
};

// Goes through the sources from the strongest to the weakest, dropping one at a time, and then
// through the homes that are refused.
TEST_F(DataDirTest, ResolvesInOrderCommandLineEnvironmentXdgHome) {
  const fs::path home = fs::path(::testing::TempDir()) / ("rulo_home_" + std::to_string(::getpid()));
  fs::create_directories(home);
  WriteBytes(home / "a-file", "x");
  const std::string h = home.string();
  struct Case {
    const char* commandLine;
    std::optional<std::string> rulo, xdg, home;
    std::string expected;
    std::string why;  // when nothing is found
  };
  // An empty command line or an empty RULO_DATA_DIR counts as not given. Those two are used as
  // they are, while XDG_DATA_HOME gets /rulo added: /xdg gives /xdg/rulo. A relative XDG_DATA_HOME
  // is passed over and the home is used instead.
  const Case cases[] = {
      {"/cli", "/env", "/xdg", h, "/cli", ""},
      {"", "/env", "/xdg", h, "/env", ""},
      {"", "", "/xdg", h, "/xdg/rulo", ""},
      {"", std::nullopt, "/xdg", h, "/xdg/rulo", ""},
      {"", std::nullopt, "relative/xdg", h, h + "/.local/share/rulo", ""},
      {"", std::nullopt, std::nullopt, h, h + "/.local/share/rulo", ""},
      {"", std::nullopt, std::nullopt, std::nullopt, "", "no --data-dir, $RULO_DATA_DIR, $XDG_DATA_HOME or $HOME"},
      // A home is never made, nor one taken relative to wherever the game was started.
      {"", std::nullopt, std::nullopt, h + "/missing", "", "$HOME is " + h + "/missing, which is no folder"},
      {"", std::nullopt, std::nullopt, h + "/a-file", "", "$HOME is " + h + "/a-file, which is no folder"},
      {"", std::nullopt, std::nullopt, "relative/home", "", "$HOME is relative/home, not an absolute path"},
  };
  for (const Case& c : cases) {
    Set("RULO_DATA_DIR", c.rulo);
    Set("XDG_DATA_HOME", c.xdg);
    Set("HOME", c.home);
    std::string why;
    EXPECT_EQ(ResolveDataDir(c.commandLine, &why), c.expected) << "HOME " << c.home.value_or("unset");
    // The reason stays empty whenever a folder was found.
    EXPECT_EQ(why, c.why);
  }
  // Working out the path must not create the home it refused.
  EXPECT_FALSE(fs::exists(home / "missing"));
  fs::remove_all(home);
}

const fs::path kStores = fs::path(RULO_SOURCE_DIR) / "tests/fixtures/stores";

// Found by the store fuzzer: an index entry names a key its row no longer has. A quick check
// passes it, and a write through the index would land on the wrong row and never be read back.
TEST_F(PrefsTest, AStoreWhoseIndexDisagreesWithItsTableIsQuarantined) {
  // Open creates nothing here beforehand, so the folder is made by hand for the prepared file to
  // be copied in.
  fs::create_directories(dir);
  fs::copy_file(kStores / "index_disagrees_with_table.db", DbPath());
  const std::string original = ReadBytes(DbPath());
  {
    auto prefs = Prefs::Open(dir.string());
    ASSERT_TRUE(prefs->IsPersistent());
    // Writes to the fresh store that replaced the bad one; the last check reads the value back
    // after a reopen.
    prefs->SetInt("LevelNumberFake", 3);
  }
  ASSERT_EQ(CorruptCopies().size(), 1u);
  EXPECT_EQ(ReadBytes(CorruptCopies()[0]), original);
  EXPECT_EQ(Prefs::Open(dir.string())->GetInt("LevelNumberFake"), 3);
}

// Compares three views after a refused pair: the running store goes on with 4, the file still
// holds 3 for both keys, and one warning names both.
TEST_F(PrefsTest, SetIntsCommitsAllOrNothing) {
  auto prefs = Prefs::Open(dir.string());
  prefs->SetInts({{"LevelNumber", 3}, {"LevelNumberFake", 3}});
  // A write that fails halfway (here the second one) must not leave the first behind.
  RunSql(DbPath(), "CREATE TRIGGER refuse BEFORE UPDATE ON prefs WHEN NEW.key = 'LevelNumberFake' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  prefs->SetInts({{"LevelNumber", 4}, {"LevelNumberFake", 4}});
  EXPECT_EQ(prefs->GetInt("LevelNumber"), 4) << "the run goes on with the new values";
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("could not write \"LevelNumber\", \"LevelNumberFake\""));
  // The inner ORDER BY fixes the order of the rows, so that the joined text can be compared as one
  // string.
  EXPECT_EQ(QueryText(DbPath(), "SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM prefs ORDER BY key)"),
            "LevelNumber=3 LevelNumberFake=3");
  prefs->SetInts({{"LevelNumber", 5}, {"LevelNumberFake", 5}});  // still no second warning
  EXPECT_EQ(warnings.size(), 1u);
}

// Every write path of a running store, refused part way by a tamperer's trigger: the write after it,
// of another key on its own, must reach the disk at once, and the store must stay usable.
struct RefusedWrite {
  // Names the case in the test's name and in failure messages.
  const char* what;
  const char* trigger;  // made after the store is open, so the open's checks do not see it
  // Performs the one write that the trigger is to refuse.
  std::function<void(Prefs&)> write;
};

// Each trigger is matched to its write: updates for keys stored beforehand, an insert for Speed,
// which is not stored yet, and deletes for the last two.
const RefusedWrite kRefusedWrites[] = {
    {"combined write", "BEFORE UPDATE ON prefs WHEN NEW.key = 'LevelNumberFake'",
     [](Prefs& p) { p.SetInts({{"LevelNumber", 4}, {"LevelNumberFake", 4}}); }},
    {"single write", "BEFORE UPDATE ON prefs WHEN NEW.key = 'LevelNumberFake'", [](Prefs& p) { p.SetInt("LevelNumberFake", 4); }},
    {"first write of a key", "BEFORE INSERT ON prefs WHEN NEW.key = 'Speed'", [](Prefs& p) { p.SetInt("Speed", 1); }},
    {"delete one key", "BEFORE DELETE ON prefs", [](Prefs& p) { p.DeleteKey("LevelNumberFake"); }},
    {"delete every key", "BEFORE DELETE ON prefs", [](Prefs& p) { p.DeleteAll(); }},
};

void PrintTo(const RefusedWrite& c, std::ostream* os) { *os << c.what; }

// Combines the folder and warnings of PrefsTest with one refused write as the parameter.
class PrefsRefusedWrite : public PrefsTest, public ::testing::WithParamInterface<RefusedWrite> {};

TEST_P(PrefsRefusedWrite, TheNextWriteStillReachesTheDisk) {
  auto prefs = Prefs::Open(dir.string());
  // Stored first so that the update and delete triggers have rows to fire on; a BEFORE DELETE
  // trigger does not run for a row that is not there.
  prefs->SetInts({{"LevelNumber", 3}, {"LevelNumberFake", 3}});
  prefs->SetInt("TotalMoney", 100);
  // The case supplies the timing and the condition. RAISE(ABORT) then makes SQLite fail the
  // statement with the word "refused", which the warning has to pass on.
  RunSql(DbPath(), std::string("CREATE TRIGGER refuse ") + GetParam().trigger +
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  GetParam().write(*prefs);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("refused"));

  // Another key, which these triggers let through. Had the refused write left a transaction open,
  // the separate connection below would still see 100.
  prefs->SetInt("TotalMoney", 700);
  EXPECT_EQ(QueryText(DbPath(), "SELECT value FROM prefs WHERE key = 'TotalMoney'"), "700")
      << "a later write is committed at once, not held in a transaction the refusal left open";
  prefs.reset();
  // Dropped before the reopen, since a store with a trigger is moved aside at its open and the
  // values could not be checked.
  RunSql(DbPath(), "DROP TRIGGER refuse");

  prefs = Prefs::Open(dir.string());
  EXPECT_EQ(prefs->GetInt("TotalMoney"), 700);
  // Holds for every case: the combined write was undone as a whole, and the refused deletes
  // removed nothing from the file.
  EXPECT_EQ(prefs->GetInt("LevelNumber"), 3);
  prefs->SetInt("Power", 2);
  prefs.reset();
  EXPECT_EQ(Prefs::Open(dir.string())->GetInt("Power"), 2);
  EXPECT_TRUE(CorruptCopies().empty());
}

// The same replacement of characters as for the corrupt cases, because test names allow no spaces.
INSTANTIATE_TEST_SUITE_P(Prefs, PrefsRefusedWrite, ::testing::ValuesIn(kRefusedWrites), [](const auto& info) {
  std::string name = info.param.what;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// Runs `body` with every write to a file refused, as on a full disk (the soft file-size limit at
// 0; the signal that would end the process ignored), then gives the space back.
template <class Body>
void OnAFullDisk(Body&& body) {
  ::signal(SIGXFSZ, SIG_IGN);
  // Kept so that the same limits can be put back after the body has run.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit full = old;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // again without any privilege.
  full.rlim_cur = 0;
  // Ends the whole process with a code other than 0 or 1, so a limit that could not be set is not
  // mistaken for a result. Callers therefore run this inside a child.
  if (::setrlimit(RLIMIT_FSIZE, &full) != 0) std::_Exit(3);
  // Must return normally, because the limit is lifted by the statement after it and not by a
  // destructor.
  body();
  ::setrlimit(RLIMIT_FSIZE, &old);
}

// Writes that a full disk refuses during a run: once there is space again the next write lands.
TEST_F(PrefsTest, WritesRefusedByAFullDiskDoNotHoldBackLaterOnes) {
  // Runs in a child because the limit and the ignored signal belong to the whole process. The
  // child leaves through _Exit without closing its store, so the checks afterwards also show that
  // the last write had already reached the files.
  EXPECT_EXIT(
      {
        auto prefs = Prefs::Open(dir.string());
        prefs->SetInts({{"LevelNumber", 3}, {"LevelNumberFake", 3}});
        prefs->SetInt("TotalMoney", 100, Merge::Add);
        OnAFullDisk([&] {
          // The pair is refused, and so is the change of money from 100 to 500. The later total of
          // 700 then has to add 600 to the stored 100, the refused 400 included; adding only the
          // last 200 would leave 300.
          prefs->SetInts({{"LevelNumber", 4}, {"LevelNumberFake", 4}});
          prefs->SetInt("TotalMoney", 500, Merge::Add);
        });
        // Added money still counts the change the full disk refused.
        prefs->SetInt("TotalMoney", 700, Merge::Add);
        const bool ok = warnings.size() == 1 && prefs->GetInt("LevelNumber") == 4 &&
                        QueryText(DbPath(), "SELECT value FROM prefs WHERE key = 'TotalMoney'") == "700";
        for (const auto& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "could not write");
  auto prefs = Prefs::Open(dir.string());
  // Read from the files by a new store in the parent, which shares no memory with the child.
  EXPECT_EQ(prefs->GetInt("TotalMoney"), 700);
  EXPECT_EQ(prefs->GetInt("LevelNumber"), 3) << "the refused combined write left nothing behind";
  EXPECT_EQ(prefs->GetInt("LevelNumberFake"), 3);
  EXPECT_TRUE(CorruptCopies().empty());
}

// A start on a full disk: the creation transaction or the journal-mode switch fails. The run keeps
// what it can read; the next start, with space again, plays and saves from the same progress.
TEST_F(PrefsTest, AFullDiskAtTheStartLeavesTheStoreWholeForTheNextOne) {
  // One kind of store to start from, with the level that both the hampered start and the next one
  // must read.
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> make;
    // The same -1 is passed as the default to GetInt, so a missing key and the expected value
    // meet.
    int savedLevel;  // what both runs read; -1: no store yet
  };
  // The three starting points meet the full disk at different steps: creating the database,
  // opening one already in WAL mode, and changing the journal mode of one that is not.
  const Case cases[] = {
      {"first start: the creation fails", [](const fs::path&) {}, -1},
      {"a store in WAL mode",
       [](const fs::path& d) { Prefs::Open(d.string())->SetInt("LevelNumber", 6); }, 6},
      {"a store with a rollback journal: the switch to WAL fails",
       [](const fs::path& d) {
         Prefs::Open(d.string())->SetInt("LevelNumber", 6);
         // The journal mode is kept in the database file, so the next open finds a store that has
         // to be switched to WAL again.
         RunSql(d / "settings.db", "PRAGMA journal_mode=DELETE");
       },
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make(dir);
    // The verdict is taken inside the limited stretch but kept in a variable outside it, so the
    // store is opened, read and closed while the disk is still full.
    EXPECT_EXIT(
        {
          bool ok = false;
          OnAFullDisk([&] {
            auto prefs = Prefs::Open(dir.string());
            ok = !prefs->IsPersistent() && prefs->GetInt("LevelNumber", -1) == c.savedLevel &&
                 warnings.size() == 1;
          });
          for (const auto& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "progress will not be kept");
    {
      // The parent's limits were not touched, so this is the next start with space again, on the
      // files the child left behind.
      auto prefs = Prefs::Open(dir.string());
      EXPECT_TRUE(prefs->IsPersistent());
      EXPECT_EQ(prefs->GetInt("LevelNumber", -1), c.savedLevel);
      prefs->SetInt("LevelNumber", 7);
    }
    EXPECT_EQ(Prefs::Open(dir.string())->GetInt("LevelNumber"), 7);
    // Whichever state it began in, the store must end in WAL mode, so a switch that failed once is
    // made later.
    EXPECT_EQ(QueryText(DbPath(), "PRAGMA journal_mode"), "wal");
    EXPECT_TRUE(CorruptCopies().empty());
    // Concerns the parent's opens only; the child's warning was added to the child's copy of the
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
  }
}

// Several instances started at once on an empty data folder: one store, shared, none quarantined,
// none in memory.
TEST_F(PrefsTest, InstancesStartingAtOnceShareOneStore) {
  constexpr int kInstances = 8;
  // How the starts overlap differs from run to run, so the race is tried several times on a folder
  // that does not exist yet.
  for (int round = 0; round < 4; ++round) {
    fs::remove_all(dir);
    // A pipe used as a starting gate: reading blocks while a write end is open, and returns at
    // once when the last one is closed. Each child closes its own copy, so the parent's close
    // releases them all together.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kInstances; ++i) {
      const pid_t pid = ::fork();
      // Checked in the parent and the child alike; a failed fork gives -1 and ends the test here.
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(gate[1]);
        char byte;
        (void)!::read(gate[0], &byte, 1);  // every child starts when the gate closes
        // All children make this call at about the same moment, on a folder that none of them may
        // find ready.
        auto prefs = Prefs::Open(dir.string());
        prefs->SetInt("Instance" + std::to_string(i), i);
        const bool ok = prefs->IsPersistent() && warnings.empty();
        // Closed by hand because _Exit runs no destructors. It also runs no test teardown, which
        // would delete the folder the other children are using.
        prefs.reset();
        std::_Exit(ok ? 0 : 1);
      }
      children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    int failed = 0;
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      // Adds 1 for a child that was ended by a signal as well as for one that reported a problem.
      failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failed, 0) << "round " << round;
    EXPECT_TRUE(CorruptCopies().empty()) << "round " << round;
    auto prefs = Prefs::Open(dir.string());
    // Each child wrote a key of its own, so all eight must turn up in the one file. A lost key
    // reads as -1, which equals no child's number.
    for (int i = 0; i < kInstances; ++i) EXPECT_EQ(prefs->GetInt("Instance" + std::to_string(i), -1), i);
  }
}

// As root every file is writable: the reading runs as nobody.
void DropRootPrivileges() {
  // The group is changed first: once the user is no longer root, the process may not change its
  // group any more. A failure ends the process, so this belongs in a child.
  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
}

// The run goes on from the saved values and keeps its own changes in memory: the child reads 4,
// sets 5 and reads 5 back, while the file stays at 4.
TEST_F(PrefsTest, AStoreThatCannotBeWrittenIsStillReadAndWarnsOnce) {
  struct Case {
    const char* what;
    fs::perms folder, file;
  };
  // Either the file or its folder is closed to writing, never both. A closed folder is enough to
  // hinder SQLite, which creates its journal files beside the database.
  const Case cases[] = {
      {"read-only file", fs::perms::all, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
      {"read-only folder", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
       fs::perms::all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    {
      auto prefs = Prefs::Open(dir.string());
      prefs->SetInt("LevelNumber", 4);
      prefs->SetInt("LevelNumberFake", 6);
    }
    fs::permissions(DbPath(), c.file);
    // Set after the store has closed, so that the closing itself could still tidy up its files.
    fs::permissions(dir, c.folder);
    // Privileges are dropped in a child because the step cannot be undone, and the parent still
    // has to restore the permissions.
    EXPECT_EXIT(
        {
          DropRootPrivileges();
          auto prefs = Prefs::Open(dir.string());
          bool ok = prefs->GetInt("LevelNumber") == 4 && prefs->GetInt("LevelNumberFake") == 6;
          prefs->SetInt("LevelNumber", 5);
          ok = ok && prefs->GetInt("LevelNumber") == 5 && !prefs->IsPersistent();
          ok = ok && warnings.size() == 1 && warnings[0].find("progress will not be kept") != std::string::npos;
          for (const auto& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "can be read but not written");
    // Given back before the query, which needs to create files beside a WAL database, and so that
    // the folder can be removed afterwards.
    fs::permissions(dir, fs::perms::all);
    fs::permissions(DbPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(QueryText(DbPath(), "SELECT value FROM prefs WHERE key = 'LevelNumber'"), "4");
    EXPECT_TRUE(CorruptCopies().empty());
  }
}

// Two instances on one file, each holding what it read at its start: every write merges with what
// the other stored since, as its key's kind says, and neither loses anything.
TEST_F(PrefsTest, TwoStoresOnOneFileMergeEveryWriteWithTheOthers) {
  struct Write {
    // Selects the store that makes this write; the writes are carried out in the order listed.
    char who;  // 'a' or 'b'
    int value;
  };
  struct Case {
    const char* what;
    Merge merge;
    int start;
    std::vector<Write> writes;
    int stored;    // in the file afterwards
    // Under Merge::Add b goes on with its own total, so this can differ from what is stored. Under
    // KeepHigher b takes over the further value it finds.
    int bReads;    // what b reads afterwards
  };
  constexpr int kMax = std::numeric_limits<int>::max();
  // Added money is stored as the change since the writer's own last total. In the second case a
  // goes from 1000 to 400, which is -600, and b from 1000 to 2200, which is +1200, so the file
  // ends at 1000 - 600 + 1200 = 1600. A repeated total is a change of 0. Near the top the sum
  // stops at the largest int instead of wrapping round.
  const Case cases[] = {
      {"money: both claims are added", Merge::Add, 0, {{'a', 600}, {'a', 1200}, {'b', 1200}}, 2400, 1200},
      {"money: a purchase in one, a claim in the other", Merge::Add, 1000, {{'a', 400}, {'b', 2200}}, 1600, 2200},
      {"money: a repeated total adds nothing", Merge::Add, 100, {{'a', 700}, {'b', 300}, {'b', 300}}, 900, 300},
      {"money: the sum saturates", Merge::Add, kMax - 10, {{'a', kMax}, {'b', kMax}}, kMax, kMax},
      {"progress: the further one is kept", Merge::KeepHigher, 0, {{'a', 1}, {'a', 2}, {'b', 1}}, 2, 2},
      {"progress: the later one got further", Merge::KeepHigher, 0, {{'a', 1}, {'b', 1}, {'b', 2}, {'b', 3}}, 3, 3},
      {"a switch: the last write counts", Merge::Replace, 1, {{'a', 0}, {'b', 1}, {'a', 1}, {'b', 0}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    Prefs::Open(dir.string())->SetInt("Key", c.start);
    // Both are opened before either writes, so each starts from the same value and learns of the
    // other's writes only through the file.
    auto a = Prefs::Open(dir.string()), b = Prefs::Open(dir.string());
    warnings.clear();
    for (const Write& w : c.writes) (w.who == 'a' ? a : b)->SetInt("Key", w.value, c.merge);
    EXPECT_EQ(QueryText(DbPath(), "SELECT value FROM prefs WHERE key = 'Key'"), std::to_string(c.stored));
    EXPECT_EQ(b->GetInt("Key"), c.bReads);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // Both are closed before the last open, which shows what an instance started afterwards would
    // read.
    a.reset();
    b.reset();
    EXPECT_EQ(Prefs::Open(dir.string())->GetInt("Key"), c.stored);
  }
}

// The two level numbers written together by two instances: each keeps the higher of its pair.
TEST_F(PrefsTest, ProgressWrittenTogetherByTwoStoresKeepsTheFurtherOfEach) {
  Prefs::Open(dir.string())->SetInts({{"LevelNumber", 0}, {"LevelNumberFake", 0}});
  auto a = Prefs::Open(dir.string()), b = Prefs::Open(dir.string());
  // The pairs are compared key by key. Against a's 3 and 2, b's later 1 and 1 change nothing, and
  // b then reads 3 and 2 itself.
  a->SetInts({{"LevelNumber", 1}, {"LevelNumberFake", 1}}, Merge::KeepHigher);
  a->SetInts({{"LevelNumber", 3}, {"LevelNumberFake", 2}}, Merge::KeepHigher);  // a fill-faster video: real ahead
  b->SetInts({{"LevelNumber", 1}, {"LevelNumberFake", 1}}, Merge::KeepHigher);
  EXPECT_EQ(QueryText(DbPath(), "SELECT group_concat(key || '=' || value, ' ') FROM (SELECT * FROM prefs ORDER BY key)"),
            "LevelNumber=3 LevelNumberFake=2");
  EXPECT_EQ(b->GetInt("LevelNumber"), 3);
  EXPECT_EQ(b->GetInt("LevelNumberFake"), 2);
}

// A default VFS that counts the syncs of every file SQLite opens through it.
class SyncCountingVfs {
 public:
  SyncCountingVfs() {
    real_ = sqlite3_vfs_find(nullptr);
    // The copy brings along the version and the functions that are not replaced below, such as
    // those for deleting files and telling the time.
    vfs_ = *real_;
    vfs_.zName = "sync-counting";
    // SQLite allocates this many bytes for each file it opens, so the size has to cover the header
    // and the real VFS's own file behind it.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    // Lets the static Open find its way back to this object.
    vfs_.pAppData = this;
    vfs_.xOpen = &Open;
    methods_ = {};
    // SQLite uses the shared-memory methods from version 2 on and the memory-mapping ones from
    // version 3. WAL mode normally needs the former, so a lower number would keep the store from
    // running in the mode under test.
    methods_.iVersion = 3;
    // From here on each method passes its arguments unchanged to the real file, so the store
    // behaves as it would without the counter.
    methods_.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    methods_.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), p, n, o); };
    methods_.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
      return Real(f)->pMethods->xWrite(Real(f), p, n, o);
    };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return Real(f)->pMethods->xTruncate(Real(f), n); };
    methods_.xSync = [](sqlite3_file* f, int flags) {
      // The methods table is shared by all files, so the counter is reached through the owner in
      // the file's header.
      ++static_cast<File*>(static_cast<void*>(f))->owner->syncs;
      return Real(f)->pMethods->xSync(Real(f), flags);
    };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return Real(f)->pMethods->xFileSize(Real(f), n); };
    methods_.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
    methods_.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); };
    methods_.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
    methods_.xShmMap = [](sqlite3_file* f, int i, int s, int e, void volatile** p) {
      return Real(f)->pMethods->xShmMap(Real(f), i, s, e, p);
    };
    methods_.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); };
    methods_.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
    methods_.xShmUnmap = [](sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
    methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); };
    methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); };
    // The 1 makes this the default, which is how a store that names no VFS comes to use it.
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~SyncCountingVfs() {
    // Taken out before this object's memory goes away, and then the earlier default is put back
    // for the tests that follow. Connections opened through it must be closed by then.
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  int syncs = 0;

 private:
  // The header in front of each real file. base has to come first, since SQLite treats the pointer
  // to this struct as a pointer to sqlite3_file.
  struct File {
    sqlite3_file base;
    SyncCountingVfs* owner;
  };
  // Steps over one header: the real VFS's file begins directly behind it, in the same allocation.
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<sqlite3_file*>(static_cast<File*>(static_cast<void*>(f)) + 1); }
  static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* self = static_cast<SyncCountingVfs*>(vfs->pAppData);
    auto* file = static_cast<File*>(static_cast<void*>(f));
    file->owner = self;
    // Cleared before the real open, because SQLite calls xClose on a file whose methods are set,
    // even after a failed open.
    file->base.pMethods = nullptr;
    const int rc = self->real_->xOpen(self->real_, name, Real(f), flags, outFlags);
    // Follows what the real VFS did, whatever the result code: if it set its methods, the file
    // must be closed, and the call has to come through here to reach it.
    if (Real(f)->pMethods) file->base.pMethods = &self->methods_;
    return rc;
  }
  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  sqlite3_io_methods methods_;
};

// A power cut loses nothing that was stored: every committed write is synced before it returns.
TEST_F(PrefsTest, EveryCommittedWriteIsSyncedBeforeItReturns) {
  // Declared before the store, so it is destroyed after it and the store's last calls still find
  // their VFS.
  SyncCountingVfs vfs;
  auto prefs = Prefs::Open(dir.string());
  ASSERT_TRUE(prefs->IsPersistent());
  prefs->SetInt("TotalMoney", 1);  // the WAL's first write, which syncs in any mode
  // One of each way to change the store: an added value, a pair, a plain value and a deletion.
  // Each of them really changes something in the file.
  const std::function<void(Prefs&)> writes[] = {
      [](Prefs& p) { p.SetInt("TotalMoney", 600, Merge::Add); },
      [](Prefs& p) { p.SetInts({{"LevelNumber", 1}, {"LevelNumberFake", 1}}, Merge::KeepHigher); },
      [](Prefs& p) { p.SetInt("IsSoundFxActive", 1); },
      [](Prefs& p) { p.DeleteKey("IsSoundFxActive"); },
  };
  for (const auto& write : writes) {
    // The count is taken around a single write, so a sync made later, at the close, could not
    // stand in for one that is missing here. More than one sync is accepted.
    const int before = vfs.syncs;
    write(*prefs);
    EXPECT_GE(vfs.syncs, before + 1);
  }
}

// A folder that cannot be written, holding a WAL whose -shm is gone (a kill, then the folder made
// read-only): the run plays from what the WAL holds, or says that it cannot.
TEST_F(PrefsTest, AReadOnlyStoreWithALeftoverWalIsReadWithItsLatestChanges) {
  // Whether a temporary folder can be used decides between reading the WAL's changes and falling
  // back to the database alone.
  struct Case {
    const char* what;
    bool tmpUsable;
    int level;
    const char* says;
  };
  // Level 1 is in settings.db and level 2 only in the WAL, so the number read tells which of the
  // two sources was used.
  const Case cases[] = {
      {"a private copy can be made", true, 2, "playing from the saved progress, but"},
      {"no copy can be made", false, 1, "-wal cannot be read, so play goes on from the progress saved before them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Write permission comes back first, since a folder that is still read-only could not be
    // emptied.
    if (fs::exists(dir)) fs::permissions(dir, fs::perms::all, fs::perm_options::add);
    fs::remove_all(dir);
    Prefs::Open(dir.string())->SetInt("LevelNumber", 1);  // closed: checkpointed into settings.db
    EXPECT_EXIT(
        {
          auto prefs = Prefs::Open(dir.string());
          prefs->SetInt("LevelNumber", 2);
          std::_Exit(0);  // killed before the close: the change stays in the WAL
        },
        ::testing::ExitedWithCode(0), "");
    // Makes sure that the kill did leave changes behind; with an empty WAL the rest would prove
    // nothing.
    ASSERT_GT(fs::file_size(DbPath().string() + "-wal"), 0u);
    // SQLite rebuilds this file from the WAL when it can write to the folder. With the folder
    // closed, the usual way of reading the WAL is blocked.
    fs::remove(DbPath().string() + "-shm");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Kept to show that the read-only run changed nothing in the WAL.
    const std::string wal = ReadBytes(DbPath().string() + "-wal");
    // The unusable temporary folder is set in the child's environment alone, so the parent and the
    // other case are not affected by it.
    EXPECT_EXIT(
        {
          DropRootPrivileges();
          if (!c.tmpUsable) ::setenv("TMPDIR", "/nonexistent/tmp", 1);
          auto prefs = Prefs::Open(dir.string());
          const bool ok = !prefs->IsPersistent() && prefs->GetInt("LevelNumber") == c.level && warnings.size() == 1;
          for (const auto& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), c.says);
    fs::permissions(dir, fs::perms::all, fs::perm_options::add);
    EXPECT_EQ(ReadBytes(DbPath().string() + "-wal"), wal) << "left as it was";
    // With the folder writable again SQLite recovers the WAL in place, so the level from the
    // killed run comes back in both cases.
    EXPECT_EQ(Prefs::Open(dir.string())->GetInt("LevelNumber"), 2) << "the next writable start has it all";
  }
}

// SQLite never opens a journal file through a link and would refuse every write: the link is moved
// aside (what it leads to is never touched), named in one warning, and the store saves again.
TEST_F(PrefsTest, ALinkAtAJournalPathIsMovedAsideAndNamed) {
  // Six combinations: each of the three companion files, once with a link to an existing file and
  // once with a link to nothing.
  for (const char* companion : {"-wal", "-shm", "-journal"}) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(companion) + (dangling ? " leading nowhere" : " to a file"));
      fs::remove_all(dir);
      // Closed at once, which leaves the companion names free for the link to be created.
      Prefs::Open(dir.string())->SetInt("LevelNumber", 4);
      const fs::path link = DbPath().string() + companion, target = dir / "elsewhere";
      // Left out in the dangling case, so the link's target does not exist.
      if (!dangling) WriteBytes(target, "someone else's");
      fs::create_symlink(target, link);
      warnings.clear();
      {
        auto prefs = Prefs::Open(dir.string());
        EXPECT_TRUE(prefs->IsPersistent());
        EXPECT_EQ(prefs->GetInt("LevelNumber"), 4);
        // The write has to succeed while the store is open and must not end up in the file the
        // link led to.
        prefs->SetInt("LevelNumber", 5);
      }
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_THAT(warnings[0], HasSubstr(link.string() + " is a symbolic link"));
      EXPECT_THAT(warnings[0], HasSubstr("moved it to " + link.string() + ".link-"));
      EXPECT_EQ(Prefs::Open(dir.string())->GetInt("LevelNumber"), 5);
      // Asks about the name itself and does not follow it. No file at all or a regular one would
      // both be right here.
      EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
      if (!dangling) {
        EXPECT_EQ(ReadBytes(target), "someone else's");
      }
      int moved = 0;
      for (const auto& entry : fs::directory_iterator(dir))
        moved += fs::is_symlink(entry.symlink_status()) && entry.path().string().rfind(link.string() + ".link-", 0) == 0;
      EXPECT_EQ(moved, 1);
    }
  }
}

// An empty path is what ResolveDataDir gives when it finds no folder, so this is the start that
// follows such a result: one warning and a store in memory.
TEST_F(PrefsTest, NoDataDirectoryAtAllRunsInMemoryWithAWarning) {
  auto prefs = Prefs::Open("");
  EXPECT_FALSE(prefs->IsPersistent());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("this run's progress will not be kept"));
}

}  // namespace
}  // namespace rulo
