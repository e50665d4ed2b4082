// The driver's stores: registry keys and values, printer data, profile files
// and the files written whole beside them (captured forms, exported
// settings) are written one way, inside a StoreTransaction that every writer
// is handed explicitly, in the manner of a database's pager: the
// transaction holds the system root's write lock, every read inside it sees
// its writes and nothing of another process's, and its failure is a value
// that carries its cause.
//
// States and transitions of a StoreTransaction:
//
//   (made) --began--------------------------> Open
//          --the wait ran out / no root-----> Failed (busy, or the cause)
//   Open   --a writer's step fails (Check)--> Failed (its first cause)
//   Open   --Commit: files written out, the
//            database's commit, files placed-> Committed
//          --Commit: a write fails----------> Failed (nothing of it stays)
//   Open, Failed --Rollback or destroyed---> Ended (nothing of it stays)
//
// Begun inside another transaction of the same thread it is a part of that
// one: its commit folds into the outer, its rollback undoes only its own
// part. An operation waits once, at most kStoreWaitMs, for another process's
// transaction; the process's waits for one hold add up to no more than that
// (platform/README.md, "Waiting for another process").
//
// Several reads outside a transaction that must see one state of the stores
// (a list and its count) are made inside a StoreSnapshot.
#pragma once

#include <vlmplat/windows.h>

#include <string>

// How long an operation waits for another process's transaction before it
// fails as busy: the one wait of every store operation.
inline constexpr DWORD kStoreWaitMs = VLM_STORE_WAIT_MS;

// A failure of the stores: its error code and its cause in words, as the
// system gave them where it happened (no code: no failure).
class StoreError {
 public:
  StoreError() = default;
  StoreError(DWORD code, std::u16string cause) : code_(code), cause_(std::move(cause)) {}
  // The calling thread's last error and the cause the system recorded for
  // it: what a Win32-style call that failed left.
  static StoreError FromLastError();

  bool ok() const { return code_ == ERROR_SUCCESS; }
  DWORD code() const { return code_; }
  // "disk full", "the system root's database /r/registry.db: busy: ...";
  // the error's number only when the system names no cause.
  std::u16string Cause() const;
  // What the user reads: the cause, and that nothing was changed.
  std::u16string Text() const;
  // For a caller that reports in Win32's way: the failure becomes the
  // thread's last error (with its cause); true when there is none.
  bool PassOn() const;

 private:
  DWORD code_ = ERROR_SUCCESS;
  std::u16string cause_;
};

class StoreTransaction {
 public:
  // Begins; on failure the transaction is Failed and error() says why (also
  // left as the thread's last error).
  StoreTransaction();
  // Not committed: nothing of it stays.
  ~StoreTransaction();
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;

  // Open: begun, not failed, not ended.
  bool open() const { return state_ == State::Open; }
  // Why it failed; ok() while it has not.
  const StoreError& error() const { return error_; }
  // A writer's step inside it: a failed step (`done` false) fails the
  // transaction with the step's cause, the thread's last error; the first
  // cause stays. Returns whether the transaction is still open.
  bool Check(bool done);
  // The file `temp`, written whole beside `target` and closed, takes the
  // name `target` when the transaction commits; it is removed when the
  // transaction does not (vlmplat/registry.h, VlmPlaceFileAtCommit).
  StoreError PlaceFileAtCommit(LPCWSTR temp, LPCWSTR target);
  // Stores every write of it, or none: the failure and its cause.
  StoreError Commit();
  // Undoes it now.
  void Rollback();

 private:
  enum class State { Open, Failed, Committed, Ended };
  State state_ = State::Failed;
  bool begun_ = false;  // the platform holds its part (until it ends)
  StoreError error_;
};

// Reads that see one state of the stores (vlmplat/registry.h,
// VlmBeginStoreSnapshot); inside a transaction it adds nothing.
class StoreSnapshot {
 public:
  StoreSnapshot() : taken_(VlmBeginStoreSnapshot() != FALSE) {}
  ~StoreSnapshot() {
    if (taken_) VlmEndStoreSnapshot();
  }
  StoreSnapshot(const StoreSnapshot&) = delete;
  StoreSnapshot& operator=(const StoreSnapshot&) = delete;

 private:
  bool taken_;
};

// A page's store failure while its sheet's OK holds the stores
// (UIWorkAreaNative::bApplyHoldsStores): its message is kept for the OK,
// which shows it once it has let go of them, and true is returned. False
// when nothing holds them: the caller shows the message now.
struct UIWorkAreaNative;
bool KeepStoreFaultForTheOk(UIWorkAreaNative* work, const StoreError& error);
