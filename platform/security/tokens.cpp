// Users and access tokens: the process runs as one user; a thread may act for
// another one (as a spooler thread acts for its client), and then has a token
// that names that user's SID.
#include "base/internal.h"

#include <vlmplat/security.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vlmplat {
namespace {

struct Identity {
  std::u16string name;
  std::vector<BYTE> sid;  // a whole SID
};

struct Token {
  Identity user;
};

HandleTable<Token>& Tokens() {
  static auto* t = new HandleTable<Token>(HandleKind::Token);
  return *t;
}

std::mutex& UserLock() {
  static auto* m = new std::mutex;
  return *m;
}

DWORD SidLength(BYTE subCount) { return 8 + 4 * DWORD{subCount}; }

// Parses "S-1-<authority>-<sub>..." into a SID.
bool ParseSid(const std::u16string& text, std::vector<BYTE>* out) {
  std::string t = ToUtf8(text);
  if (t.size() < 4 || (t[0] != 'S' && t[0] != 's') || t[1] != '-') return false;
  std::vector<uint64_t> parts;
  size_t i = 2;
  while (i <= t.size()) {
    size_t j = t.find('-', i);
    if (j == std::string::npos) j = t.size();
    std::string part = t.substr(i, j - i);
    if (part.empty() || part.size() > 18) return false;
    uint64_t v = 0;
    if (parts.size() == 1 && part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
      if (part.size() != 14) return false;
      for (size_t k = 2; k < part.size(); ++k) {
        char c = part[k];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + static_cast<uint64_t>(d);
      }
    } else {
      for (char c : part) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
      }
    }
    parts.push_back(v);
    i = j + 1;
  }
  // revision, authority, at least one and at most 15 sub-authorities
  if (parts.size() < 3 || parts.size() > 2 + SID_MAX_SUB_AUTHORITIES || parts[0] != SID_REVISION) return false;
  if (parts[1] > 0xFFFFFFFFFFFFull) return false;
  for (size_t k = 2; k < parts.size(); ++k)
    if (parts[k] > 0xFFFFFFFFull) return false;
  BYTE count = static_cast<BYTE>(parts.size() - 2);
  out->assign(SidLength(count), 0);
  (*out)[0] = SID_REVISION;
  (*out)[1] = count;
  for (int k = 0; k < 6; ++k) (*out)[2 + k] = static_cast<BYTE>(parts[1] >> (8 * (5 - k)));
  for (BYTE k = 0; k < count; ++k) {
    DWORD sub = static_cast<DWORD>(parts[2 + k]);
    std::memcpy(out->data() + 8 + 4 * k, &sub, 4);
  }
  return true;
}

Identity& ProcessUser() {
  static auto* id = [] {
    auto* p = new Identity;
    // The machine's user who runs the tools and prints the sample jobs.
    p->name = u"alice";
    ParseSid(u"S-1-5-21-1000-1000-1000-1001", &p->sid);
    return p;
  }();
  return *id;
}

// The user the calling thread acts for, when it does.
thread_local std::unique_ptr<Identity> t_actingFor;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool ParseIdentity(LPCWSTR userName, LPCWSTR sidText, Identity* out) {
  if (!userName || !sidText) return false;
  out->name = userName;
  return ParseSid(sidText, &out->sid);
}

}  // namespace

bool CloseTokenHandle(HANDLE token) { return Tokens().Remove(token) != nullptr; }

std::u16string ProcessUserSidText() {
  std::vector<BYTE> sid;
  {
    std::lock_guard<std::mutex> lock(UserLock());
    sid = ProcessUser().sid;
  }
  // The system's form: the authority in decimal, or in hexadecimal when it needs more than 32 bits.
  uint64_t authority = 0;
  for (int k = 0; k < 6; ++k) authority = (authority << 8) | sid[2 + k];
  char part[32];
  std::string text = "S-1-";
  if (authority >> 32)
    std::snprintf(part, sizeof part, "0x%012llX", static_cast<unsigned long long>(authority));
  else
    std::snprintf(part, sizeof part, "%llu", static_cast<unsigned long long>(authority));
  text += part;
  for (BYTE k = 0; k < sid[1]; ++k) {
    DWORD sub;
    std::memcpy(&sub, sid.data() + 8 + 4 * k, 4);
    std::snprintf(part, sizeof part, "-%u", static_cast<unsigned>(sub));
    text += part;
  }
  return FromUtf8(text);
}

}  // namespace vlmplat

