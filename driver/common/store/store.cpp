#include "store/store.h"

#include "records/sheet_context.h"

StoreError StoreError::FromLastError() {
  const DWORD code = GetLastError();
  if (code == ERROR_SUCCESS) return StoreError(ERROR_WRITE_FAULT, u"");
  char detail[512] = {};
  VlmGetLastErrorDetail(detail, sizeof detail);
  WCHAR cause[512] = {};
  if (detail[0]) MultiByteToWideChar(CP_UTF8, 0, detail, -1, cause, 512);
  return StoreError(code, cause);
}

std::u16string StoreError::Cause() const {
  if (!cause_.empty()) return cause_;
  char words[256] = {};
  VlmGetErrorText(code_, words, sizeof words);
  WCHAR text[256] = {};
  MultiByteToWideChar(CP_UTF8, 0, words, -1, text, 256);
  return text;
}

std::u16string StoreError::Text() const {
  return u"The settings could not be stored: " + Cause() + u".\nNothing of them was changed.";
}

bool StoreError::PassOn() const {
  if (ok()) return true;
  // The cause goes with the code: the platform attaches a recorded cause to
  // the next error code the thread sets.
  if (!cause_.empty()) {
    char detail[512] = {};
    WideCharToMultiByte(CP_UTF8, 0, cause_.c_str(), -1, detail, sizeof detail, nullptr, nullptr);
    VlmSetLastErrorDetail(detail);
  }
  SetLastError(code_);
  return false;
}

StoreTransaction::StoreTransaction() {
  if (VlmBeginStoreTransaction(kStoreWaitMs)) {
    state_ = State::Open;
    begun_ = true;
    return;
  }
  error_ = StoreError::FromLastError();
  error_.PassOn();
}

StoreTransaction::~StoreTransaction() { Rollback(); }

bool StoreTransaction::Check(bool done) {
  if (!done && state_ == State::Open) {
    error_ = StoreError::FromLastError();
    state_ = State::Failed;
  }
  return open();
}

StoreError StoreTransaction::PlaceFileAtCommit(LPCWSTR temp, LPCWSTR target) {
  if (!open()) return error_.ok() ? StoreError(ERROR_INVALID_FUNCTION, u"") : error_;
  if (VlmPlaceFileAtCommit(temp, target)) return StoreError();
  return StoreError::FromLastError();
}

StoreError StoreTransaction::Commit() {
  if (state_ != State::Open) {
    if (error_.ok()) error_ = StoreError(ERROR_INVALID_FUNCTION, u"");
    Rollback();
    error_.PassOn();
    return error_;
  }
  begun_ = false;
  if (VlmCommitStoreTransaction()) {
    state_ = State::Committed;
    return StoreError();
  }
  // The platform has undone it already.
  error_ = StoreError::FromLastError();
  state_ = State::Ended;
  return error_;
}

void StoreTransaction::Rollback() {
  // The platform keeps the thread's last error (the caller's failure).
  if (begun_) VlmRollbackStoreTransaction();
  begun_ = false;
  if (state_ == State::Open || state_ == State::Failed) state_ = State::Ended;
}

bool KeepStoreFaultForTheOk(UIWorkAreaNative* work, const StoreError& error) {
  if (!work || !work->bApplyHoldsStores) return false;
  // The first failure is the one the user is told of.
  if (!work->szApplyStoreFault[0]) lstrcpynW(work->szApplyStoreFault, error.Text().c_str(), 512);
  return true;
}
