#include "platform/data/prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/base/log.h"

namespace fs = std::filesystem;

namespace rulo {
namespace {

constexpr const char* kFileName = "settings.db";
constexpr int kBusyTimeoutMs = 5000;
#if defined(__EMSCRIPTEN__)
// The browser build's files live in memory and are copied whole to IndexedDB between frames, when no
// write is half done. A rollback journal leaves every committed value in settings.db alone, so that one
// file is the whole store; WAL would need a shared-memory index, which the browser build lacks, and a
// second file that must travel with it.
constexpr const char* kJournalMode = "PRAGMA journal_mode=DELETE";
#else
constexpr const char* kJournalMode = "PRAGMA journal_mode=WAL";
#endif
// The store's one table; SQLite keeps its text as "CREATE TABLE " followed by this.
constexpr std::string_view kTable = "prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)";

// A file path as the path of a file: URI ('%', '?' and '#' escaped).
std::string UriPath(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : path) {
    if (ch == '%' || ch == '?' || ch == '#') {
      out += '%';
      out += kHex[static_cast<unsigned char>(ch) >> 4];
      out += kHex[static_cast<unsigned char>(ch) & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// A prepared statement that finalises itself.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept {
    std::swap(stmt_, other.stmt_);
    return *this;
  }
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Why an attempt to open the file failed: it is not our database (move it aside), or the place
// cannot be used at all (keep the file, run in memory).
enum class OpenFailure { None, NotOurDatabase, Unusable };

// How a store that cannot be written was read: whole, or without the changes its WAL holds.
enum class ReadWay { None, AsItIs, WithoutWal };

bool IsNotADatabase(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// Moves the file and its WAL companions to settings.db.corrupt-<UTC time>; never deletes anything.
std::optional<std::string> MoveAside(const std::string& path, std::string& error) {
  const std::string base = path + ".corrupt-" + UtcStamp();
  std::string target = base;
  std::error_code ec;
  for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) target = base + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  for (const char* companion : {"-wal", "-shm"}) {
    if (!fs::exists(path + companion, ec)) continue;
    fs::rename(path + companion, target + companion, ec);
    if (ec) LogWarning("settings store: could not move " + path + companion + " aside: " + ec.message());
  }
  return target;
}

// What a path holds when it is there but is no regular file (following links), or nothing. SQLite
// would block for ever reading a FIFO, so such a file is never handed to it.
std::optional<std::string> NotARegularFile(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  switch (status.type()) {
    case fs::file_type::not_found:
    case fs::file_type::regular: return std::nullopt;
    case fs::file_type::directory: return "a folder";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::character:
    case fs::file_type::block: return "a device";
    case fs::file_type::socket: return "a socket";
    default: return ec ? "unreadable (" + ec.message() + ")" : "not a regular file";
  }
}

// SQLite never opens a journal file through a symbolic link, so a link there stops every write for
// good. The link (never what it leads to) is moved aside.
void MoveLinkAside(const std::string& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return;
  const std::string base = path + ".link-" + UtcStamp();
  std::string target = base;
  for (int n = 1; fs::exists(fs::symlink_status(target, ec)); ++n) target = base + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) {
    LogWarning("settings store: " + path + " is a symbolic link, which SQLite never uses for its journal, and it "
               "cannot be moved aside (" + ec.message() + ")");
    return;
  }
  LogWarning("settings store: " + path + " is a symbolic link, which SQLite never uses for its journal; moved it to " +
             target);
}

}  // namespace

struct Prefs::Database {
  sqlite3* db = nullptr;
  Statement upsert;
  Statement select;
  Statement remove;
  Statement removeAll;
  std::string scratch;  // a private copy of a store that could be read no other way, removed on close

  ~Database() {
    upsert = {};
    select = {};
    remove = {};
    removeAll = {};
    sqlite3_close_v2(db);
    std::error_code ec;
    if (!scratch.empty()) fs::remove_all(scratch, ec);
  }

  std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  // One statement that returns no rows we need; the result code of the failure, or SQLITE_OK.
  int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  // Opens the file and checks that it is our database, without changing its bytes on the way.
  OpenFailure Open(const std::string& path, std::string& reason) {
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return Fail(OpenFailure::Unusable, reason);
    sqlite3_extended_result_codes(db, 1);
    // Another instance starting at the same moment holds the file for a few milliseconds.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A damaged file must reach quarantine with its original bytes: no checkpoint when we close it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1) {
      reason = "the file is read-only";
      return OpenFailure::Unusable;
    }

