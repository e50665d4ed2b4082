// The system root's database (registry keys and values, printers, printer
// data): one SQLite connection per process, opened on first use and reopened
// when the system root changes.
#include "registry/database.h"

#include <vlmplat/registry.h>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlmplat {

// A prepared statement kept for the connection's life: parsing the SQL of
// every call again costs more than most of the calls themselves.
struct CachedStmt {
  sqlite3_stmt* stmt = nullptr;
  bool inUse = false;
};

namespace {

// How long a statement waits for another process's transaction on the same
// root before it fails as busy (a store transaction waits as long as its
// caller says). Every transaction of the platform is short (a printer, a key
// or a few values), so eight jobs printing at once on one root wait far less
// than this.
constexpr int kBusyTimeoutMs = 5000;

using Clock = std::chrono::steady_clock;

// Another process's hold on the database's write lock, as this process meets
// it. The waits of one process for one hold add up to no more than the
// longest of them: each is counted from the first, so that once one has run
// out the process's later writes fail at once while the hold lasts, instead
// of each waiting its whole time again (a job makes many writes). A hold
// ends for the process when it gets the lock, or when it has not met the
// lock held for kHoldForgottenMs (longer than any operation spends between
// two of its writes, so that a slow job on a busy machine still counts its
// waits as one).
constexpr int kHoldForgottenMs = 60000;
struct HolderWait {
  bool on = false;
  Clock::time_point since;  // the first wait for this hold
  Clock::time_point last;   // the last time the lock was found held
  int waitedMs = 0;         // how long the process has waited for it
  // The log as last seen while waiting: another process's commit changes it,
  // which ends the hold met so far (the next holder is another hold).
  off_t logSize = -1;
  long long logChangedNs = -1;
};
// Pages the write-ahead log collects before SQLite folds them into the
// database: a print job appends about a dozen, and the next process to open
// the root reads what the log holds.
constexpr int kLogPages = 256;

int HolderWaitedMs();

// The system's cause of a failure of `db` (0: none known).
int SystemErrno(sqlite3* db) {
  const int err = db ? sqlite3_system_errno(db) : 0;
  return err ? err : LastDatabaseWriteErrno();
}

// Why the database failed, when the cause lies in the system root (its file,
// its disk, another process) rather than in the statement; empty otherwise.
// A busy lock is named with how long the process waited for it.
std::string FaultText(const std::string& path, int rc, int systemErrno, const char* sqliteText) {
  const int waitedMs = HolderWaitedMs();
  std::string cause;
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      cause = "busy: another process holds its lock (waited " + std::to_string(waitedMs) + " ms)";
      break;
    case SQLITE_FULL: cause = "disk full"; break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      cause = std::string("damaged (") + sqliteText + "); it is left as it is for repair or removal";
      break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: cause = "permission denied"; break;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: cause = systemErrno ? FaultCause(systemErrno) : sqliteText; break;
    default: return std::string();
  }
  return "the system root's database " + path + ": " + cause;
}

void NoteFaultKind(int rc);

// Records why the database failed (FaultText), for the next error code.
void RecordFault(const std::string& path, int rc, int systemErrno, const char* sqliteText) {
  NoteFaultKind(rc);
  std::string text = FaultText(path, rc, systemErrno, sqliteText);
  if (!text.empty()) SetLastErrorDetail(text);
}

std::string DbPath(sqlite3* db) {
  const char* file = sqlite3_db_filename(db, "main");
  return file ? file : "";
}

void RecordFault(sqlite3* db, int rc) { RecordFault(DbPath(db), rc, SystemErrno(db), sqlite3_errstr(rc)); }

// The error code a caller reports for a failed write of the database.
DWORD ErrorOfFault(sqlite3* db, int rc) {
  switch (rc & 0xFF) {
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_IOERR: {
      const int err = SystemErrno(db);
      return err ? ErrorFromErrno(err) : ERROR_IO_DEVICE;
    }
    case SQLITE_CANTOPEN: {
      // A file of its own it could not open (a temporary journal): the
      // machine's shortage, named as such, when the system says which.
      const int err = SystemErrno(db);
      return err ? ErrorFromErrno(err) : ERROR_CANTWRITE;
    }
    default: return ERROR_CANTWRITE;
  }
}

struct DbState {
  std::mutex mu;
  sqlite3* db = nullptr;
  uint64_t generation = 0;
  // Statements of `db` by their SQL text; used only under `mu`.
  std::unordered_map<std::string, CachedStmt> statements;
  // The store transaction one thread holds on the connection (depth 0: none);
  // sessions of other threads wait for `groupEnded`.
  std::condition_variable groupEnded;
  std::thread::id groupOwner;
  int groupDepth = 0;
  // The group is a read snapshot (VlmBeginStoreSnapshot), not a write, and
  // how many snapshots the owner began inside what it holds.
  bool groupReadOnly = false;
  int snapshotDepth = 0;
  // A write inside it failed: it can only be rolled back, with this cause.
  bool groupDoomed = false;
  DWORD groupError = ERROR_SUCCESS;
  std::string groupDetail;
  // The temporary files the store transaction is to put in place at its
  // commit, each with the nesting depth that recorded it (a nested
  // transaction's rollback removes its own), and the profile files whose new
  // text it staged.
  std::vector<std::pair<int, std::string>> groupTemps;
  struct StagedText {
    int depth;
    std::string host;
    std::u16string prefix;
    const char* noun;
    std::string bytes;
  };
  std::vector<StagedText> groupTexts;
  // How long the current statement may wait for another process's lock.
  int waitMs = kBusyTimeoutMs;
  HolderWait holder;
  // The last fault a session met was another process's hold.
  bool lastFaultBusy = false;
};