using namespace vlmplat;

#define CURRENT_THREAD_PSEUDO_HANDLE ((HANDLE)(LONG_PTR)-2)

HANDLE GetCurrentThread() { return CURRENT_THREAD_PSEUDO_HANDLE; }

BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL /*openAsSelf*/, PHANDLE token) {
  if (!token) return Fail(ERROR_INVALID_PARAMETER);
  *token = nullptr;
  // Only the calling thread's own pseudo handle names a thread here.
  if (thread != CURRENT_THREAD_PSEUDO_HANDLE) return Fail(ERROR_INVALID_HANDLE);
  if (!t_actingFor) return Fail(ERROR_NO_TOKEN);
  if (access & ~(TOKEN_QUERY | TOKEN_IMPERSONATE)) return Fail(ERROR_ACCESS_DENIED);
  auto t = std::make_shared<Token>();
  t->user = *t_actingFor;
  HANDLE h = Tokens().Add(t);
  if (!h) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  *token = h;
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID info, DWORD length, PDWORD returned) {
  auto t = Tokens().Get(token);
  if (!t) return Fail(ERROR_INVALID_HANDLE);
  if (!returned) return Fail(ERROR_INVALID_PARAMETER);
  if (kind != TokenUser) return Fail(ERROR_INVALID_PARAMETER);
  DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER) + t->user.sid.size());
  *returned = needed;
  if (!info || length < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  auto* tu = static_cast<TOKEN_USER*>(info);
  BYTE* sid = static_cast<BYTE*>(info) + sizeof(TOKEN_USER);
  std::memcpy(sid, t->user.sid.data(), t->user.sid.size());
  tu->User.Sid = sid;
  tu->User.Attributes = 0;
  return TRUE;
}

BOOL IsValidSid(PSID sid) {
  if (!sid) return FALSE;
  const BYTE* p = static_cast<const BYTE*>(sid);
  return p[0] == SID_REVISION && p[1] <= SID_MAX_SUB_AUTHORITIES;
}

DWORD GetLengthSid(PSID sid) { return IsValidSid(sid) ? SidLength(static_cast<const BYTE*>(sid)[1]) : 0; }

PSID_IDENTIFIER_AUTHORITY GetSidIdentifierAuthority(PSID sid) {
  return sid ? &static_cast<SID*>(sid)->IdentifierAuthority : nullptr;
}

UCHAR* GetSidSubAuthorityCount(PSID sid) { return sid ? &static_cast<SID*>(sid)->SubAuthorityCount : nullptr; }

DWORD* GetSidSubAuthority(PSID sid, DWORD index) {
  if (!sid) return nullptr;
  // Like Windows, the index is not checked against the count.
  return reinterpret_cast<DWORD*>(static_cast<BYTE*>(sid) + 8 + 4 * index);
}

BOOL RevertToSelf() {
  t_actingFor.reset();
  return TRUE;
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string name;
  if (t_actingFor) {
    name = t_actingFor->name;
  } else {
    std::lock_guard<std::mutex> lock(UserLock());
    name = ProcessUser().name;
  }
  DWORD need = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < need) {
    *size = need;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, name.c_str(), need * sizeof(char16_t));
  *size = need;
  return TRUE;
}

BOOL VlmSetCurrentUser(LPCWSTR userName, LPCWSTR sidText) {
  Identity id;
  if (!ParseIdentity(userName, sidText, &id)) return Fail(ERROR_INVALID_SID);
  std::lock_guard<std::mutex> lock(UserLock());
  ProcessUser() = std::move(id);
  return TRUE;
}

BOOL VlmSetThreadToken(LPCWSTR userName, LPCWSTR sidText) {
  if (!sidText) {
    t_actingFor.reset();
    return TRUE;
  }
  auto id = std::make_unique<Identity>();
  if (!ParseIdentity(userName ? userName : u"", sidText, id.get())) return Fail(ERROR_INVALID_SID);
  t_actingFor = std::move(id);
  return TRUE;
}

BOOL VlmSidFromText(LPCWSTR sidText, PSID* sid) {
  if (!sidText || !sid) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<BYTE> bytes;
  if (!ParseSid(sidText, &bytes)) return Fail(ERROR_INVALID_SID);
  void* block = LocalAlloc(LMEM_FIXED, bytes.size());
  if (!block) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(block, bytes.data(), bytes.size());
  *sid = block;
  return TRUE;
}