    // Check and creation in one write transaction: no other instance sees a half-made store.
    rc = Exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return Fail(IsNotADatabase(rc) ? OpenFailure::NotOurDatabase : OpenFailure::Unusable, reason);
    OpenFailure checked = CheckIntegrity(reason);
    if (checked == OpenFailure::None) checked = CheckSchema(reason);
    if (checked == OpenFailure::None) {
      rc = Exec(("CREATE TABLE IF NOT EXISTS " + std::string(kTable)).c_str());
      if (rc == SQLITE_OK) rc = Exec("COMMIT");
      if (rc != SQLITE_OK) checked = Fail(IsNotADatabase(rc) ? OpenFailure::NotOurDatabase : OpenFailure::Unusable, reason);
    }
    if (checked != OpenFailure::None) {
      Exec("ROLLBACK");
      return checked;
    }

    // The journal mode stays with the file: when another instance holds it, its own switch counts.
    rc = Exec(kJournalMode);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED)
      return Fail(IsNotADatabase(rc) ? OpenFailure::NotOurDatabase : OpenFailure::Unusable, reason);
    // Each commit of progress or money reaches the disk before the write returns: with NORMAL a WAL
    // store syncs only at checkpoints, and a power cut could take a whole run of play.
    if (Exec("PRAGMA synchronous=FULL") != SQLITE_OK) return Fail(OpenFailure::Unusable, reason);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    upsert = Statement(db, "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    select = Statement(db, "SELECT value FROM prefs WHERE key = ?1");
    remove = Statement(db, "DELETE FROM prefs WHERE key = ?1");
    removeAll = Statement(db, "DELETE FROM prefs");
    if (!upsert || !select || !remove || !removeAll) return Fail(OpenFailure::Unusable, reason);
    return OpenFailure::None;
  }

  // Opens the file only to read it, the first way that works; ReadWay::None when it is not our
  // database. A WAL left without its -shm in a folder where none can be made is read through a
  // private copy; only when that fails is the store read without its WAL.
  ReadWay OpenReadOnly(const std::string& path) {
    if (OpenReadOnlyAt(path, false)) return ReadWay::AsItIs;
    std::error_code ec;
    const std::string wal = path + "-wal";
    if (fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) > 0 && !ec) {
      if (CopyToScratch(path) && OpenReadOnlyAt(scratch + "/" + kFileName, false)) return ReadWay::AsItIs;
      return OpenReadOnlyAt(path, true) ? ReadWay::WithoutWal : ReadWay::None;
    }
    return OpenReadOnlyAt(path, true) ? ReadWay::AsItIs : ReadWay::None;
  }