DbState& State() {
  static auto* s = new DbState;
  return *s;
}

int HolderWaitedMs() { return State().holder.waitedMs; }

void NoteFaultKind(int rc) { State().lastFaultBusy = (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

// The connection's busy handler, called under the state's lock while the
// database's write lock (or the log's) is held by another process.
int WaitForHolder(void* state, int count) {
  DbState& s = *static_cast<DbState*>(state);
  HolderWait& w = s.holder;
  const Clock::time_point now = Clock::now();
  const auto limit = std::chrono::milliseconds(s.waitMs);
  // Eight processes taking the lock in turn are eight holds, each short:
  // a commit seen in the log since the last wait starts the count again.
  bool committed = false;
  if (const char* file = s.db ? sqlite3_db_filename(s.db, "main") : nullptr) {
    struct stat st{};
    const std::string log = std::string(file) + "-wal";
    if (stat(log.c_str(), &st) == 0) {
      const long long changed = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
      committed = w.logSize >= 0 && (st.st_size != w.logSize || changed != w.logChangedNs);
      w.logSize = st.st_size;
      w.logChangedNs = changed;
    }
  }
  if (committed || (count == 0 && (!w.on || now - w.last > std::chrono::milliseconds(kHoldForgottenMs)))) {
    w.on = true;
    w.since = now;
  }
  const Clock::time_point deadline = w.since + limit;
  auto waited = [&w](Clock::time_point at) {
    w.last = at;
    w.waitedMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(at - w.since).count());
  };
  waited(now);
  if (now >= deadline) return 0;
  static const int kStepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  const auto step = std::chrono::milliseconds(kStepsMs[count < 11 ? count : 11]);
  std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
  waited(Clock::now());
  return 1;
}

// The process got the write lock: whatever held it has let go.
void HolderLetGo(DbState& s) {
  s.holder.on = false;
  s.holder.waitedMs = 0;
}

// Puts the connection's waits in the process's count (WaitForHolder).
void WaitForHolders(sqlite3* db) { sqlite3_busy_handler(db, WaitForHolder, &State()); }

void EndGroup(DbState& s) {
  s.groupDepth = 0;
  s.groupOwner = std::thread::id();
  s.groupReadOnly = false;
  s.snapshotDepth = 0;
  s.groupDoomed = false;
  s.groupError = ERROR_SUCCESS;
  s.groupDetail.clear();
  s.groupTemps.clear();
  s.groupTexts.clear();
  s.groupEnded.notify_all();
}

// Removes the temporary files of a store transaction that will not commit.
void RemoveTemps(const std::vector<std::pair<int, std::string>>& temps) {
  for (const auto& [depth, temp] : temps) ::unlink(temp.c_str());
}

// A write of the store transaction failed: the rest of it cannot stand.
void DoomGroup(DbState& s, sqlite3* db, int rc) {
  if (s.groupDepth == 0 || s.groupDoomed) return;
  s.groupDoomed = true;
  s.groupError = ErrorOfFault(db, rc);
  s.groupDetail = db ? FaultText(DbPath(db), rc, SystemErrno(db), sqlite3_errstr(rc)) : std::string();
}

// Puts in place what committed store transactions wrote under temporary
// names and did not get to rename (their process ended in between, or the
// rename failed): each file onto its target, in the order the transactions
// committed, under the database's write lock, so that no earlier file
// overtakes a later one of the same target. A file that is gone (placed
// already) is passed over; one that cannot be renamed now stops the pass and
// waits, with those after it, for the next commit or process. Nothing is
// waited for when nothing is pending, nor by a process opening the root
// (`wait` false): the process holding the lock then is most likely the one
// between its commit and its renames, and otherwise the next commit of a
// store transaction, or the next process to open the root, makes them.
void PlacePending(sqlite3* db, bool wait) {
  sqlite3_stmt* q = nullptr;
  bool pending = false;
  if (sqlite3_prepare_v2(db, "SELECT EXISTS (SELECT 1 FROM placed_files)", -1, &q, nullptr) == SQLITE_OK)
    pending = sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int(q, 0) != 0;
  sqlite3_finalize(q);
  if (!pending) return;
  if (!wait) sqlite3_busy_handler(db, nullptr, nullptr);
  const int begun = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (!wait) WaitForHolders(db);
  if (begun != SQLITE_OK) return;
  HolderLetGo(State());
  std::vector<int64_t> placed;
  if (sqlite3_prepare_v2(db, "SELECT id, temp, target FROM placed_files ORDER BY id", -1, &q, nullptr) == SQLITE_OK) {
    while (sqlite3_step(q) == SQLITE_ROW) {
      const char* temp = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
      const char* target = reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
      if (temp && target && std::rename(temp, target) != 0 && errno != ENOENT) break;
      placed.push_back(sqlite3_column_int64(q, 0));
    }
  }
  sqlite3_finalize(q);
  bool done = sqlite3_prepare_v2(db, "DELETE FROM placed_files WHERE id = ?", -1, &q, nullptr) == SQLITE_OK;
  for (size_t i = 0; done && i < placed.size(); ++i) {
    sqlite3_bind_int64(q, 1, placed[i]);
    done = sqlite3_step(q) == SQLITE_DONE;
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  // A row left behind names a temporary file that is gone now: the next pass
  // drops it.
  if (!done || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void CloseLocked(DbState& s) {
  for (auto& [sql, cached] : s.statements) sqlite3_finalize(cached.stmt);
  s.statements.clear();
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
  // Closing the connection ended its transaction.
  if (s.groupDepth > 0) EndGroup(s);
}

// At exit, unless a thread still holds the connection.
void CloseAtExit() {
  DbState& s = State();
  std::unique_lock<std::mutex> lock(s.mu, std::try_to_lock);
  if (lock.owns_lock()) CloseLocked(s);
}

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS reg_keys ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
    " written INTEGER NOT NULL DEFAULT 0, UNIQUE(parent, folded))",
    "CREATE TABLE IF NOT EXISTS reg_values ("
    " key INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB,"
    " UNIQUE(key, folded))",
    // The four predefined roots have fixed ids.
    "INSERT OR IGNORE INTO reg_keys(id, parent, name, folded) VALUES"
    " (1, 0, 'HKEY_CLASSES_ROOT', 'HKEY_CLASSES_ROOT'), (2, 0, 'HKEY_CURRENT_USER', 'HKEY_CURRENT_USER'),"
    " (3, 0, 'HKEY_LOCAL_MACHINE', 'HKEY_LOCAL_MACHINE'), (4, 0, 'HKEY_USERS', 'HKEY_USERS')",
    "CREATE TABLE IF NOT EXISTS printers ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, folded TEXT NOT NULL UNIQUE, driver TEXT NOT NULL,"
    " port TEXT NOT NULL, attributes INTEGER NOT NULL)",
    // Installed printer drivers; dependent_files holds the list with its inner terminators.
    "CREATE TABLE IF NOT EXISTS printer_drivers ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, folded TEXT NOT NULL UNIQUE,"
    " driver_path TEXT NOT NULL, data_file TEXT NOT NULL, config_file TEXT NOT NULL, help_file TEXT NOT NULL,"
    " dependent_files TEXT NOT NULL, default_data_type TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS printer_data ("
    " printer INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL, type INTEGER NOT NULL, data BLOB,"
    " UNIQUE(printer, folded))",
    // Profile files a store transaction writes: their new text, until its
    // commit writes them out (profile/profile.cpp). Earlier builds committed
    // it and wrote the file after the commit.
    "CREATE TABLE IF NOT EXISTS staged_files (path TEXT NOT NULL PRIMARY KEY, data BLOB NOT NULL)",
    // Files written whole in a store transaction under a temporary name,
    // renamed onto their targets after it commits, in the order of the
    // commits (VlmPlaceFileAtCommit).
    "CREATE TABLE IF NOT EXISTS placed_files ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " temp TEXT NOT NULL, target TEXT NOT NULL)",
};

// After each commit: the pages the connection read and wrote for it go back
// to the heap, and a log that holds kLogPages pages or more is folded into
// the database and emptied, by whichever process wrote past the limit.
// A process commits a few rows at a time and reads a few pages for each
// statement, from the operating system's cache of the log when the
// connection's own cache has let them go; but setting up a root and
// installing a printer write tens of pages, which kept in the connection's
// cache would hold the heap at their size for the rest of the process. The
// log is emptied, not merely folded: a process that opens the root after
// the last one closed it rebuilds the log's index from the log's frames, and
// would count every frame left in it as unfolded, append behind them and
// fold them all again, so that the log of many short processes (every tool
// run is one) would grow without bound. Nothing here waits: a fold that
// finds another process reading or writing folds what it can and leaves the
// rest to a later commit; one that fails (a full disk) leaves the log as it
// is. Either way the commit it follows stands and is reported as made.
int AfterCommit(void*, sqlite3* db, const char* name, int pages) {
  sqlite3_db_release_memory(db);
  if (pages < kLogPages) return SQLITE_OK;
  sqlite3_busy_handler(db, nullptr, nullptr);
  sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  WaitForHolders(db);
  return SQLITE_OK;
}

// Fails with the cause recorded; `db` is closed. (A database that could not
// be opened has no file name yet: it is named by `path`.)
sqlite3* OpenFailed(sqlite3* db, int rc, const std::string& path) {
  RecordFault(path, rc, SystemErrno(db), sqlite3_errstr(rc));
  sqlite3_close_v2(db);
  return nullptr;
}

// The database holds every user's settings and stored passwords: it is made
// owner-only before SQLite first opens it (its journal files take its mode).
bool PrepareFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (st.st_mode & 077) chmod(path.c_str(), st.st_mode & 0700);
    return true;
  }
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno != EEXIST) {
    const int cause = errno;
    // No folder to make it in: the root itself could not be made.
    const std::string folder = path.substr(0, path.find_last_of('/'));
    if ((cause == ENOENT || cause == ENOTDIR) && !MakeFolders(folder, 0700)) {
      SetLastErrorDetail("the system root " + folder + " cannot be created: " + FaultCause(errno));
      return false;
    }
    RecordFault(path, SQLITE_CANTOPEN, cause, "");
    return false;
  }
  if (fd >= 0) close(fd);
  return true;
}

