// Private plumbing shared by the services of the platform layer: the handle
// tables, UTF-16 conversions, path translation and the system root.
#pragma once

#include <vlmplat/base.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <unordered_map>

struct VLM_RESOURCE;  // vlmplat/gdi.h

namespace vlmplat {

// ---- handles ------------------------------------------------------------------
// Every kind of handle has its own table. A handle value is the kind in bits
// 20..27 and a slot number times 4 below, so it is a small positive integer
// that survives a trip through a 32-bit field and never looks like a heap
// pointer (those lie far above 0x10000000).
enum class HandleKind : uint32_t {
  File = 1, Heap = 2, Global = 3, Module = 4, RegKey = 5, Printer = 6, Token = 7, FindFile = 8, Mutex = 9
};
// Closes an access token (security/tokens.cpp); false for an unknown handle.
bool CloseTokenHandle(HANDLE token);
// Closes a mutex handle (base/mutexes.cpp); false for an unknown handle.
bool CloseMutexHandle(HANDLE mutex);
// The SID text ("S-1-5-21-...") of the user the process runs as: the name of
// that user's hive under HKEY_USERS, which HKEY_CURRENT_USER stands for.
std::u16string ProcessUserSidText();

constexpr uintptr_t kHandleKindShift = 20;
constexpr uintptr_t kHandleLimit = uintptr_t(0x80) << kHandleKindShift;

inline bool HandleHasKind(const void* h, HandleKind kind) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  return v != 0 && v < kHandleLimit && (v >> kHandleKindShift) == static_cast<uint32_t>(kind);
}

template <typename T>
class HandleTable {
 public:
  explicit HandleTable(HandleKind kind) : kind_(kind) {}

  void* Add(std::shared_ptr<T> obj) {
    std::lock_guard<std::mutex> lock(mu_);
    // Slots are handed out in a cycle so a stale handle rarely meets a new object.
    for (uint32_t tries = 0; tries < kSlots; ++tries) {
      uint32_t slot = next_;
      next_ = next_ + 1 >= kSlots ? 1 : next_ + 1;
      if (items_.find(slot) == items_.end()) {
        items_.emplace(slot, std::move(obj));
        return ToHandle(slot);
      }
    }
    return nullptr;
  }

  std::shared_ptr<T> Get(const void* h) const {
    uint32_t slot;
    if (!ToSlot(h, &slot)) return nullptr;
    std::lock_guard<std::mutex> lock(mu_);
    auto it = items_.find(slot);
    return it == items_.end() ? nullptr : it->second;
  }

  std::shared_ptr<T> Remove(const void* h) {
    uint32_t slot;
    if (!ToSlot(h, &slot)) return nullptr;
    std::lock_guard<std::mutex> lock(mu_);
    auto it = items_.find(slot);
    if (it == items_.end()) return nullptr;
    std::shared_ptr<T> obj = std::move(it->second);
    items_.erase(it);
    return obj;
  }

  // Calls fn(handle, object) for each entry under the table's lock; fn must not
  // call back into the table.
  template <typename Fn>
  void ForEach(Fn fn) const {
    std::lock_guard<std::mutex> lock(mu_);
    for (const auto& [slot, obj] : items_) fn(ToHandle(slot), obj);
  }

  // Drops every entry for which pred(object) holds.
  template <typename Pred>
  void RemoveIf(Pred pred) {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto it = items_.begin(); it != items_.end();) {
      if (pred(*it->second)) it = items_.erase(it);
      else ++it;
    }
  }

 private:
  static constexpr uint32_t kSlots = (1u << kHandleKindShift) / 4;

  void* ToHandle(uint32_t slot) const {
    return reinterpret_cast<void*>((uintptr_t(static_cast<uint32_t>(kind_)) << kHandleKindShift) | (uintptr_t(slot) << 2));
  }
  bool ToSlot(const void* h, uint32_t* slot) const {
    if (!HandleHasKind(h, kind_)) return false;
    uintptr_t v = reinterpret_cast<uintptr_t>(h) & ((uintptr_t(1) << kHandleKindShift) - 1);
    if (v & 3) return false;
    *slot = static_cast<uint32_t>(v >> 2);
    return true;
  }

  HandleKind kind_;
  mutable std::mutex mu_;
  std::unordered_map<uint32_t, std::shared_ptr<T>> items_;
  uint32_t next_ = 1;
};