  // immutable: ignore the journal's companion files, for a folder where they cannot be made.
  bool OpenReadOnlyAt(const std::string& path, bool immutable) {
    sqlite3_close_v2(db);
    db = nullptr;
    const std::string uri = "file:" + UriPath(path) + (immutable ? "?immutable=1" : "");
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) return false;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::string reason;
    return CheckIntegrity(reason) == OpenFailure::None && CheckSchema(reason) == OpenFailure::None && HasPrefsTable();
  }

  // The store and its WAL copied into a fresh private folder, where SQLite can make the -shm it needs.
  bool CopyToScratch(const std::string& path) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "rulo-store-XXXXXX").string();
    if (ec || !::mkdtemp(pattern.data())) return false;
    scratch = pattern;
    for (const char* companion : {"", "-wal"}) {
      fs::copy_file(path + companion, scratch + "/" + kFileName + companion, ec);
      if (ec) return false;
    }
    return true;
  }

  bool HasPrefsTable() {
    Statement table(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs'");
    return table && sqlite3_step(table.get()) == SQLITE_ROW && sqlite3_column_int(table.get(), 0) == 1;
  }

  OpenFailure Fail(OpenFailure failure, std::string& reason) {
    reason = Error();
    return failure;
  }

  OpenFailure CheckIntegrity(std::string& reason) {
    // The full check: a quick one misses an index that disagrees with its table, and writes
    // through such an index land on the wrong row.
    Statement check(db, "PRAGMA integrity_check(1)");
    if (!check) return Fail(IsNotADatabase(sqlite3_errcode(db)) ? OpenFailure::NotOurDatabase : OpenFailure::Unusable, reason);
    const int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return Fail(IsNotADatabase(rc) ? OpenFailure::NotOurDatabase : OpenFailure::Unusable, reason);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    const std::string verdict = text ? text : "";
    if (verdict == "ok") return OpenFailure::None;
    reason = "damaged: " + verdict;
    return OpenFailure::NotOurDatabase;
  }

  // An empty file gets our table; any other content must be exactly our table and its key index.
  // Anything more (a trigger, a view, another table or index, other constraints) would run or
  // refuse on our writes: such a store is not ours.
  OpenFailure CheckSchema(std::string& reason) {
    Statement objects(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
    if (!objects) return Fail(IsNotADatabase(sqlite3_errcode(db)) ? OpenFailure::NotOurDatabase : OpenFailure::Unusable, reason);
    int count = 0;
    bool table = false, index = false;
    std::string stranger;
    int rc;
    while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
      ++count;
      auto text = [&](int column) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(objects.get(), column));
        return value ? std::string(value) : std::string();
      };
      const std::string type = text(0), name = text(1), of = text(2), sql = text(3);
      const bool isNull = sqlite3_column_type(objects.get(), 3) == SQLITE_NULL;
      if (type == "table" && name == "prefs" && of == "prefs" && sql == "CREATE TABLE " + std::string(kTable)) {
        table = true;
      } else if (type == "index" && name == "sqlite_autoindex_prefs_1" && of == "prefs" && isNull) {
        index = true;
      } else if (stranger.empty()) {
        stranger = (type == "table" && name == "prefs" ? std::string("a prefs table made differently")
                                                       : type + " \"" + name + "\"");
      }
    }
    if (rc != SQLITE_DONE) return Fail(IsNotADatabase(rc) ? OpenFailure::NotOurDatabase : OpenFailure::Unusable, reason);
    if (count == 0 || (count == 2 && table && index)) return OpenFailure::None;
    reason = "its schema is not the game's: it holds " + (stranger.empty() ? std::string("no prefs table") : stranger);
    return OpenFailure::NotOurDatabase;
  }

  // Every row, keeping aside (with a warning) values that a 32-bit integer cannot hold.
  std::map<std::string, int, std::less<>> Load(const std::string& path,
                                               std::map<std::string, std::string, std::less<>>& notIntegers) {
    std::map<std::string, int, std::less<>> values;
    Statement rows(db, "SELECT key, value FROM prefs");
    if (!rows) return values;
    while (sqlite3_step(rows.get()) == SQLITE_ROW) {
      const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
      if (!key) continue;  // a NULL key cannot be asked for
      const int type = sqlite3_column_type(rows.get(), 1);
      const sqlite3_int64 value = sqlite3_column_int64(rows.get(), 1);
      if (type == SQLITE_INTEGER && value >= std::numeric_limits<int>::min() &&
          value <= std::numeric_limits<int>::max()) {
        values[key] = static_cast<int>(value);
        continue;
      }
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 1));
      notIntegers[key] = text ? text : "nothing";
      LogWarning("settings store " + path + ": \"" + key + "\" holds " + notIntegers[key] +
                 ", which is not a 32-bit integer; it reads as the default");
    }
    return values;
  }

  // The stored value of a key inside the running transaction: none when absent or not a 32-bit
  // integer. False when it cannot be read.
  bool ReadStored(std::string_view key, std::optional<int>& stored) {
    sqlite3_stmt* stmt = select.get();
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    stored.reset();
    if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_INTEGER) {
      const sqlite3_int64 value = sqlite3_column_int64(stmt, 0);
      if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
        stored = static_cast<int>(value);
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  }

  // Runs a prepared write; true when it committed.
  bool Run(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
  }
};

Prefs::Prefs() = default;
Prefs::~Prefs() = default;

std::shared_ptr<Prefs> Prefs::InMemory() { return std::shared_ptr<Prefs>(new Prefs()); }

