// Access to the system root's database. A DbSession holds the database lock
// for its lifetime; statements are always prepared with bound parameters.
#pragma once

#include "base/internal.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vlmplat {

// While a thread holds a store transaction (VlmBeginStoreTransaction), the
// sessions of other threads wait for its end: the connection is inside it.
class DbSession {
 public:
  DbSession();
  // Rolls back a transaction the call began and did not end (one that an
  // exception stopped), so the process's connection never keeps it open.
  ~DbSession();
  DbSession(const DbSession&) = delete;
  DbSession& operator=(const DbSession&) = delete;
  // Null when the database cannot be opened.
  sqlite3* db() const { return db_; }
  // The root generation the connection belongs to.
  uint64_t generation() const { return generation_; }
  // The call's own transaction; inside the thread's store transaction a
  // savepoint of it, which Commit releases into it and Rollback undoes alone.
  bool Begin();
  bool Commit();  // rolls back when the commit fails
  void Rollback();
  int64_t LastInsertId();
  int Changes();
  // The error code for the session's failure: ERROR_BUSY when another
  // process held the database past the wait (its detail names the wait),
  // else `otherwise`.
  DWORD FailureCode(DWORD otherwise) const;

 private:
  enum class Tx { None, Own, Savepoint };
  std::unique_lock<std::mutex> lock_;
  sqlite3* db_ = nullptr;
  uint64_t generation_ = 0;
  Tx tx_ = Tx::None;
};

// Whether the calling thread holds a store transaction.
bool InStoreTransaction();

// Several reads in one snapshot of the database: one read transaction for
// all of them instead of one per statement, each of which takes and releases
// the locks of the write-ahead log. Nothing inside it writes; inside a
// transaction already open it does nothing.
class ReadSnapshot {
 public:
  explicit ReadSnapshot(DbSession& s);
  ~ReadSnapshot();
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

struct CachedStmt;

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  Stmt& Bind(int index, int64_t value);
  Stmt& Bind(int index, const std::u16string& value);
  Stmt& BindBlob(int index, const void* data, size_t size);
  bool Run();  // executes; true on completion
  bool Row();  // steps; true while a row is available
  int64_t Int(int col);
  std::u16string Text(int col);
  std::string Blob(int col);

 private:
  int Step();
  sqlite3_stmt* stmt_ = nullptr;
  CachedStmt* cached_ = nullptr;  // the connection's kept statement, when it is one
};

}  // namespace vlmplat