// ---- text ---------------------------------------------------------------------
size_t WLen(LPCWSTR s);
// UTF-16 <-> UTF-8 (unpaired surrogates become U+FFFD); false on bad input only
// where noted.
std::string ToUtf8(const std::u16string& s);
std::string ToUtf8(LPCWSTR s);
std::u16string FromUtf8(const std::string& s);
// The pieces both those and the UTF-8 code page are made of. The scalar value
// at s[*i], a surrogate pair read whole (*i moves past what was read); a lone
// surrogate comes back as it is, for the caller to refuse or replace.
char32_t NextScalar(const char16_t* s, size_t n, size_t* i);
// A scalar value's UTF-8 bytes (at most 4) and its UTF-16 units (1 or 2);
// each returns how many it wrote.
size_t Utf8Form(char32_t v, char out[4]);
size_t Utf16Form(char32_t v, char16_t out[2]);
// Simple case folding of one UTF-16 unit (ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic, full-width Latin), the folding Windows applies to file,
// registry and printer names.
char16_t FoldChar(char16_t c);
std::u16string Fold(const std::u16string& s);
bool EqualsNoCase(const std::u16string& a, const std::u16string& b);
// Copies text plus terminator into a caller's buffer of `size` units when it
// fits; returns the length written, or the size needed (terminator included)
// when it does not, as GetTempPathW and its kin do.
DWORD CopyOutOrNeed(const std::u16string& text, LPWSTR buffer, DWORD size);

// ---- paths ------------------------------------------------------------------------
// The host path of a Windows path: "\" and "/" separate, a drive prefix ("C:")
// is dropped, a relative path is taken from the current folder, and each
// component that does not exist with its exact case is looked up ignoring
// case. Returns false with a Win32 error when the path cannot be used.
bool ResolvePath(LPCWSTR path, std::string* host, DWORD* error);
// The Windows form of a host path: the same components separated by "\".
std::u16string WindowsPath(const std::string& host);
// Creates a folder and its parents (mode for new ones).
bool MakeFolders(const std::string& host, unsigned mode);

// ---- stale temporary files --------------------------------------------------------
// Removes the files of `folder` named prefix + middle + suffix (a middle of
// minMiddle to maxMiddle letters and digits) that a killed writer left: each a
// regular file of this process's user, last written an hour ago or earlier,
// that no writer holds locked (flock); a link is never followed. Returns how
// many it removed.
DWORD RemoveStaleFiles(const std::string& folder, const std::string& prefix, const std::string& suffix,
                       size_t minMiddle, size_t maxMiddle);
// The same for files their writers hold locked from the moment they are
// made (spool files, files the system deletes when closed), whatever their
// age: a file nobody holds is a dead process's.
DWORD RemoveDeadFiles(const std::string& folder, const std::string& prefix, const std::string& suffix,
                      size_t minMiddle, size_t maxMiddle);
// Removes `name` of the open folder `folder` when it is a regular file (never
// a link, a folder or a device) of this process's user, last written at
// `notSince` or earlier (kAnyAge: whenever), that no writer holds locked
// (flock).
constexpr time_t kAnyAge = ~(time_t{1} << (sizeof(time_t) * 8 - 1));
bool RemoveIfUnheld(int folder, const char* name, time_t notSince);
// The same, once per process for each folder and name pattern.
void RemoveStaleFilesOnce(const std::string& folder, const std::string& prefix, const std::string& suffix,
                          size_t minMiddle, size_t maxMiddle);
// The platform's temporary files are named "<lead>~<16 hex digits>.tmp" (the
// digits lowercase and random), a shape no user gives a file, so that a
// sweep for them takes nothing else.
constexpr size_t kTempDigits = 16;
// A fresh temporary name of `lead` (the name only, without a folder).
std::string TempFileName(const std::string& lead);
// RemoveStaleFiles for the temporary files of `lead`: only names of that
// exact shape.
DWORD RemoveStaleTempFiles(const std::string& folder, const std::string& lead);
// The same, once per process for each folder and lead.
void RemoveStaleTempFilesOnce(const std::string& folder, const std::string& lead);

// ---- system root ------------------------------------------------------------------
// The host folder of the current system root (created on first use).
std::string SystemRoot();
// Whether the current root may be used: one of this user, private to it
// (made so when others could write it). False with the reason recorded
// (SetLastErrorDetail) for a root of another user, one holding another
// user's files, or one that cannot be made private.
bool SystemRootUsable();
// Increased by every switch of the system root; handles of the registry and
// the spooler remember the generation they were opened in.
uint64_t RootGeneration();
// The host temp folder under the system root, with a trailing "/" (created).
std::string HostTempFolder();

// ---- shared database ---------------------------------------------------------------
struct Database;
// Hooks the registry and the spooler register to drop their state when the
// system root changes.
void CloseDatabaseForRootSwitch();
// A new text of the file `host` (a host path) in the calling thread's store
// transaction: written at its commit to a temporary file beside it
// (VlmCreateTempFileBesideW with `prefix`) that takes the file's name with
// the commit, as a file placed at the commit does; a write of it that fails
// fails the commit ("the NOUN HOST: cause"). A later text of the same file
// replaces it. False (ERROR_INVALID_FUNCTION) outside a transaction.
bool StageFileText(const std::string& host, const std::u16string& prefix, const char* noun, std::string bytes);
// The text the calling thread's store transaction holds for `host`.
bool StagedFileText(const std::string& host, std::string* bytes);
// Writes `bytes` to a new temporary file beside `target` (VlmCreateTempFileBesideW
// with `prefix`), closed; its path in `temp` (MAX_PATH). False with the
// last error, and no file left.
bool WriteTempFileBeside(const std::u16string& target, LPCWSTR prefix, const std::string& bytes, LPWSTR temp);
// Records that the temporary file `temp` is renamed onto `target` (host
// paths) when the calling thread's store transaction commits, and removed
// when it does not (VlmPlaceFileAtCommit). False with the last error outside
// one or when it cannot be recorded.
bool RecordPlacedFile(const std::string& temp, const std::string& target);