std::shared_ptr<Prefs> Prefs::Open(const std::string& dataDir) {
  auto inMemory = [&](const std::string& why) {
    LogWarning("settings store: " + why + "; this run's progress will not be kept");
    return InMemory();
  };
  if (dataDir.empty()) return inMemory("no data directory");
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) return inMemory("cannot create data directory " + dataDir + " (" + ec.message() + ")");
  const std::string path = (fs::path(dataDir) / kFileName).string();
  for (const char* companion : {"-wal", "-shm", "-journal"}) MoveLinkAside(path + companion);
  for (const char* companion : {"", "-wal", "-shm", "-journal"})
    if (const auto what = NotARegularFile(path + companion))
      return inMemory(path + companion + " is " + *what + ", not a regular file; it is left as it is");

  for (int attempt = 0; attempt < 2; ++attempt) {
    auto db = std::make_unique<Database>();
    std::string reason;
    const OpenFailure failure = db->Open(path, reason);
    if (failure == OpenFailure::None) {
      auto prefs = std::shared_ptr<Prefs>(new Prefs());
      prefs->values_ = db->Load(path, prefs->notIntegers_);
      for (const auto& [key, value] : prefs->values_) prefs->written_.emplace(key, Written{value, value});
      prefs->db_ = std::move(db);
      prefs->path_ = path;
      return prefs;
    }
    if (failure == OpenFailure::Unusable) {
      // Saved progress still counts: play from it, keeping this run's changes in memory only.
      if (const ReadWay way = db->OpenReadOnly(path); way != ReadWay::None) {
        auto prefs = std::shared_ptr<Prefs>(new Prefs());
        prefs->values_ = db->Load(path, prefs->notIntegers_);
        const std::string from = way == ReadWay::AsItIs ? "playing from the saved progress"
                                                        : "its latest changes in " + path +
                                                              "-wal cannot be read, so play goes on from the "
                                                              "progress saved before them";
        LogWarning("settings store " + path + " can be read but not written (" + reason + "); " + from +
                   ", but this run's progress will not be kept");
        return prefs;
      }
    }
    db.reset();  // closed before the file moves
    if (failure == OpenFailure::Unusable || attempt > 0)
      return inMemory("cannot use " + path + " (" + reason + ")");
    std::string moveError;
    const auto aside = MoveAside(path, moveError);
    if (!aside) return inMemory(path + " cannot be read (" + reason + ") nor moved aside (" + moveError + ")");
    LogWarning("settings store " + path + " cannot be read (" + reason + "); moved it to " + *aside +
               " and started a fresh one");
  }
  return InMemory();
}

namespace {
std::shared_ptr<Prefs>& CurrentSlot() {
  static std::shared_ptr<Prefs> current;
  return current;
}
}  // namespace

Prefs& Prefs::Current() {
  auto& slot = CurrentSlot();
  if (!slot) slot = InMemory();
  return *slot;
}

void Prefs::SetCurrent(std::shared_ptr<Prefs> prefs) { CurrentSlot() = std::move(prefs); }

int Prefs::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool Prefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::optional<std::string> Prefs::NotAnInteger(std::string_view key) const {
  auto it = notIntegers_.find(key);
  if (it == notIntegers_.end()) return std::nullopt;
  return it->second;
}

void Prefs::SetInt(std::string_view key, int value, Merge merge) { Write({{key, value}}, merge); }

void Prefs::SetInts(Values values, Merge merge) { Write(values, merge); }

void Prefs::Write(Values values, Merge merge) {
  if (db_ && WriteToFile(values, merge)) return;
  // In memory, or a write the file refused: the run goes on with the values it was given.
  for (const auto& [key, value] : values) Remember(key, value);
}

void Prefs::Remember(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), value);
  else
    it->second = value;
  if (auto bad = notIntegers_.find(key); bad != notIntegers_.end()) notIntegers_.erase(bad);
}

