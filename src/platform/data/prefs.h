// The persistent settings store: string keys to 32-bit integers, written through at once.
//
// One SQLite file, <data dir>/settings.db, table prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL),
// WAL journal (a rollback journal in the browser build, see prefs.cpp), synchronous FULL (each commit
// is on the disk when the write returns), one committed transaction per write (values that change
// together go in one). The first start's check and creation run in one transaction, waiting for
// another instance that holds the file, so instances started at once share one store.
//
// Another instance may play on the same file. Each write reads the stored value again inside its
// transaction and merges with it as its Merge says, so no instance's progress or money is lost:
// money adds this run's change to what the file holds, progress keeps the higher number.
// Trouble never throws:
// - a file that is not that database (damaged, or with any schema but exactly that table: a trigger,
//   a view, another table or index) is moved aside to settings.db.corrupt-<UTC time> and a fresh
//   store starts (one warning naming both paths);
// - a settings.db or journal file that is not a regular file (a FIFO, a folder, a device) is left
//   alone and the run uses memory (one warning);
// - a data directory that cannot be created or written gives an in-memory store for the run
//   (one warning that this run's progress will not be kept);
// - a store that can be read but not written is read: the run plays from the saved values in
//   memory (one warning that this run's progress will not be kept);
// - a symbolic link at the journal's -wal, -shm or -journal path (SQLite never uses one, and would
//   refuse every write) is moved aside, never deleted, with one warning naming it;
// - a stored value that is not a 32-bit integer (a tampered file) reads as the default, with a warning;
//   NotAnInteger tells a reader that must repair it together with another key.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rulo {

// How a write meets a value another instance stored since this run last read or wrote it.
enum class Merge {
  Replace,     // the value as given: a switch, a choice
  Add,         // this run's change (the value minus what this run held) added to what the file holds
  KeepHigher,  // the higher of the value and what the file holds: progress only advances
};

class Prefs {
 public:
  // dataDir/settings.db, creating the folder when missing.
  static std::shared_ptr<Prefs> Open(const std::string& dataDir);
  static std::shared_ptr<Prefs> InMemory();

  // The store game code uses; an in-memory one if none was set.
  static Prefs& Current();
  static void SetCurrent(std::shared_ptr<Prefs> prefs);

  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  int GetInt(std::string_view key, int defaultValue = 0) const;
  // One committed write. With Add the run reads on its own value (money shown counts from it); with
  // KeepHigher it reads the merged one.
  void SetInt(std::string_view key, int value, Merge merge = Merge::Replace);
  // Several values in one committed transaction: after a crash either all or none are stored.
  void SetInts(std::initializer_list<std::pair<std::string_view, int>> values, Merge merge = Merge::Replace);
  bool HasKey(std::string_view key) const;
  // The stored text of a value that is not a 32-bit integer (it reads as the default); none otherwise.
  std::optional<std::string> NotAnInteger(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  bool IsPersistent() const;  // false for the in-memory fallback
  // Rows written to the file so far: a frontend that must copy the file elsewhere watches it grow.
  std::int64_t Changes() const;
  const std::string& Path() const;  // the database file; empty for an in-memory store

 private:
  struct Database;
  Prefs();
  using Values = std::initializer_list<std::pair<std::string_view, int>>;
  void Write(Values values, Merge merge);
  bool WriteToFile(Values values, Merge merge);
  void Remember(std::string_view key, int value);
  void ReportWriteFailure(const std::string& what);
  void ReportWriteFailure(const std::string& what, const std::string& error);

  std::unique_ptr<Database> db_;  // null for an in-memory store
  std::string path_;
  std::map<std::string, int, std::less<>> values_;  // what the game reads; the file mirrors it
  std::map<std::string, std::string, std::less<>> notIntegers_;  // stored values values_ could not take
  // Per key, this run's value and the file's at the last load or write that reached the file.
  struct Written {
    int own;
    int file;
  };
  std::map<std::string, Written, std::less<>> written_;
  bool writeFailureReported_ = false;
  bool mergeReported_ = false;
};

// The data directory: --data-dir, else $RULO_DATA_DIR, else $XDG_DATA_HOME/rulo (when absolute), else
// $HOME/.local/share/rulo (when $HOME is an absolute path to a folder that exists: a home is never
// made). Empty when none of them is available, with the reason in `why` when given.
std::string ResolveDataDir(const std::string& commandLineDir, std::string* why = nullptr);

}  // namespace rulo