// ---- a test rig's write faults (base/write_fault.cpp) ---------------------------------
// Called before each write to a file that outlives the process: 0 to go on,
// else the errno value the write fails with (nothing written). Does not
// return when the rig chose to kill the process there.
int PersistentWriteFault();
// Reads the rig's choice from the environment (once): called before the
// database first opens, so that its writes are counted from the first.
void PrepareWriteFault();
// Whether a fault is armed at all (cheap: a caller may skip finding out
// whether its write counts).
bool WriteFaultArmed();
// The failure a test rig chose for the next printer-data write or deletion
// (VlmSetPrinterDataFault), or ERROR_SUCCESS.
DWORD PrinterDataCallFault();
// The errno of the thread's last write of the database when it failed (0
// when it was written), for a failure SQLite reports without its cause.
int LastDatabaseWriteErrno();
// The writes counted so far, and after an outermost store transaction's
// commit (and the placing of its files) the note of its writes since
// `before` for a rig that only counts.
uint64_t WritesCounted();
void NoteStoreCommitWrites(uint64_t before);

// ---- calls that must not throw ----------------------------------------------------
// A platform call is a C function: no exception may leave it. A call whose
// body allocates in proportion to what its caller passes (a text, a value, a
// file) is a function-try-block whose handler returns the call's failure value
// through CallFailed, with the error Windows gives for the cause:
// ERROR_NOT_ENOUGH_MEMORY for a memory shortage, ERROR_INTERNAL_ERROR for
// anything else. Only valid inside a catch handler.
DWORD ErrorOfCurrentException() noexcept;
template <typename R>
R CallFailed(R failure) noexcept {
  SetLastError(ErrorOfCurrentException());
  return failure;
}

// Win32 error code for an errno value.
DWORD ErrorFromErrno(int err);
// Records the cause of a system-root fault ("the system root's database
// /r/registry.db is busy: ..."); it explains the next error code this thread
// sets (VlmGetLastErrorDetail).
void SetLastErrorDetail(const std::string& text);
// "disk full", "permission denied", ... for an errno value, as such details say it.
std::string FaultCause(int err);
// The cause an error code names by itself ("disk full", "too many open
// files", "not enough memory", "I/O error", "file too large"), for a failure whose cause was
// not recorded where it arose; "" for any other code.
const char* ShortageOf(DWORD code);
// Whether an error code says the process ran short of descriptors or memory
// (a failure of the machine, not of what the caller passed).
inline bool IsShortageError(DWORD code) {
  return code == ERROR_TOO_MANY_OPEN_FILES || code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY;
}
// The shortage of the process that made dlopen fail (EMFILE, ENFILE or ENOMEM,
// read from dlerror's text, since dlopen keeps no errno); 0 for any other
// cause. Consumes dlerror's message.
int DlopenShortage();

// Call trace (vlmplat/trace.h): records "WHAT FILENAME" (" failed" appended
// when !ok) while tracing is on; the folder part of the path is left out.
void VlmTraceCall(const char* what, LPCWSTR path, bool ok);
void VlmTraceCall(const char* what, const std::string& hostPath, bool ok);

// The resource table a module exports (vlmplat/gdi.h VLM_RESOURCE), also when
// the module is mapped as data; null when it has none.
const ::VLM_RESOURCE* ModuleResourceTable(HMODULE module);
// A resource of a module (0: the executable) by type and name, as
// FindResourceW takes them: 0 and *found, or the error FindResourceW reports
// (ERROR_INVALID_HANDLE for an unknown module, ERROR_RESOURCE_DATA_NOT_FOUND
// for a module without resources or with a damaged directory,
// ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND).
// What `make` returns for a module, made once per load of the module and freed
// with it (the executable: 0); null for an unknown module.
std::shared_ptr<const void> ModuleResourceCache(HMODULE module, const std::function<std::shared_ptr<const void>()>& make);
struct FoundResource;  // base/resource_directory.h
DWORD FindModuleResource(HMODULE module, LPCWSTR type, LPCWSTR name, FoundResource* found);
// The resource a handle of FindResourceW names, when it is one of the module's.
bool ModuleResourceOfHandle(HMODULE module, const void* handle, FoundResource* found);

}  // namespace vlmplat