// Whether a database made earlier has every table in its current form, so
// that opening it needs no write (and no wait for another process's
// transaction).
bool HasSchema(sqlite3* db, int* rc) {
  sqlite3_stmt* stmt = nullptr;
  *rc = sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN"
                           " ('reg_keys', 'reg_values', 'printers', 'printer_drivers', 'printer_data', 'staged_files',"
                           " 'placed_files')",
                           -1, &stmt, nullptr);
  bool all = false;
  if (*rc == SQLITE_OK) {
    *rc = sqlite3_step(stmt);
    all = *rc == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 7;
    if (*rc == SQLITE_ROW) *rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  // An earlier build's column that goes (asked of the schema read above,
  // which costs far less than compiling a query of the table's columns).
  return all && sqlite3_table_column_metadata(db, "main", "printers", "driver_folder", nullptr, nullptr, nullptr,
                                              nullptr, nullptr) != SQLITE_OK;
}

// The lock of a new database's set-up: an exclusive lock (flock) of the
// system root's folder, which the kernel drops when its process ends.
class SetupLock {
 public:
  SetupLock() = default;
  ~SetupLock() {
    if (fd_ >= 0) close(fd_);
  }
  SetupLock(const SetupLock&) = delete;
  SetupLock& operator=(const SetupLock&) = delete;
  // Waits as a statement does; false with SQLite's code for the cause.
  bool Take(const std::string& root, int* rc) {
    fd_ = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
      *rc = SQLITE_CANTOPEN;
      return false;
    }
    for (int count = 0;; ++count) {
      if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      if (!WaitForHolder(&State(), count)) {
        *rc = SQLITE_BUSY;
        return false;
      }
    }
    *rc = SQLITE_CANTOPEN;
    return false;
  }

 private:
  int fd_ = -1;
};

