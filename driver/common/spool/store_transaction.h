// Several writes of the registry, the printer data and the profile files as
// one store transaction of the system (vlmplat/registry.h): another process
// sees all of them or none, and a failure or an end of the process midway
// leaves none. Held for one operation of the stores (an import, a sheet's
// save, one list's write): what begins one inside another's is part of it,
// and its rollback undoes only its own part.
#pragma once

#include <vlmplat/windows.h>

#include <string>

// How long an operation waits for another process's to end before it
// fails as busy.
inline constexpr DWORD kStoreTransactionWaitMs = 10000;

// What is left of the operation's one wait: kStoreTransactionWaitMs, less
// what the calling thread waited for the favourites lock it holds (an
// operation's waits add up to no more than the longest of them).
DWORD StoreTransactionWaitMs();

class StoreTransaction {
 public:
  StoreTransaction() : open_(VlmBeginStoreTransaction(StoreTransactionWaitMs()) != FALSE) {}
  // Not committed: nothing of it stays.
  ~StoreTransaction() {
    if (open_) VlmRollbackStoreTransaction();
  }
  StoreTransaction(const StoreTransaction&) = delete;
  StoreTransaction& operator=(const StoreTransaction&) = delete;

  // Whether it began; false with the cause as the last error (ERROR_BUSY
  // when another process held the stores past the wait).
  bool open() const { return open_; }
  // True when every write of it is stored; false with the cause as the last
  // error, and nothing of it stays.
  bool Commit() {
    if (!open_) return false;
    open_ = false;
    return VlmCommitStoreTransaction() != FALSE;
  }

 private:
  bool open_;
};

// What the user is told when a store transaction of his failed with `error`:
// the cause the system gives for it (a full disk, a failing device, another
// program holding the settings), and that nothing of it was changed.
std::u16string StoreFaultText(DWORD error);

// A page's store failure with `error` while its sheet's OK holds the stores
// (UIWorkAreaNative::bApplyHoldsStores): its message is kept for the OK,
// which shows it once it has let go of them, and true is returned. False
// when nothing holds them: the caller shows the message now.
struct UIWorkAreaNative;
bool KeepStoreFaultForTheOk(UIWorkAreaNative* work, DWORD error);

// A printer's favourites lock, which every writer of its favourites takes
// before its store transaction (so that two writers never wait on each
// other's). Null when it could not be had within `milliseconds`, with the
// cause as the last error (ERROR_BUSY for a holder that did not let go). A
// thread that holds it may take it again. The wait for it is the
// operation's: a store transaction begun while it is held waits only for
// the rest of the operation's time (StoreTransactionWaitMs).
HANDLE LockFavouriteStores(LPCWSTR printerName, DWORD milliseconds);
void UnlockFavouriteStores(HANDLE lock);
