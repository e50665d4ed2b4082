// The system root's database (registry keys and values, printers, printer
// data): one SQLite connection per process, opened on first use and reopened
// when the system root changes.
#include "registry/database.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <fcntl.h>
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
// root before it fails as busy. Every transaction of the platform is short
// (a printer, a key or a few values), so eight jobs printing at once on one
// root wait far less than this.
constexpr int kBusyTimeoutMs = 5000;

// Records why the database failed, when the cause lies in the system root
// (its file, its disk, another process) rather than in the statement.
void RecordFault(const std::string& path, int rc, int systemErrno, const char* sqliteText) {
  std::string cause;
  switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      cause = "busy: another process holds its lock (waited " + std::to_string(kBusyTimeoutMs) + " ms)";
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
    default: return;
  }
  SetLastErrorDetail("the system root's database " + path + ": " + cause);
}

void RecordFault(sqlite3* db, int rc) {
  const char* file = sqlite3_db_filename(db, "main");
  RecordFault(file ? file : "", rc, sqlite3_system_errno(db), sqlite3_errstr(rc));
}

struct DbState {
  std::mutex mu;
  sqlite3* db = nullptr;
  uint64_t generation = 0;
  // Statements of `db` by their SQL text; used only under `mu`.
  std::unordered_map<std::string, CachedStmt> statements;
};

DbState& State() {
  static auto* s = new DbState;
  return *s;
}

void CloseLocked(DbState& s) {
  for (auto& [sql, cached] : s.statements) sqlite3_finalize(cached.stmt);
  s.statements.clear();
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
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
};

// Fails with the cause recorded; `db` is closed. (A database that could not
// be opened has no file name yet: it is named by `path`.)
sqlite3* OpenFailed(sqlite3* db, int rc, const std::string& path) {
  RecordFault(path, rc, db ? sqlite3_system_errno(db) : 0, sqlite3_errstr(rc));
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
                           "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN"
                           " ('reg_keys', 'reg_values', 'printers', 'printer_drivers', 'printer_data')) = 5"
                           " AND NOT EXISTS (SELECT 1 FROM pragma_table_info('printers') WHERE name = 'driver_folder')",
                           -1, &stmt, nullptr);
  bool all = false;
  if (*rc == SQLITE_OK) {
    *rc = sqlite3_step(stmt);
    all = *rc == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
    if (*rc == SQLITE_ROW) *rc = SQLITE_OK;
  }
  sqlite3_finalize(stmt);
  return all;
}

sqlite3* OpenLocked(DbState& s) {
  uint64_t gen = RootGeneration();
  if (s.db && s.generation == gen) return s.db;
  CloseLocked(s);
  if (!SystemRootUsable()) return nullptr;
  std::string path = SystemRoot() + "/registry.db";
  if (!PrepareFile(path)) return nullptr;
  sqlite3* db = nullptr;
  // Never SQLITE_OPEN_CREATE past this point: a database that is damaged is
  // reported, never replaced by an empty one.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc != SQLITE_OK) return OpenFailed(db, rc, path);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  bool ready = HasSchema(db, &rc);
  if (rc != SQLITE_OK) return OpenFailed(db, rc, path);
  // WAL keeps every committed transaction whole across a crash; NORMAL
  // synchronisation never corrupts the file, it may only lose the last commits
  // on power loss.
  if (!ready) {
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return OpenFailed(db, rc, path);
  }
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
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
  s.db = db;
  s.generation = gen;
  // The connection is closed when the process ends, so that the last one
  // open on a root folds the write-ahead log into the database and removes
  // it; a log left behind is read whole by the next process to open the
  // root, and it grows with every job until SQLite checkpoints it.
  static const bool closesAtExit = std::atexit(CloseAtExit) == 0;
  (void)closesAtExit;
  return db;
}

}  // namespace

void CloseDatabaseForRootSwitch() {
  DbState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  CloseLocked(s);
}

DbSession::DbSession() : lock_(State().mu) { db_ = OpenLocked(State()); generation_ = State().generation; }

DbSession::~DbSession() {
  if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Statements run under the session's lock. The connection's statement of
// the same SQL is taken when it is free; a second one alive at the same time
// is prepared on its own and finalised with its object.
Stmt::Stmt(sqlite3* db, const char* sql) {
  if (!db) return;
  DbState& s = State();
  if (db == s.db) {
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
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) RecordFault(sqlite3_db_handle(stmt_), rc);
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

ReadSnapshot::ReadSnapshot(DbSession& s) {
  if (s.db() && sqlite3_get_autocommit(s.db()) && sqlite3_exec(s.db(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
    db_ = s.db();
}
ReadSnapshot::~ReadSnapshot() {
  if (db_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool DbSession::Begin() {
  if (!db_) return false;
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  RecordFault(db_, rc);
  return false;
}
bool DbSession::Commit() {
  int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  RecordFault(db_, rc);
  Rollback();
  return false;
}
void DbSession::Rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
int64_t DbSession::LastInsertId() { return sqlite3_last_insert_rowid(db_); }
int DbSession::Changes() { return sqlite3_changes(db_); }

}  // namespace vlmplat