sqlite3* OpenLocked(DbState& s) {
  uint64_t gen = RootGeneration();
  if (s.db && s.generation == gen) return s.db;
  PrepareWriteFault();
  CloseLocked(s);
  if (!SystemRootUsable()) return nullptr;
  std::string path = SystemRoot() + "/registry.db";
  if (!PrepareFile(path)) return nullptr;
  sqlite3* db = nullptr;
  // Never SQLITE_OPEN_CREATE past this point: a database that is damaged is
  // reported, never replaced by an empty one.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) return OpenFailed(db, rc, path);
  WaitForHolders(db);
  sqlite3_extended_result_codes(db, 1);
  bool ready = HasSchema(db, &rc);
  if (rc != SQLITE_OK) return OpenFailed(db, rc, path);
  // A new database is set up by one process at a time: turning it to WAL
  // takes its write lock from inside a read, which SQLite does not wait for,
  // so two processes doing it at once would fail one of them as busy.
  SetupLock setup;
  if (!ready) {
    if (!setup.Take(SystemRoot(), &rc)) return OpenFailed(db, rc, path);
    ready = HasSchema(db, &rc);
    if (rc != SQLITE_OK) return OpenFailed(db, rc, path);
  }
  // WAL keeps every committed transaction whole across a crash; NORMAL
  // synchronisation never corrupts the file, it may only lose the last commits
  // on power loss.
  if (!ready) {
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return OpenFailed(db, rc, path);
  }
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  // The log stays between processes: a process's commits are appended to it
  // without a sync, and it is folded into the database (a sync of each) only
  // when it holds kLogPages pages, instead of every process creating the log
  // (a sync of it and of the folder) and folding it in when it closes (two
  // more).
  int keepLog = 1;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_wal_hook(db, AfterCommit, nullptr);
  if (!ready) {
    rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return OpenFailed(db, rc, path);
    for (const char* sql : kSchema) {
      rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return OpenFailed(db, rc, path);
      }
    }
    // A system root written before printer drivers had install records keeps a
    // driver folder per printer; the install record names the files now.
    if (sqlite3_exec(db, "SELECT driver_folder FROM printers LIMIT 0", nullptr, nullptr, nullptr) == SQLITE_OK) {
      rc = sqlite3_exec(db, "ALTER TABLE printers DROP COLUMN driver_folder", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return OpenFailed(db, rc, path);
      }
    }
    rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return OpenFailed(db, rc, path);
  }
  // A process ended between a commit and the renames that follow it: its
  // files are put in place before anything reads the stores they belong to.
  PlacePending(db, false);
  s.db = db;
  s.generation = gen;
  // The connection is closed when the process ends, giving back its locks
  // and statements; the log it leaves is folded in by a later commit. A
  // static object's end, not atexit: atexit reaches the C library through a
  // stub at the far end of this library's code, a page a job otherwise never
  // touches.
  static const struct ClosesAtExit {
    ~ClosesAtExit() { CloseAtExit(); }
  } closesAtExit;
  (void)closesAtExit;
  return db;
}

}  // namespace

