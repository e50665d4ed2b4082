// The system root's database (registry keys and values, printers, printer
// data): one SQLite connection per process, opened on first use and reopened
// when the system root changes.
#include "registry/database.h"

#include <sqlite3.h>

namespace vlmplat {
namespace {

struct DbState {
  std::mutex mu;
  sqlite3* db = nullptr;
  uint64_t generation = 0;
};

DbState& State() {
  static auto* s = new DbState;
  return *s;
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

sqlite3* OpenLocked(DbState& s) {
  uint64_t gen = RootGeneration();
  if (s.db && s.generation == gen) return s.db;
  if (s.db) {
    sqlite3_close_v2(s.db);
    s.db = nullptr;
  }
  std::string path = SystemRoot() + "/registry.db";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  // WAL keeps every committed transaction whole across a crash; NORMAL
  // synchronisation never corrupts the file, it may only lose the last commits
  // on power loss.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (const char* sql : kSchema) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close_v2(db);
      return nullptr;
    }
  }
  // A system root written before printer drivers had install records keeps a
  // driver folder per printer; the install record names the files now.
  if (sqlite3_exec(db, "SELECT driver_folder FROM printers LIMIT 0", nullptr, nullptr, nullptr) == SQLITE_OK &&
      sqlite3_exec(db, "ALTER TABLE printers DROP COLUMN driver_folder", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return nullptr;
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  s.db = db;
  s.generation = gen;
  return db;
}

}  // namespace

void CloseDatabaseForRootSwitch() {
  DbState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
}

DbSession::DbSession() : lock_(State().mu) { db_ = OpenLocked(State()); generation_ = State().generation; }

Stmt::Stmt(sqlite3* db, const char* sql) {
  if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}
Stmt::~Stmt() { sqlite3_finalize(stmt_); }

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

int Stmt::Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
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

bool DbSession::Begin() { return db_ && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
bool DbSession::Commit() {
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  Rollback();
  return false;
}
void DbSession::Rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
int64_t DbSession::LastInsertId() { return sqlite3_last_insert_rowid(db_); }
int DbSession::Changes() { return sqlite3_changes(db_); }

}  // namespace vlmplat
