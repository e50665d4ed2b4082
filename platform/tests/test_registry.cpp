/*
 * Exercises the registry calls against a store that lives under a temporary system root. Each test
 * declares a TempSysRoot before its first registry call, then makes keys, works through the
 * returned handles and compares both the status codes and the sizes written back. The store is an
 * SQLite database, registry.db, in the root directory, which lets one test change it through a
 * second connection. Two pieces of state outlive a single call and affect open handles or what
 * HKEY_CURRENT_USER means: the current system root and the current user. Steps guarded by ASSERT
 * supply handles or state that later lines depend on.
 */
#include <vlmplat/windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "testsupport/sysroot.h"

using vlmtest::TempDir;
using vlmtest::TempSysRoot;

namespace {

const BYTE* Bytes(const void* p) { return static_cast<const BYTE*>(p); }

// Passes the length in bytes, not characters: "value" gives (5 + 1) * 2 = 12. With countTerminator
// false, "abc" is stored as 6 bytes without its final zero, which lets a test see how a reader
// copes with such data.
LSTATUS SetString(HKEY key, const char16_t* name, const char16_t* value, bool countTerminator = true) {
  DWORD bytes = static_cast<DWORD>((std::char_traits<char16_t>::length(value) + (countTerminator ? 1 : 0)) * 2);
  return RegSetValueExW(key, name, 0, REG_SZ, Bytes(value), bytes);
}

}  // namespace