namespace {
int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

// Reads each stored value again inside the write's transaction and merges with it, so another
// instance's writes since this run last looked are kept.
bool Prefs::WriteToFile(Values values, Merge merge) {
  std::vector<int> stored;  // what each key gets in the file
  bool otherInstance = false;
  bool written = db_->Exec("BEGIN IMMEDIATE") == SQLITE_OK;
  for (const auto& [key, value] : values) {
    if (!written) break;
    std::optional<int> now;
    written = db_->ReadStored(key, now);
    if (!written) break;
    // Money adds this run's change since its last write that reached the file, so a change the file
    // refused (a full disk) still counts once space is back.
    const auto last = written_.find(key);
    const std::optional<int> ownBefore = last == written_.end() ? std::nullopt : std::optional<int>(last->second.own);
    const std::optional<int> fileBefore = last == written_.end() ? std::nullopt : std::optional<int>(last->second.file);
    int result = value;
    if (merge == Merge::Add) {
      const std::int64_t base = ownBefore.value_or(0);
      result = ClampToInt(static_cast<std::int64_t>(now.value_or(static_cast<int>(base))) + value - base);
    } else if (merge == Merge::KeepHigher && now) {
      result = std::max(*now, value);
    }
    otherInstance = otherInstance || (merge != Merge::Replace && now && now != fileBefore);
    stored.push_back(result);
    // The file holds it already (a count-up's last step, a switch set again): no write, no sync.
    if (now == result) continue;
    sqlite3_stmt* stmt = db_->upsert.get();
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, result);
    written = db_->Run(stmt);
  }
  if (written) written = db_->Exec("COMMIT") == SQLITE_OK;
  if (!written) {
    const std::string error = db_->Error();
    if (sqlite3_get_autocommit(db_->db) == 0) db_->Exec("ROLLBACK");
    std::string keys;
    for (const auto& entry : values) keys += (keys.empty() ? "\"" : ", \"") + std::string(entry.first) + "\"";
    ReportWriteFailure("write " + keys, error);
    return false;
  }
  // An added value reads on from this run's own (the money it shows counts from it); the others as stored.
  std::size_t i = 0;
  for (const auto& [key, value] : values) {
    const int own = merge == Merge::Add ? value : stored[i];
    written_.insert_or_assign(std::string(key), Written{own, stored[i++]});
    Remember(key, own);
  }
  if (otherInstance && !mergeReported_) {
    mergeReported_ = true;
    LogInfo("settings store " + path_ + ": another instance of the game saved to it too; its progress and money "
            "are kept with this one's");
  }
  return true;
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  if (!db_) return;
  sqlite3_stmt* stmt = db_->remove.get();
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (!db_->Run(stmt)) {
    ReportWriteFailure("delete \"" + std::string(key) + "\"");
  } else if (auto last = written_.find(key); last != written_.end()) {
    written_.erase(last);
  }
}

void Prefs::DeleteAll() {
  values_.clear();
  if (!db_) return;
  if (db_->Run(db_->removeAll.get()))
    written_.clear();
  else
    ReportWriteFailure("delete every key");
}

// The value stays readable for this run; one warning, not one a frame.
void Prefs::ReportWriteFailure(const std::string& what) { ReportWriteFailure(what, db_->Error()); }

void Prefs::ReportWriteFailure(const std::string& what, const std::string& error) {
  if (writeFailureReported_) return;
  writeFailureReported_ = true;
  LogWarning("settings store " + path_ + ": could not " + what + " (" + error +
             "); changes may not be kept after this run");
}

bool Prefs::IsPersistent() const { return db_ != nullptr; }

std::int64_t Prefs::Changes() const { return db_ ? sqlite3_total_changes64(db_->db) : 0; }

const std::string& Prefs::Path() const { return path_; }

std::string ResolveDataDir(const std::string& commandLineDir, std::string* why) {
  if (!commandLineDir.empty()) return commandLineDir;
  auto env = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  if (std::string dir = env("RULO_DATA_DIR"); !dir.empty()) return dir;
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') return xdg + "/rulo";
  // A home that is not there is never made (as root that would make /nonexistent), and a relative one
  // would put the save under whatever folder the game was started in.
  const std::string home = env("HOME");
  std::error_code ec;
  std::string reason;
  if (home.empty())
    reason = "no --data-dir, $RULO_DATA_DIR, $XDG_DATA_HOME or $HOME";
  else if (home.front() != '/')
    reason = "$HOME is " + home + ", not an absolute path";
  else if (!fs::is_directory(home, ec))
    reason = "$HOME is " + home + ", which is no folder";
  else
    return home + "/.local/share/rulo";
  if (why) *why = reason;
  return {};
}

}  // namespace rulo
