#include "platform/data/prefs.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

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

}  // namespace

struct Prefs::Database {
  sqlite3* db = nullptr;
  Statement upsert;
  Statement remove;
  Statement removeAll;

  ~Database() {
    upsert = {};
    remove = {};
    removeAll = {};
    sqlite3_close_v2(db);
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
    if (Exec("PRAGMA synchronous=NORMAL") != SQLITE_OK) return Fail(OpenFailure::Unusable, reason);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    upsert = Statement(db, "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    remove = Statement(db, "DELETE FROM prefs WHERE key = ?1");
    removeAll = Statement(db, "DELETE FROM prefs");
    if (!upsert || !remove || !removeAll) return Fail(OpenFailure::Unusable, reason);
    return OpenFailure::None;
  }

  // Opens the file only to read it; true when it is our database. The second way ignores the
  // journal's companion files, for a folder where they cannot be made.
  bool OpenReadOnly(const std::string& path) {
    for (const bool immutable : {false, true}) {
      sqlite3_close_v2(db);
      db = nullptr;
      const std::string uri = "file:" + UriPath(path) + (immutable ? "?immutable=1" : "");
      if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) continue;
      sqlite3_extended_result_codes(db, 1);
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
      std::string reason;
      if (CheckIntegrity(reason) == OpenFailure::None && CheckSchema(reason) == OpenFailure::None && HasPrefsTable())
        return true;
    }
    return false;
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

  // Every row, skipping (with a warning) values that a 32-bit integer cannot hold.
  std::map<std::string, int, std::less<>> Load(const std::string& path) {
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
      LogWarning("settings store " + path + ": \"" + key + "\" holds " + (text ? text : "nothing") +
                 ", which is not a 32-bit integer; it reads as the default");
    }
    return values;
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
  for (const char* companion : {"", "-wal", "-shm", "-journal"})
    if (const auto what = NotARegularFile(path + companion))
      return inMemory(path + companion + " is " + *what + ", not a regular file; it is left as it is");

  for (int attempt = 0; attempt < 2; ++attempt) {
    auto db = std::make_unique<Database>();
    std::string reason;
    const OpenFailure failure = db->Open(path, reason);
    if (failure == OpenFailure::None) {
      auto prefs = std::shared_ptr<Prefs>(new Prefs());
      prefs->values_ = db->Load(path);
      prefs->db_ = std::move(db);
      prefs->path_ = path;
      return prefs;
    }
    if (failure == OpenFailure::Unusable && db->OpenReadOnly(path)) {
      // Saved progress still counts: play from it, keeping this run's changes in memory only.
      auto prefs = std::shared_ptr<Prefs>(new Prefs());
      prefs->values_ = db->Load(path);
      LogWarning("settings store " + path + " can be read but not written (" + reason +
                 "); playing from the saved progress, but this run's progress will not be kept");
      return prefs;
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

void Prefs::SetInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end())
    values_.emplace(std::string(key), value);
  else
    it->second = value;
  if (!db_) return;
  sqlite3_stmt* stmt = db_->upsert.get();
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(stmt, 2, value);
  if (!db_->Run(stmt)) ReportWriteFailure("write \"" + std::string(key) + "\"");
}

void Prefs::SetInts(std::initializer_list<std::pair<std::string_view, int>> values) {
  for (const auto& [key, value] : values) {
    auto it = values_.find(key);
    if (it == values_.end())
      values_.emplace(std::string(key), value);
    else
      it->second = value;
  }
  if (!db_) return;
  bool written = db_->Exec("BEGIN IMMEDIATE") == SQLITE_OK;
  for (const auto& [key, value] : values) {
    if (!written) break;
    sqlite3_stmt* stmt = db_->upsert.get();
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, value);
    written = db_->Run(stmt);
  }
  if (written) written = db_->Exec("COMMIT") == SQLITE_OK;
  if (written) return;
  const std::string error = db_->Error();
  if (sqlite3_get_autocommit(db_->db) == 0) db_->Exec("ROLLBACK");
  std::string keys;
  for (const auto& entry : values) keys += (keys.empty() ? "\"" : ", \"") + std::string(entry.first) + "\"";
  ReportWriteFailure("write " + keys, error);
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
  if (!db_) return;
  sqlite3_stmt* stmt = db_->remove.get();
  sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (!db_->Run(stmt)) ReportWriteFailure("delete \"" + std::string(key) + "\"");
}

void Prefs::DeleteAll() {
  values_.clear();
  if (db_ && !db_->Run(db_->removeAll.get())) ReportWriteFailure("delete every key");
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

std::string ResolveDataDir(const std::string& commandLineDir) {
  if (!commandLineDir.empty()) return commandLineDir;
  auto env = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  if (std::string dir = env("RULO_DATA_DIR"); !dir.empty()) return dir;
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') return xdg + "/rulo";
  if (std::string home = env("HOME"); !home.empty()) return home + "/.local/share/rulo";
  return {};
}

}  // namespace rulo