TEST(Registry, CreateOpenAndCaseInsensitiveNames) {
  TempSysRoot root;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\Driver\\Printer", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
  // The handle value must stay below 2^31, so it survives being held in a signed 32-bit integer
  // and widened again.
  EXPECT_LT(reinterpret_cast<uintptr_t>(key), uintptr_t(1) << 31);
  EXPECT_EQ(SetString(key, u"Name", u"value"), ERROR_SUCCESS);
  RegCloseKey(key);

  HKEY again = nullptr;
  // The same path in other letter case and with a trailing backslash must reach the existing key,
  // which the disposition confirms. Only KEY_READ is asked for, which sets up the refused write
  // below.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\velmora\\DRIVER\\printer\\", 0, nullptr, 0, KEY_READ,
                            nullptr, &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
  WCHAR buf[16];
  DWORD type = 0, size = sizeof buf;
  EXPECT_EQ(RegQueryValueExW(again, u"NAME", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(std::u16string(buf), u"value");
  // A key opened for reading cannot be written.
  EXPECT_EQ(SetString(again, u"x", u"y"), ERROR_ACCESS_DENIED);
  RegCloseKey(again);
  // Closing a handle ends it at once, so a second close reports an invalid handle instead of
  // succeeding quietly.
  EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);

  // One failing or succeeding open per row. The key was made only under HKEY_CURRENT_USER, so the
  // same path under HKEY_LOCAL_MACHINE is missing. A leading backslash is a bad path, although a
  // trailing one was accepted above.
  struct Case {
    const char* name;
    HKEY root;
    const char16_t* path;
    LSTATUS result;
  } cases[] = {
      {"exists_other_case", HKEY_CURRENT_USER, u"software\\VELMORA", ERROR_SUCCESS},
      {"missing_leaf", HKEY_CURRENT_USER, u"Software\\Velmora\\Nope", ERROR_FILE_NOT_FOUND},
      {"other_root", HKEY_LOCAL_MACHINE, u"Software\\Velmora", ERROR_FILE_NOT_FOUND},
      {"leading_backslash", HKEY_CURRENT_USER, u"\\Software", ERROR_BAD_PATHNAME},
      {"bad_handle", reinterpret_cast<HKEY>(uintptr_t(0x500004)), u"Software", ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as null so that the close after the open is skipped for rows where no handle is
    // returned.
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(c.root, c.path, 0, KEY_READ, &k), c.result);
    if (k) RegCloseKey(k);
  }
}

TEST(Registry, QueryValueBuffers) {
  TempSysRoot root;
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD dword = 0x12345678;
  EXPECT_EQ(RegSetValueExW(key, u"Num", 0, REG_DWORD, Bytes(&dword), 4), ERROR_SUCCESS);
  EXPECT_EQ(SetString(key, u"NoTerm", u"abc", false), ERROR_SUCCESS);
  BYTE buf[16];
  DWORD type = 0, size = 0;
  // Size only.
  EXPECT_EQ(RegQueryValueExW(key, u"num", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  // The type is reported even though no data buffer was given.
  EXPECT_EQ(type, DWORD(REG_DWORD));
  // Short buffer: ERROR_MORE_DATA with the size needed.
  size = 2;
  EXPECT_EQ(RegQueryValueExW(key, u"Num", nullptr, &type, buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  // A string stored without its terminator comes back terminated.
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueExW(key, u"NoTerm", nullptr, &type, buf, &size), ERROR_SUCCESS);
  // The 6 stored bytes grow by a 2-byte terminator, so the reported size is 8, not the size that
  // was written.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buf)), u"abc");
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, buf, &size), ERROR_FILE_NOT_FOUND);
  // A data buffer without a size pointer is refused, since the call could not know how much room
  // it has.
  EXPECT_EQ(RegQueryValueExW(key, u"Num", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);
  // Deletion ignores case too: NUM removes the value written as Num, so the second delete finds
  // nothing.
  EXPECT_EQ(RegDeleteValueW(key, u"NUM"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"Num"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST(Registry, EnumerateAndDelete) {
  TempSysRoot root;
  HKEY key, sub;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"P", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The mixed case is deliberate: a plain code unit sort would put Beta and Gamma before alpha,
  // while the expected list ignores case.
  for (const char16_t* name : {u"Beta", u"alpha", u"Gamma"}) {
    ASSERT_EQ(RegCreateKeyExW(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  // Written as z then a, so that writing order and name order differ and the value enumeration
  // below can tell them apart.
  SetString(key, u"z", u"1");
  SetString(key, u"a", u"2");
  std::vector<std::u16string> names;
  WCHAR name[32];
  for (DWORD i = 0;; ++i) {
    // The count goes in as the buffer's capacity and comes out as the name's length without the
    // terminator, so it must be reset on each pass. Otherwise "alpha" would leave 5 as the room
    // for the next name.
    DWORD n = 32;
    LSTATUS rc = RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(n, std::char_traits<char16_t>::length(name));
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"alpha", u"Beta", u"Gamma"}));
  // Index 0 is "alpha", which needs 6 characters with its terminator, so 3 is too small.
  DWORD tiny = 3;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  DWORD n = 32, type = 0, size = 0;
  EXPECT_EQ(RegEnumValueW(key, 0, name, &n, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"z");  // the order of writing
  EXPECT_EQ(size, 4u);
  // The value at index 1 holds "2" plus a terminator, 4 bytes, so 2 bytes are too few and the
  // needed size is returned.
  BYTE data[2];
  n = 32;
  size = sizeof data;
  EXPECT_EQ(RegEnumValueW(key, 1, name, &n, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  n = 32;
  EXPECT_EQ(RegEnumValueW(key, 2, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  // Only leaf keys can be deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"P"), ERROR_ACCESS_DENIED);
  // Now the parent is the open handle and the target has no subkeys, so the deletion goes through.
  EXPECT_EQ(RegDeleteKeyW(key, u"ALPHA"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key, u"alpha"), ERROR_FILE_NOT_FOUND);
  // Opened before the deletion so that a live handle outlasts its key. Writing through it must
  // then fail, not bring the key back.
  HKEY beta;
  ASSERT_EQ(RegOpenKeyExW(key, u"beta", 0, KEY_ALL_ACCESS, &beta), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(key, u"Beta"), ERROR_SUCCESS);
  EXPECT_EQ(SetString(beta, u"v", u"w"), ERROR_KEY_DELETED);  // a handle to a deleted key
  RegCloseKey(beta);
  RegCloseKey(key);
}

// Keys another process makes or deletes are seen by the next call, and a
// walk that stopped at a missing key leaves nothing open that blocks a write.
TEST(Registry, AnotherProcesssKeysAreSeenByTheNextOpen) {
  TempSysRoot root;
  HKEY key, sub;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Shared\\Ports", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The walk finds Shared and Ports but stops at IP_a, one level before the end of the path. No
  // handle is returned, so there is nothing to close.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Shared\\Ports\\IP_a\\Deeper", 0, KEY_READ, &sub),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(SetString(key, u"v", u"written"), ERROR_SUCCESS);

  // A second connection to the same database file stands in for the other process, bypassing the
  // registry calls entirely.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((root.path() + "/registry.db").c_str(), &other), SQLITE_OK);
  // Waits up to 5000 milliseconds for a lock held elsewhere instead of failing immediately as
  // busy.
  sqlite3_busy_timeout(other, 5000);
  auto exec = [&](const std::string& sql) {
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
  };
  // The row carries the name as spelled and an upper-case form, which the queries here match on.
  // If the SELECT found no parent, the statement would insert nothing and still return SQLITE_OK,
  // so the open that follows is the real proof that the row exists.
  exec("INSERT INTO reg_keys(parent, name, folded) SELECT id, 'IP_a', 'IP_A' FROM reg_keys"
       " WHERE folded = 'PORTS' AND parent = (SELECT id FROM reg_keys WHERE folded = 'SHARED' AND parent = 3)");
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Shared\\Ports\\ip_A", 0, KEY_READ, &sub), ERROR_SUCCESS);
  RegCloseKey(sub);
  exec("DELETE FROM reg_keys WHERE folded = 'IP_A'");
  // The same path opened a moment ago, so a result remembered from that open would wrongly succeed
  // here.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Shared\\Ports\\IP_a", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
  sqlite3_close(other);
  RegCloseKey(key);
}

TEST(Registry, PersistsAcrossSystemRootSwitches) {
  TempDir first;
  TempSysRoot other;  // ends on the default root
  ASSERT_TRUE(VlmSetSystemRoot(first.path().c_str()));
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Keep", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(SetString(key, u"v", u"kept"), ERROR_SUCCESS);

  ASSERT_TRUE(VlmSetSystemRoot(other.path().c_str()));
  // The old root's handle is gone, and the new root does not know the key.
  EXPECT_EQ(SetString(key, u"v", u"x"), ERROR_INVALID_HANDLE);
  HKEY k2;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Keep", 0, KEY_READ, &k2), ERROR_FILE_NOT_FOUND);

  // Going back to the first root must find the key again through a fresh open, since handles do
  // not carry over a switch.
  ASSERT_TRUE(VlmSetSystemRoot(first.path().c_str()));
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"keep", 0, KEY_READ, &k2), ERROR_SUCCESS);
  WCHAR buf[16];
  DWORD size = sizeof buf;
  EXPECT_EQ(RegQueryValueExW(k2, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(buf), u"kept");
  RegCloseKey(k2);
  RegCloseKey(key);
  // Leaves the first directory before the locals are destroyed, so it is not the current root when
  // its TempDir goes.
  VlmSetSystemRoot(other.path().c_str());
}

// HKEY_CURRENT_USER is the process user's hive under HKEY_USERS: a value
// written by one path is read by the other, and another user sees their own.
TEST(Registry, CurrentUserIsTheUsersHiveUnderUsers) {
  TempSysRoot root;
  const char16_t kAlice[] = u"S-1-5-21-10-20-30-1001";
  const char16_t kBob[] = u"S-1-5-21-10-20-30-1002";
  ASSERT_TRUE(VlmSetCurrentUser(u"Alice", kAlice));
  const std::u16string aliceKey = std::u16string(kAlice) + u"\\Software\\Velmora";
  // Both rows address one key, by opposite routes: the first writes through HKEY_CURRENT_USER and
  // reads through the full path under HKEY_USERS, the second the reverse.
  struct Case {
    const char* name;
    HKEY writeRoot;
    std::u16string writePath;
    HKEY readRoot;
    std::u16string readPath;
  } cases[] = {
      {"current user to users", HKEY_CURRENT_USER, u"Software\\Velmora", HKEY_USERS, aliceKey},
      {"users to current user", HKEY_USERS, aliceKey, HKEY_CURRENT_USER, u"software\\VELMORA"},
  };
  DWORD n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HKEY w = nullptr, r = nullptr;
    ASSERT_EQ(RegCreateKeyExW(c.writeRoot, c.writePath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &w, nullptr),
              ERROR_SUCCESS);
    // Each row writes a new number, 1 and then 2, so the second read cannot pass on the value left
    // by the first.
    ++n;
    ASSERT_EQ(RegSetValueExW(w, u"Value", 0, REG_DWORD, Bytes(&n), 4), ERROR_SUCCESS);
    RegCloseKey(w);
    ASSERT_EQ(RegOpenKeyExW(c.readRoot, c.readPath.c_str(), 0, KEY_READ, &r), ERROR_SUCCESS);
    DWORD got = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(r, u"Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
    EXPECT_EQ(got, n);
    RegCloseKey(r);
  }
  // The hive is listed under HKEY_USERS and cannot be deleted.
  WCHAR name[64];
  DWORD nameSize = 64;
  ASSERT_EQ(RegEnumKeyExW(HKEY_USERS, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), kAlice);
  EXPECT_EQ(RegDeleteKeyW(HKEY_USERS, kAlice), ERROR_ACCESS_DENIED);

  // Another user's HKEY_CURRENT_USER is their own hive; Alice's stays under HKEY_USERS.
  ASSERT_TRUE(VlmSetCurrentUser(u"Bob", kBob));
  // The same relative path is missing for Bob, while the full path with Alice's identifier still
  // opens.
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, aliceKey.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  // The user is process-wide, so without this Bob would remain current for whatever runs next in
  // the same process.
  ASSERT_TRUE(VlmSetCurrentUser(u"alice", u"S-1-5-21-1000-1000-1000-1001"));
}
