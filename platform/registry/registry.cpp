// The registry: keys and values in the system root's database. Key and value
// names are matched ignoring case (the folded form is the lookup column, the
// name keeps its spelling), every write is one transaction, and a handle knows
// the access it was opened with.
#include "registry/database.h"

#include <vlmplat/registry.h>

#include <ctime>
#include <optional>
#include <vector>

namespace vlmplat {
namespace {

#define ERROR_NOACCESS_ 998L
#define MAXIMUM_ALLOWED_ 0x02000000UL
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

struct OpenKey {
  int64_t id;
  uint64_t generation;
  REGSAM access;
};

HandleTable<OpenKey>& Keys() {
  static auto* t = new HandleTable<OpenKey>(HandleKind::RegKey);
  return *t;
}

constexpr int64_t kUsersId = 4;

int64_t PredefinedId(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return 1;
  if (key == HKEY_CURRENT_USER) return 2;
  if (key == HKEY_LOCAL_MACHINE) return 3;
  if (key == HKEY_USERS) return kUsersId;
  return 0;
}

REGSAM NormaliseAccess(REGSAM access) {
  if (access & (GENERIC_ALL | MAXIMUM_ALLOWED_)) access |= KEY_ALL_ACCESS;
  if (access & GENERIC_READ) access |= KEY_READ;
  if (access & GENERIC_WRITE) access |= KEY_WRITE;
  return access;
}

int64_t Now100ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // 100-ns units since 1601-01-01, as FILETIME counts.
  return (static_cast<int64_t>(ts.tv_sec) + 11644473600LL) * 10000000LL + ts.tv_nsec / 100;
}

bool KeyExists(sqlite3* db, int64_t id) {
  Stmt q(db, "SELECT 1 FROM reg_keys WHERE id = ?");
  return q.Bind(1, id).Row();
}

int64_t FindChild(sqlite3* db, int64_t parent, const std::u16string& name);

// HKEY_CURRENT_USER is the hive of the process's user under HKEY_USERS, as on
// Windows, so both paths reach the same keys. The hive is made on first use,
// as a logon loads the user's profile. Runs before the caller's transaction.
LSTATUS CurrentUserHive(DbSession& s, int64_t* id) {
  const std::u16string sid = ProcessUserSidText();
  if ((*id = FindChild(s.db(), kUsersId, sid)) != 0) return ERROR_SUCCESS;
  if (!s.Begin()) return s.FailureCode(ERROR_CANTWRITE);
  // Another process may have made it since it was looked for.
  if ((*id = FindChild(s.db(), kUsersId, sid)) != 0) {
    s.Rollback();
    return ERROR_SUCCESS;
  }
  Stmt ins(s.db(), "INSERT INTO reg_keys(parent, name, folded, written) VALUES (?, ?, ?, ?)");
  if (!ins.Bind(1, kUsersId).Bind(2, sid).Bind(3, Fold(sid)).Bind(4, Now100ns()).Run()) {
    s.Rollback();
    return ERROR_CANTWRITE;
  }
  *id = s.LastInsertId();
  return s.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Whether resolving `key` never writes: a key opened before, not the current
// user's hive, which the first use makes (a read snapshot cannot hold a write).
bool ResolveOnlyReads(HKEY key) { return PredefinedId(key) == 0; }

// The key a handle names, checked against the current database.
LSTATUS Resolve(DbSession& s, HKEY key, REGSAM need, int64_t* id) {
  if (!s.db()) return s.FailureCode(ERROR_CANTOPEN);
  if (key == HKEY_CURRENT_USER) return CurrentUserHive(s, id);
  if (int64_t pre = PredefinedId(key)) {
    *id = pre;
    return ERROR_SUCCESS;
  }
  auto k = Keys().Get(key);
  if (!k || k->generation != s.generation()) return ERROR_INVALID_HANDLE;
  if ((k->access & need) != need) return ERROR_ACCESS_DENIED;
  if (!KeyExists(s.db(), k->id)) return ERROR_KEY_DELETED;
  *id = k->id;
  return ERROR_SUCCESS;
}

LSTATUS SplitPath(LPCWSTR subKey, std::vector<std::u16string>* parts) {
  if (!subKey) return ERROR_SUCCESS;
  std::u16string p(subKey);
  if (!p.empty() && p[0] == u'\\') return ERROR_BAD_PATHNAME;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find(u'\\', i);
    if (j == std::u16string::npos) j = p.size();
    std::u16string part = p.substr(i, j - i);
    if (part.empty()) {
      if (j != p.size() - 1 && j != p.size()) return ERROR_BAD_PATHNAME;
    } else {
      if (part.size() > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
      parts->push_back(std::move(part));
    }
    i = j + 1;
  }
  return ERROR_SUCCESS;
}

int64_t FindChild(sqlite3* db, int64_t parent, const std::u16string& name) {
  Stmt q(db, "SELECT id FROM reg_keys WHERE parent = ? AND folded = ?");
  return q.Bind(1, parent).Bind(2, Fold(name)).Row() ? q.Int(0) : 0;
}

LSTATUS NewHandle(DbSession& s, int64_t id, REGSAM access, PHKEY result) {
  auto k = std::make_shared<OpenKey>(OpenKey{id, s.generation(), NormaliseAccess(access)});
  HKEY h = reinterpret_cast<HKEY>(Keys().Add(k));
  if (!h) return ERROR_NOT_ENOUGH_MEMORY;
  *result = h;
  return ERROR_SUCCESS;
}

void Touch(sqlite3* db, int64_t id) {
  Stmt u(db, "UPDATE reg_keys SET written = ? WHERE id = ?");
  u.Bind(1, Now100ns()).Bind(2, id).Run();
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Copies a name into a caller's buffer counted in characters: ERROR_MORE_DATA
// when it does not fit with its terminator.
LSTATUS CopyName(const std::u16string& name, LPWSTR out, LPDWORD size) {
  if (!out || !size) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *size) return ERROR_MORE_DATA;
  name.copy(out, name.size());
  out[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Copies value data under RegQueryValueEx's rules.
LSTATUS CopyData(const std::string& blob, LPBYTE data, LPDWORD size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  DWORD have = *size;
  *size = static_cast<DWORD>(blob.size());
  if (!data) return ERROR_SUCCESS;
  if (have < blob.size()) return ERROR_MORE_DATA;
  blob.copy(reinterpret_cast<char*>(data), blob.size());
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace vlmplat

using namespace vlmplat;

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) try {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::u16string> parts;
  if (LSTATUS rc = SplitPath(subKey, &parts)) return rc;
  DbSession s;
  std::optional<ReadSnapshot> snapshot;
  if (ResolveOnlyReads(key)) snapshot.emplace(s);  // the key and the path below it in one read
  int64_t id;
  if (LSTATUS rc = Resolve(s, key, 0, &id)) return rc;
  if (!snapshot) snapshot.emplace(s);
  for (const auto& part : parts) {
    id = FindChild(s.db(), id, part);
    if (!id) return ERROR_FILE_NOT_FOUND;
  }
  snapshot.reset();
  return NewHandle(s, id, access, result);
} catch (...) {
  return static_cast<LSTATUS>(ErrorOfCurrentException());
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, SECURITY_ATTRIBUTES*,
                        PHKEY result, LPDWORD disposition) try {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::u16string> parts;
  if (LSTATUS rc = SplitPath(subKey, &parts)) return rc;
  DbSession s;
  int64_t id;
  if (LSTATUS rc = Resolve(s, key, parts.empty() ? 0 : KEY_CREATE_SUB_KEY, &id)) return rc;
  bool created = false;
  // A key that is there already is opened without the database's write
  // lock, so that opening it never waits for another process's writes.
  {
    int64_t found = id;
    {
      ReadSnapshot snapshot(s);
      for (const auto& part : parts)
        if (found && !(found = FindChild(s.db(), found, part))) break;
    }
    if (found) {
      if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
      return NewHandle(s, found, access, result);
    }
  }
  if (!s.Begin()) return s.FailureCode(ERROR_CANTWRITE);
  for (const auto& part : parts) {
    int64_t child = FindChild(s.db(), id, part);
    if (!child) {
      Stmt ins(s.db(), "INSERT INTO reg_keys(parent, name, folded, written) VALUES (?, ?, ?, ?)");
      if (!ins.Bind(1, id).Bind(2, part).Bind(3, Fold(part)).Bind(4, Now100ns()).Run()) {
        s.Rollback();
        return ERROR_CANTWRITE;
      }
      child = s.LastInsertId();
      created = true;
    }
    id = child;
  }
  if (!s.Commit()) return ERROR_CANTWRITE;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return NewHandle(s, id, access, result);
} catch (...) {
  return static_cast<LSTATUS>(ErrorOfCurrentException());
}

LSTATUS RegCloseKey(HKEY key) {
  if (PredefinedId(key)) return ERROR_SUCCESS;
  return Keys().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) try {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  DbSession s;
  std::optional<ReadSnapshot> snapshot;
  if (ResolveOnlyReads(key)) snapshot.emplace(s);  // the key and its value in one read
  int64_t id;
  if (LSTATUS rc = Resolve(s, key, KEY_QUERY_VALUE, &id)) return rc;
  Stmt q(s.db(), "SELECT type, data FROM reg_values WHERE key = ? AND folded = ?");
  if (!q.Bind(1, id).Bind(2, Fold(name ? name : u"")).Row()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = static_cast<DWORD>(q.Int(0));
  return CopyData(q.Blob(1), data, size);
} catch (...) {
  return static_cast<LSTATUS>(ErrorOfCurrentException());
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) try {
  if (!data && size) return ERROR_NOACCESS_;
  std::u16string valueName(name ? name : u"");
  if (valueName.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  std::string blob(reinterpret_cast<const char*>(data ? data : reinterpret_cast<const BYTE*>("")), size);
  // Strings are kept terminated, whether or not the caller counted the terminator.
  if (IsStringType(type)) {
    size_t whole = blob.size() & ~size_t(1);
    if (whole < 2 || blob[whole - 1] != 0 || blob[whole - 2] != 0) blob.append(2, '\0');
  }
  DbSession s;
  int64_t id;
  if (LSTATUS rc = Resolve(s, key, KEY_SET_VALUE, &id)) return rc;
  if (!s.Begin()) return s.FailureCode(ERROR_CANTWRITE);
  Stmt up(s.db(),
          "INSERT INTO reg_values(key, name, folded, type, data) VALUES (?, ?, ?, ?, ?) "
          "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  up.Bind(1, id).Bind(2, valueName).Bind(3, Fold(valueName)).Bind(4, type).BindBlob(5, blob.data(), blob.size());
  if (!up.Run()) {
    s.Rollback();
    return ERROR_CANTWRITE;
  }
  Touch(s.db(), id);
  return s.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
} catch (...) {
  return static_cast<LSTATUS>(ErrorOfCurrentException());
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) try {
  DbSession s;
  int64_t id;
  if (LSTATUS rc = Resolve(s, key, KEY_SET_VALUE, &id)) return rc;
  if (!s.Begin()) return s.FailureCode(ERROR_CANTWRITE);
  Stmt del(s.db(), "DELETE FROM reg_values WHERE key = ? AND folded = ?");
  if (!del.Bind(1, id).Bind(2, Fold(name ? name : u"")).Run()) {
    s.Rollback();
    return ERROR_CANTWRITE;
  }
  if (s.Changes() == 0) {
    s.Rollback();
    return ERROR_FILE_NOT_FOUND;
  }
  Touch(s.db(), id);
  return s.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
} catch (...) {
  return static_cast<LSTATUS>(ErrorOfCurrentException());
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) try {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  std::vector<std::u16string> parts;
  if (LSTATUS rc = SplitPath(subKey, &parts)) return rc;
  DbSession s;
  int64_t id;
  if (LSTATUS rc = Resolve(s, key, 0, &id)) return rc;
  for (const auto& part : parts) {
    id = FindChild(s.db(), id, part);
    if (!id) return ERROR_FILE_NOT_FOUND;
  }
  if (id <= kUsersId) return ERROR_ACCESS_DENIED;  // a predefined root
  Stmt parent(s.db(), "SELECT parent FROM reg_keys WHERE id = ?");
  if (parent.Bind(1, id).Row() && parent.Int(0) == kUsersId) return ERROR_ACCESS_DENIED;  // a user's hive
  Stmt children(s.db(), "SELECT 1 FROM reg_keys WHERE parent = ? LIMIT 1");
  if (children.Bind(1, id).Row()) return ERROR_ACCESS_DENIED;  // only leaf keys are deleted
  if (!s.Begin()) return s.FailureCode(ERROR_CANTWRITE);
  Stmt dv(s.db(), "DELETE FROM reg_values WHERE key = ?");
  Stmt dk(s.db(), "DELETE FROM reg_keys WHERE id = ?");
  if (!dv.Bind(1, id).Run() || !dk.Bind(1, id).Run()) {
    s.Rollback();
    return ERROR_CANTWRITE;
  }
  return s.Commit() ? ERROR_SUCCESS : ERROR_CANTWRITE;
} catch (...) {
  return static_cast<LSTATUS>(ErrorOfCurrentException());
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR cls, LPDWORD clsSize,
                      FILETIME* lastWrite) try {
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  DbSession s;
  int64_t id;
  if (LSTATUS rc = Resolve(s, key, KEY_ENUMERATE_SUB_KEYS, &id)) return rc;
  Stmt q(s.db(), "SELECT name, written FROM reg_keys WHERE parent = ? ORDER BY folded LIMIT 1 OFFSET ?");
  if (!q.Bind(1, id).Bind(2, index).Row()) return ERROR_NO_MORE_ITEMS;
  if (LSTATUS rc = CopyName(q.Text(0), name, nameSize)) return rc;
  if (clsSize) {
    if (cls && *clsSize > 0) cls[0] = 0;
    *clsSize = 0;
  }
  if (lastWrite) {
    uint64_t t = static_cast<uint64_t>(q.Int(1));
    lastWrite->dwLowDateTime = static_cast<DWORD>(t);
    lastWrite->dwHighDateTime = static_cast<DWORD>(t >> 32);
  }
  return ERROR_SUCCESS;
} catch (...) {
  return static_cast<LSTATUS>(ErrorOfCurrentException());
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) try {
  if (!name || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  DbSession s;
  int64_t id;
  if (LSTATUS rc = Resolve(s, key, KEY_QUERY_VALUE, &id)) return rc;
  // Values come in the order they were first written, as Windows lists them.
  Stmt q(s.db(), "SELECT name, type, data FROM reg_values WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
  if (!q.Bind(1, id).Bind(2, index).Row()) return ERROR_NO_MORE_ITEMS;
  if (LSTATUS rc = CopyName(q.Text(0), name, nameSize)) return rc;
  if (type) *type = static_cast<DWORD>(q.Int(1));
  return CopyData(q.Blob(2), data, dataSize);
} catch (...) {
  return static_cast<LSTATUS>(ErrorOfCurrentException());
}