void CloseDatabaseForRootSwitch() {
  DbState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  CloseLocked(s);
}

DbSession::DbSession() : lock_(State().mu) {
  DbState& s = State();
  const std::thread::id me = std::this_thread::get_id();
  s.groupEnded.wait(lock_, [&] { return s.groupDepth == 0 || s.groupOwner == me; });
  s.lastFaultBusy = false;
  db_ = OpenLocked(s);
  generation_ = s.generation;
}

DbSession::~DbSession() {
  if (db_ && tx_ != Tx::None) Rollback();
}

// Statements run under the session's lock. The connection's statement of
// the same SQL is taken when it is free; a second one alive at the same time
// is prepared on its own and finalised with its object, as is a table's
// definition, which a process runs once and would otherwise hold prepared
// (a few KiB each) for the rest of its life.
Stmt::Stmt(sqlite3* db, const char* sql) {
  if (!db) return;
  DbState& s = State();
  if (db == s.db && std::strncmp(sql, "CREATE ", 7) != 0) {
    auto [it, added] = s.statements.try_emplace(sql);
    if (!it->second.inUse) {
      if (added && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &it->second.stmt, nullptr) != SQLITE_OK) {
        RecordFault(db, sqlite3_errcode(db));
        s.statements.erase(it);
        return;
      }
      it->second.inUse = true;
      stmt_ = it->second.stmt;
      cached_ = &it->second;
      return;
    }
  }
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    RecordFault(db, rc);
    stmt_ = nullptr;
  }
}
Stmt::~Stmt() {
  if (!cached_) {
    sqlite3_finalize(stmt_);
    return;
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  cached_->inUse = false;
}

Stmt& Stmt::Bind(int i, int64_t v) {
  if (stmt_) sqlite3_bind_int64(stmt_, i, v);
  return *this;
}
Stmt& Stmt::Bind(int i, const std::u16string& v) {
  if (stmt_) sqlite3_bind_text16(stmt_, i, v.data(), static_cast<int>(v.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
  return *this;
}
Stmt& Stmt::BindBlob(int i, const void* data, size_t size) {
  if (stmt_) {
    // A zero-length blob is stored as an empty blob, never as NULL.
    static const char kEmpty = 0;
    sqlite3_bind_blob64(stmt_, i, size ? data : &kEmpty, size, SQLITE_TRANSIENT);
  }
  return *this;
}

int Stmt::Step() {
  if (!stmt_) return SQLITE_ERROR;
  int rc = sqlite3_step(stmt_);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    RecordFault(sqlite3_db_handle(stmt_), rc);
    DoomGroup(State(), sqlite3_db_handle(stmt_), rc);
  } else if (sqlite3_txn_state(sqlite3_db_handle(stmt_), "main") == SQLITE_TXN_WRITE) {
    HolderLetGo(State());
  }
  return rc;
}
bool Stmt::Run() {
  int rc = Step();
  return rc == SQLITE_DONE || rc == SQLITE_ROW;
}
bool Stmt::Row() { return Step() == SQLITE_ROW; }
int64_t Stmt::Int(int col) { return sqlite3_column_int64(stmt_, col); }
std::u16string Stmt::Text(int col) {
  const void* p = sqlite3_column_text16(stmt_, col);
  int n = sqlite3_column_bytes16(stmt_, col);
  return p ? std::u16string(static_cast<const char16_t*>(p), static_cast<size_t>(n) / sizeof(char16_t))
           : std::u16string();
}
std::string Stmt::Blob(int col) {
  const void* p = sqlite3_column_blob(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  return p && n > 0 ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

namespace {

// Runs `sql` (a statement without parameters or rows) as the connection's
// kept statement: a snapshot's BEGIN and COMMIT, parsed at every snapshot,
// cost more than the read transactions the snapshot saves. Called under the
// state's lock (a session's).
bool RunKept(sqlite3* db, const char* sql) {
  DbState& s = State();
  if (db == s.db) {
    auto [it, added] = s.statements.try_emplace(sql);
    if (added && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &it->second.stmt, nullptr) != SQLITE_OK) {
      s.statements.erase(it);
    } else if (!it->second.inUse) {
      const int rc = sqlite3_step(it->second.stmt);
      sqlite3_reset(it->second.stmt);
      return rc == SQLITE_DONE;
    }
  }
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

ReadSnapshot::ReadSnapshot(DbSession& s) {
  if (s.db() && sqlite3_get_autocommit(s.db()) && RunKept(s.db(), "BEGIN")) db_ = s.db();
}
ReadSnapshot::~ReadSnapshot() {
  if (db_ && !RunKept(db_, "COMMIT")) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool DbSession::Begin() {
  if (!db_) return false;
  DbState& s = State();
  if (s.groupDepth > 0) {
    // The thread's store transaction (other threads wait in the constructor);
    // a read snapshot writes nothing.
    if (s.groupDoomed || s.groupReadOnly) return false;
    int rc = sqlite3_get_autocommit(db_) ? SQLITE_ABORT : sqlite3_exec(db_, "SAVEPOINT vlm_call", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      // SQLite ended the transaction after a failed write: nothing of it stays.
      if (rc != SQLITE_ABORT) RecordFault(db_, rc);
      DoomGroup(s, db_, rc);
      return false;
    }
    tx_ = Tx::Savepoint;
    return true;
  }
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    HolderLetGo(s);
    tx_ = Tx::Own;
    return true;
  }
  RecordFault(db_, rc);
  return false;
}
bool DbSession::Commit() {
  if (tx_ == Tx::Savepoint) {
    int rc = sqlite3_exec(db_, "RELEASE vlm_call", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      tx_ = Tx::None;
      return true;
    }
    RecordFault(db_, rc);
    DoomGroup(State(), db_, rc);
    Rollback();
    return false;
  }
  int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    tx_ = Tx::None;
    return true;
  }
  RecordFault(db_, rc);
  Rollback();
  return false;
}
void DbSession::Rollback() {
  // Only the call's own part: a store transaction around it stays open.
  if (db_ && !sqlite3_get_autocommit(db_)) {
    if (tx_ == Tx::Savepoint) sqlite3_exec(db_, "ROLLBACK TO vlm_call; RELEASE vlm_call", nullptr, nullptr, nullptr);
    else if (tx_ == Tx::Own) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  tx_ = Tx::None;
}
int64_t DbSession::LastInsertId() { return sqlite3_last_insert_rowid(db_); }
DWORD DbSession::FailureCode(DWORD otherwise) const { return State().lastFaultBusy ? ERROR_BUSY : otherwise; }
int DbSession::Changes() { return sqlite3_changes(db_); }

bool InStoreTransaction() {
  DbState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.groupDepth > 0 && s.groupOwner == std::this_thread::get_id();
}

namespace {

std::string SavepointName(int depth) { return "vlm_store_" + std::to_string(depth); }

// Writes the last text the transaction holds of each file to a temporary
// file beside it and records it to take the file's name at the commit; a
// write that fails dooms the transaction with its cause. Under the state's
// lock, on the thread that owns the transaction.
void WriteStagedTexts(DbState& s) {
  sqlite3_stmt* add = nullptr;
  const char* const kAdd = "INSERT INTO placed_files(temp, target) VALUES (?, ?)";
  if (!s.groupTexts.empty() && sqlite3_prepare_v2(s.db, kAdd, -1, &add, nullptr) != SQLITE_OK) {
    DoomGroup(s, s.db, sqlite3_errcode(s.db));
    return;
  }
  for (size_t i = 0; i < s.groupTexts.size() && !s.groupDoomed; ++i) {
    const auto& text = s.groupTexts[i];
    bool later = false;
    for (size_t j = i + 1; j < s.groupTexts.size() && !later; ++j) later = s.groupTexts[j].host == text.host;
    if (later) continue;
    WCHAR temp[MAX_PATH];
    std::string tempHost;
    DWORD error = 0;
    if (!WriteTempFileBeside(FromUtf8(text.host), text.prefix.c_str(), text.bytes, temp)) {
      error = GetLastError();
      char cause[256];
      VlmGetErrorText(error, cause, sizeof cause);
      s.groupDoomed = true;
      s.groupError = error;
      s.groupDetail = std::string("the ") + text.noun + " " + text.host + ": " +
                      (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? "its folder does not exist"
                                                                                       : cause);
      break;
    }
    if (!ResolvePath(temp, &tempHost, &error)) {
      DeleteFileW(temp);
      DoomGroup(s, s.db, SQLITE_CANTOPEN);
      break;
    }
    s.groupTemps.emplace_back(1, tempHost);
    sqlite3_bind_text(add, 1, tempHost.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(add, 2, text.host.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(add);
    sqlite3_reset(add);
    if (rc != SQLITE_DONE) DoomGroup(s, s.db, rc);
  }
  sqlite3_finalize(add);
}

// Fails the calling thread's store call with the transaction's cause.
BOOL FailGroupCall(DWORD error, const std::string& detail) {
  if (!detail.empty()) SetLastErrorDetail(detail);
  SetLastError(error != ERROR_SUCCESS ? error : ERROR_CANTWRITE);
  return FALSE;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

BOOL VlmBeginStoreTransaction(DWORD milliseconds) try {
  DbState& s = State();
  std::unique_lock<std::mutex> lock(s.mu);
  const std::thread::id me = std::this_thread::get_id();
  if (s.groupDepth > 0 && s.groupOwner == me) {
    // A snapshot's reads cannot become a transaction's writes: another
    // process may have written since they were read.
    if (s.groupReadOnly) return FailGroupCall(ERROR_INVALID_FUNCTION, "");
    // Inside the thread's own: a savepoint of it.
    if (s.groupDoomed) return FailGroupCall(s.groupError, s.groupDetail);
    int rc = sqlite3_get_autocommit(s.db)
                 ? SQLITE_ABORT
                 : sqlite3_exec(s.db, ("SAVEPOINT " + SavepointName(s.groupDepth)).c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      DoomGroup(s, s.db, rc);
      return FailGroupCall(s.groupError, s.groupDetail);
    }
    ++s.groupDepth;
    return TRUE;
  }
  const auto wait = std::chrono::milliseconds(milliseconds);
  if (!s.groupEnded.wait_for(lock, wait, [&] { return s.groupDepth == 0; })) {
    return FailGroupCall(ERROR_BUSY, "the system root's database " + SystemRoot() +
                                         "/registry.db: busy: another thread of the process holds its "
                                         "transaction (waited " + std::to_string(milliseconds) + " ms)");
  }
  sqlite3* db = OpenLocked(s);
  if (!db) {
    SetLastError(ERROR_CANTOPEN);
    return FALSE;
  }
  // The wait for another process's transaction is the caller's.
  s.waitMs = milliseconds < 0x7FFFFFFF ? static_cast<int>(milliseconds) : 0x7FFFFFFF;
  const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  s.waitMs = kBusyTimeoutMs;
  if (rc != SQLITE_OK)
    return FailGroupCall(ErrorOfFault(db, rc), FaultText(DbPath(db), rc, SystemErrno(db), sqlite3_errstr(rc)));
  HolderLetGo(s);
  s.groupOwner = me;
  s.groupDepth = 1;
  s.groupDoomed = false;
  return TRUE;
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}

BOOL VlmCommitStoreTransaction() try {
  DbState& s = State();
  std::unique_lock<std::mutex> lock(s.mu);
  if (s.groupDepth == 0 || s.groupOwner != std::this_thread::get_id() || s.groupReadOnly) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (s.groupDepth > 1) {
    const std::string name = SavepointName(--s.groupDepth);
    if (!s.groupDoomed) {
      const int rc = sqlite3_exec(s.db, ("RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) {
        // Its files are the outer transaction's now.
        for (auto& temp : s.groupTemps) temp.first = std::min(temp.first, s.groupDepth);
        for (auto& text : s.groupTexts) text.depth = std::min(text.depth, s.groupDepth);
        return TRUE;
      }
      DoomGroup(s, s.db, rc);
    }
    return FailGroupCall(s.groupError, s.groupDetail);
  }
  const uint64_t writesBefore = WritesCounted();
  // The texts of the files it changed are written out before the commit,
  // under temporary names that the commit puts in place: a write that fails
  // (a full disk) fails the commit and changes nothing, rather than
  // following a commit already reported as made.
  if (!s.groupDoomed) WriteStagedTexts(s);
  bool ok = !s.groupDoomed && !sqlite3_get_autocommit(s.db);
  if (ok) {
    const int rc = sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      DoomGroup(s, s.db, rc);
      ok = false;
    }
  } else if (!s.groupDoomed) {
    // SQLite rolled it back itself after a failed write.
    DoomGroup(s, s.db, SQLITE_ABORT);
  }
  if (!ok && !sqlite3_get_autocommit(s.db)) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
  const DWORD error = s.groupError;
  const std::string detail = s.groupDetail;
  const std::vector<std::pair<int, std::string>> temps = s.groupTemps;
  if (!ok) {
    RemoveTemps(temps);
    EndGroup(s);
    lock.unlock();
    return FailGroupCall(error, detail);
  }
  EndGroup(s);
  // Its files take their names now; a process ended before this leaves them
  // to the next commit or process (PlacePending). A file recorded by a nested
  // transaction that rolled back is no one's.
  const DWORD lastError = GetLastError();
  PlacePending(s.db, true);
  {
    sqlite3_stmt* q = nullptr;
    if (!temps.empty() &&
        sqlite3_prepare_v2(s.db, "SELECT 1 FROM placed_files WHERE temp = ?", -1, &q, nullptr) == SQLITE_OK) {
      for (const auto& [depth, temp] : temps) {
        sqlite3_bind_text(q, 1, temp.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(q) != SQLITE_ROW) ::unlink(temp.c_str());
        sqlite3_reset(q);
      }
    }
    sqlite3_finalize(q);
  }
  SetLastError(lastError);
  lock.unlock();
  NoteStoreCommitWrites(writesBefore);
  return TRUE;
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}

BOOL VlmBeginStoreSnapshot() try {
  // The user's hive is made, when it is missing, before the snapshot: its
  // reads then write nothing.
  HKEY user = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &user) == ERROR_SUCCESS) RegCloseKey(user);
  DbState& s = State();
  std::unique_lock<std::mutex> lock(s.mu);
  const std::thread::id me = std::this_thread::get_id();
  if (s.groupDepth > 0 && s.groupOwner == me) {
    // What the thread holds reads as one already.
    ++s.snapshotDepth;
    return TRUE;
  }
  s.groupEnded.wait(lock, [&] { return s.groupDepth == 0; });
  sqlite3* db = OpenLocked(s);
  if (!db) {
    SetLastError(ERROR_CANTOPEN);
    return FALSE;
  }
  // A read pins the snapshot: reading never waits for a writer.
  int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT 1 FROM reg_keys LIMIT 1", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return FailGroupCall(ErrorOfFault(db, rc), FaultText(DbPath(db), rc, SystemErrno(db), sqlite3_errstr(rc)));
  }
  s.groupOwner = me;
  s.groupDepth = 1;
  s.groupReadOnly = true;
  return TRUE;
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}

void VlmEndStoreSnapshot() {
  DbState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.groupDepth == 0 || s.groupOwner != std::this_thread::get_id()) return;
  if (s.snapshotDepth > 0) {
    --s.snapshotDepth;
    return;
  }
  if (!s.groupReadOnly) return;
  const DWORD error = GetLastError();
  if (!sqlite3_get_autocommit(s.db)) sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr);
  EndGroup(s);
  SetLastError(error);
}

void VlmRollbackStoreTransaction() {
  DbState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.groupDepth == 0 || s.groupOwner != std::this_thread::get_id() || s.groupReadOnly) return;
  // The caller's failure stays the thread's last error.
  const DWORD error = GetLastError();
  if (s.groupDepth > 1) {
    const std::string name = SavepointName(--s.groupDepth);
    if (!sqlite3_get_autocommit(s.db))
      sqlite3_exec(s.db, ("ROLLBACK TO " + name + "; RELEASE " + name).c_str(), nullptr, nullptr, nullptr);
    // The files it recorded go with it.
    auto own = std::stable_partition(s.groupTemps.begin(), s.groupTemps.end(),
                                     [&](const auto& temp) { return temp.first <= s.groupDepth; });
    RemoveTemps(std::vector<std::pair<int, std::string>>(own, s.groupTemps.end()));
    s.groupTemps.erase(own, s.groupTemps.end());
    s.groupTexts.erase(std::remove_if(s.groupTexts.begin(), s.groupTexts.end(),
                                      [&](const auto& text) { return text.depth > s.groupDepth; }),
                       s.groupTexts.end());
  } else {
    if (!sqlite3_get_autocommit(s.db)) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
    RemoveTemps(s.groupTemps);
    EndGroup(s);
  }
  SetLastError(error);
}

namespace vlmplat {

bool StageFileText(const std::string& host, const std::u16string& prefix, const char* noun, std::string bytes) {
  DbState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.groupDepth == 0 || s.groupOwner != std::this_thread::get_id() || s.groupReadOnly) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  for (auto& text : s.groupTexts) {
    if (text.host == host && text.depth == s.groupDepth) {
      text.bytes = std::move(bytes);
      return true;
    }
  }
  s.groupTexts.push_back({s.groupDepth, host, prefix, noun, std::move(bytes)});
  return true;
}

bool StagedFileText(const std::string& host, std::string* bytes) {
  DbState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.groupDepth == 0 || s.groupOwner != std::this_thread::get_id()) return false;
  for (auto it = s.groupTexts.rbegin(); it != s.groupTexts.rend(); ++it) {
    if (it->host != host) continue;
    *bytes = it->bytes;
    return true;
  }
  return false;
}

bool RecordPlacedFile(const std::string& temp, const std::string& target) {
  if (!InStoreTransaction()) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  DbSession session;
  if (!session.Begin()) {
    SetLastError(ERROR_CANTWRITE);
    return false;
  }
  Stmt add(session.db(), "INSERT INTO placed_files(temp, target) VALUES (?, ?)");
  if (!add.Bind(1, FromUtf8(temp)).Bind(2, FromUtf8(target)).Run() || !session.Commit()) {
    session.Rollback();
    SetLastError(ERROR_CANTWRITE);
    return false;
  }
  // The session holds the state's lock.
  DbState& s = State();
  s.groupTemps.emplace_back(s.groupDepth, temp);
  return true;
}

}  // namespace vlmplat

BOOL VlmPlaceFileAtCommit(LPCWSTR temp, LPCWSTR target) try {
  if (!temp || !target) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string tempHost, targetHost;
  DWORD error = 0;
  if (!ResolvePath(temp, &tempHost, &error) || !ResolvePath(target, &targetHost, &error)) {
    SetLastError(error ? error : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return RecordPlacedFile(tempHost, targetHost) ? TRUE : FALSE;
} catch (...) {
  return CallFailed<BOOL>(FALSE);
}
